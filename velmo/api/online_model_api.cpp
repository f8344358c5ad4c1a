// Model and operating mode of the drive on the link.
#include "velmo.h"
#include "velmo/state/online_model.h"

namespace {

constexpr int32_t kInvalidParameter = 8;
constexpr int32_t kUnhandled = 99;

template <typename F>
int32_t Guard(F body) {
  try {
    return body();
  } catch (...) {
    return kUnhandled;
  }
}

}  // namespace

VELMO_API int32_t GetModelOnline_Velmo(int32_t* model) {
  if (model == nullptr) return kInvalidParameter;
  return Guard([&] { return velmo::state::ReadModelOnline(model); });
}

VELMO_API int32_t CKModel_Velmo(void) {
  return Guard([] { return velmo::state::CheckModelOnline(); });
}

VELMO_API int32_t GetModeOnline_Velmo(int32_t* mode) {
  if (mode == nullptr) return kInvalidParameter;
  return Guard([&] { return velmo::state::ReadModeOnline(velmo::state::ModeRule::kOnline, mode); });
}

VELMO_API int32_t GetModeOnline_GUI_Velmo(int32_t* mode) {
  if (mode == nullptr) return kInvalidParameter;
  return Guard([&] { return velmo::state::ReadModeOnline(velmo::state::ModeRule::kGui, mode); });
}

VELMO_API int32_t SetOpModeOnline_Velmo(int32_t opMode) {
  return Guard([&] { return velmo::state::SetOpModeOnline(opMode); });
}
