// Tool seam: tools/velmo shows a transfer's progress through it.
// Progress of a set transfer, for callers that show it (the velmo tool's
// progress bar). The library itself shows nothing: without an observer the
// reports cost one test each.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmo::bulk {

// Called before each variable (or EEPROM cell) a transfer handles, with the
// number done so far, the total and the name of the one about to be handled,
// and once more at the end with done == total and an empty name. A loop that
// stops at a failure makes no final call: the last name reported is the one
// that failed.
using ProgressFn = std::function<void(int32_t done, int32_t total, std::string_view name)>;

// The library's observer (velmo/library.cpp); empty when none is installed.
ProgressFn& TransferObserver();

// Installs the observer every set transfer reports to (an empty function
// removes it) and returns the one installed before.
ProgressFn SetTransferProgress(ProgressFn observer);

// Reports one step to the installed observer, if any.
void ReportProgress(int32_t done, int32_t total, std::string_view name);

}  // namespace velmo::bulk
