// Clock and waits on CLOCK_MONOTONIC.

#include <time.h>

#include <cerrno>
#include <thread>

#include "platform/clock.h"

namespace velmo::platform {

namespace {

uint64_t MicroClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

uint64_t MilliClock() { return MicroClock() / 1000u; }

void SleepMs(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void BusyWaitMs(uint32_t ms) {
  // Measured on the microsecond clock so that at least ms whole milliseconds
  // pass, wherever within a millisecond the wait starts. All but the last
  // millisecond is slept (nanosleep wakes within tens of microseconds here),
  // the rest spins, so the wait ends on time without holding the processor
  // for all of it: a whole-set EEPROM read waits 6 ms per cell.
  const uint64_t start = MicroClock();
  const uint64_t span = uint64_t{ms} * 1000u;
  if (ms >= 2) SleepMs(ms - 1);
  while (MicroClock() - start < span) std::this_thread::yield();
}

}  // namespace velmo::platform
