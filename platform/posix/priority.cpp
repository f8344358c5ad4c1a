// Priority boost on POSIX: deliberately none.
//
// On Windows an exchange runs in the real-time class so that the reply loop,
// which polls the port, is not preempted. Here the reply wait sleeps in
// poll() and the kernel wakes the thread as soon as the byte arrives, so a
// boost would buy nothing. The possible boosts are all unsound or unusable:
// real-time scheduling (SCHED_FIFO/SCHED_RR) of a thread that may spin in a
// busy wait or sit in a 300 ms deadline can starve the rest of the system;
// lowering the nice value needs privileges; raising it (to lower it again
// afterwards) cannot be undone without them, and would override a nice value
// the user chose. So the boost leaves scheduling as it is.

#include "platform/priority.h"

namespace velmo::platform {

void BoostPriority() {}

void UnboostPriority() {}

}  // namespace velmo::platform
