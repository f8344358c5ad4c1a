/*
 * Swaps the shared observer of set transfers and passes each progress report on to the one
 * installed.
 */
#include "velmo/bulk/progress.h"

#include <utility>

namespace velmo::bulk {

ProgressFn SetTransferProgress(ProgressFn observer) {
  return std::exchange(TransferObserver(), std::move(observer));
}

void ReportProgress(int32_t done, int32_t total, std::string_view name) {
  const ProgressFn& observer = TransferObserver();
  // Calling an empty std::function would throw, hence the test.
  if (observer) observer(done, total, name);
}

}  // namespace velmo::bulk
