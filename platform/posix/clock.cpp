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
  // pass, wherever within a millisecond the wait starts. Yielding keeps the
  // processor available to other runnable threads without sleeping.
  const uint64_t start = MicroClock();
  const uint64_t span = uint64_t{ms} * 1000u;
  while (MicroClock() - start < span) std::this_thread::yield();
}

}  // namespace velmo::platform
