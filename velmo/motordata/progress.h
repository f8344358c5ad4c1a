// Tool seam (tools/velmo may include this header): progress of the motor data
// sequences, for callers that show it (the velmo tool's progress bar). The
// library itself shows nothing: without an observer a report costs one test.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmo::motordata {

// Called as a long sequence runs: the phase it is in ("reading", "writing",
// "comparing", "verifying", "flash read", "erasing", "programming"), the
// steps of that phase done so far and the phase's total. A phase that stops
// at a failure makes no final call.
using ProgressFn = std::function<void(std::string_view phase, int32_t done, int32_t total)>;

// Installs the observer the sequences report to (an empty function removes
// it) and returns the one installed before.
ProgressFn SetMotorDataProgress(ProgressFn observer);

// Reports one step to the installed observer, if any.
void ReportProgress(std::string_view phase, int32_t done, int32_t total);

}  // namespace velmo::motordata
