#include "tools/velmo/flash_state.h"

#include "velmo.h"

namespace velmo::tool {

namespace {

constexpr int32_t kSuccess = 1;

std::string StatusText(int32_t status) {
  char text[120] = {};  // the library writes up to 120 bytes
  ErrorMessage_Velmo(status, text);
  return "status " + std::to_string(status) + ": " + text;
}

}  // namespace

DriveStateBefore ReadDriveStateBefore() {
  DriveStateBefore before;
  before.modelRead = GetModelOnline_Velmo(&before.model) == kSuccess;
  return before;
}

std::vector<std::string> DriveStateAfterFailure(const DriveStateBefore& before) {
  std::vector<std::string> warnings;
  double enabled = 0;
  const int32_t enabledRead = GetVariableOnline_Velmo("Enabled", &enabled);
  int32_t model = 0;
  const int32_t modelRead = GetModelOnline_Velmo(&model);
  if (enabledRead == kSuccess && enabled != 0) {
    warnings.push_back("the drive is enabled; switch it off and power-cycle it before use");
  }
  if (enabledRead != kSuccess || modelRead != kSuccess) {
    warnings.push_back("the drive's state cannot be read back (" +
                       StatusText(enabledRead != kSuccess ? enabledRead : modelRead) +
                       "); power-cycle it and check its registers before use");
  } else if (before.modelRead && model != before.model) {
    warnings.push_back("the drive's registers no longer read as before (model " + std::to_string(model) +
                       ", was " + std::to_string(before.model) + "); power-cycle it before use");
  }
  return warnings;
}

}  // namespace velmo::tool
