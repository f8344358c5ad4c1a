/*
 * Keeps one observer in the shared motor data state and passes progress reports to it, dropping
 * them when none is set.
 */
#include "velmo/motordata/progress.h"

#include <utility>

#include "velmo/motordata/motor_data.h"

namespace velmo::motordata {

ProgressFn SetMotorDataProgress(ProgressFn observer) { return std::exchange(Store().progress, std::move(observer)); }

void ReportProgress(std::string_view phase, int32_t done, int32_t total) {
  const ProgressFn& observer = Store().progress;
  if (observer) observer(phase, done, total);
}

}  // namespace velmo::motordata
