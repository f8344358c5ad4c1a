// Priority boost around a serial exchange: real-time class and a
// time-critical thread, so the reply loop is not preempted.

#include <windows.h>

#include "platform/priority.h"

namespace velmo::platform {

void BoostPriority() {
  SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void UnboostPriority() {
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

}  // namespace velmo::platform
