// Clock and waits on the multimedia timer.

#include <windows.h>
#include <mmsystem.h>

#include <thread>

#include "platform/clock.h"
#include "platform/platform_state.h"

namespace velmo::platform {

uint64_t MilliClock() {
  PlatformState& st = Platform();
  std::lock_guard lock(st.mutex);
  // timeGetTime wraps every 2^32 ms; carry the wraps so that the clock never runs back.
  uint32_t now = timeGetTime();
  if (now < st.clockLast) st.clockWrapped += uint64_t{1} << 32;
  st.clockLast = now;
  return st.clockWrapped + now;
}

void SleepMs(uint32_t ms) { Sleep(ms); }

void BusyWaitMs(uint32_t ms) {
  // One tick more than asked, so that at least ms whole milliseconds pass
  // wherever within a tick the wait starts.
  const uint64_t start = MilliClock();
  if (ms == 0) return;
  while (MilliClock() - start <= ms) std::this_thread::yield();
}

}  // namespace velmo::platform
