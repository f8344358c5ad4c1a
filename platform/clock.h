// Millisecond clock and waits.
#pragma once

#include <cstdint>

namespace velmo::platform {

// Monotonic milliseconds since an arbitrary start (on Windows the multimedia
// timer, carried past its 32-bit wrap).
uint64_t MilliClock();
// Gives up the processor for at least about ms milliseconds.
void SleepMs(uint32_t ms);
// Waits at least ms milliseconds without sleeping (for the drive's short
// settling times, where a sleep's wake-up delay would be too long).
void BusyWaitMs(uint32_t ms);

}  // namespace velmo::platform
