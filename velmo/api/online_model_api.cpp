// Model and operating mode of the drive on the link.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/online_model.h"
#include "velmo/status/status_codes.h"

namespace {

using ::velmo::status::kInvalidParameter;

}  // namespace

VELMO_API int32_t GetModelOnline_Velmo(int32_t* model) {
  const velmo::api::ExportLock lock;
  if (model == nullptr) return kInvalidParameter;
  // More than a read: ReadModelOnline also updates node 0's model and the online model.
  return velmo::api::Guard([&] { return velmo::state::ReadModelOnline(model); });
}

VELMO_API int32_t CKModel_Velmo(void) {
  return velmo::api::Guard([] { return velmo::state::CheckModelOnline(); });
}

VELMO_API int32_t GetModeOnline_Velmo(int32_t* mode) {
  const velmo::api::ExportLock lock;
  if (mode == nullptr) return kInvalidParameter;
  // The same rule the bulk read loops use when they take over the drive's control mode.
  return velmo::api::Guard([&] { return velmo::state::ReadModeOnline(velmo::state::ModeRule::kOnline, mode); });
}

VELMO_API int32_t GetModeOnline_GUI_Velmo(int32_t* mode) {
  const velmo::api::ExportLock lock;
  if (mode == nullptr) return kInvalidParameter;
  // Differs from GetModeOnline_Velmo only in the rule, so the two may report different modes for
  // one drive.
  return velmo::api::Guard([&] { return velmo::state::ReadModeOnline(velmo::state::ModeRule::kGui, mode); });
}

VELMO_API int32_t SetOpModeOnline_Velmo(int32_t opMode) {
  // PutVariableOnline_Velmo ends in this same call for the name OpMode, so both ways refresh the
  // online control mode.
  return velmo::api::Guard([&] { return velmo::state::SetOpModeOnline(opMode); });
}
