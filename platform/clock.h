// Millisecond clock and waits.
#pragma once

#include <cstdint>

namespace velmo::platform {

// Monotonic milliseconds since an arbitrary start (on Windows the multimedia
// timer, carried past its 32-bit wrap).
uint64_t MilliClock();
// Gives up the processor for at least about ms milliseconds.
void SleepMs(uint32_t ms);
// Waits at least ms milliseconds and ends on the clock, with no sleep's
// wake-up delay after it (for the drive's short settling times). On POSIX
// all but the last millisecond is slept; the end spins.
void BusyWaitMs(uint32_t ms);

// Device pauses: the settling and completion times that a drive or device
// sequence prescribes (hundreds of milliseconds to seconds). They wait the
// given time divided by the pause divisor, which is 1 unless a test sets it
// to rehearse long sequences quickly; the sequences themselves stay as they are.
void PauseMs(uint32_t ms);
// A time limit for a device answer, divided like the pauses (at least 1 ms).
uint32_t PauseSpanMs(uint32_t ms);
// Test seam: divisor 1 (the default) gives the real times.
void SetPauseDivisor(uint32_t divisor);
uint32_t PauseDivisor();
// The sum of the device pauses asked for so far, before the divisor: what a
// sequence must wait by its own rules (benchmarks hold the time taken against it).
uint64_t PausedMsTotal();

}  // namespace velmo::platform
