// Device pauses on either backend's clock, divided by the test divisor.

#include <algorithm>

#include "platform/clock.h"
#include "platform/platform_state.h"

namespace velmo::platform {

namespace {

// Integer division drops the remainder: 5 ms under divisor 10 gives 0, which the two callers treat
// differently.
uint32_t Divided(uint32_t ms) { return ms / std::max<uint32_t>(1, Platform().pauseDivisor.load()); }

}  // namespace

void PauseMs(uint32_t ms) {
  Platform().pausedMs.fetch_add(ms);
  const uint32_t span = Divided(ms);
  // A span cut to 0 skips the sleep, though its full ms is already counted.
  if (span > 0) SleepMs(span);
}

uint32_t PauseSpanMs(uint32_t ms) { return std::max<uint32_t>(1, Divided(ms)); }

// Zero is stored as 1.
void SetPauseDivisor(uint32_t divisor) { Platform().pauseDivisor.store(std::max<uint32_t>(1, divisor)); }

uint32_t PauseDivisor() { return Platform().pauseDivisor.load(); }

// Limits from PauseSpanMs add nothing here.
uint64_t PausedMsTotal() { return Platform().pausedMs.load(); }

}  // namespace velmo::platform
