// Millisecond clock and waits.
#pragma once

#include <cstdint>

namespace velmo::platform {

// Monotonic milliseconds since an arbitrary start.
uint64_t MilliClock();
// Gives up the processor for about ms milliseconds.
void SleepMs(uint32_t ms);
// Waits ms milliseconds on the clock without sleeping.
void BusyWaitMs(uint32_t ms);

}  // namespace velmo::platform
