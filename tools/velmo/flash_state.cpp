#include "tools/velmo/flash_state.h"

#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/sha256.h"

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
  before.read = GetModelOnline_Velmo(&before.model) == kSuccess && GetModeOnline_Velmo(&before.mode) == kSuccess;
  return before;
}

std::vector<std::string> DriveStateAfterFailure(const DriveStateBefore& before) {
  std::vector<std::string> warnings;
  double enabled = 0;
  const int32_t enabledRead = GetVariableOnline_Velmo("Enabled", &enabled);
  int32_t model = 0, mode = 0;
  int32_t failed = enabledRead;
  if (failed == kSuccess) failed = GetModelOnline_Velmo(&model);
  if (failed == kSuccess) failed = GetModeOnline_Velmo(&mode);
  if (enabledRead == kSuccess && enabled != 0) {
    warnings.push_back("the drive is enabled; switch it off and power-cycle it before use");
  }
  if (failed != kSuccess) {
    warnings.push_back("the drive's state cannot be read back (" + StatusText(failed) +
                       "); power-cycle it and check its registers before use");
  } else if (before.read && (model != before.model || mode != before.mode)) {
    std::string what;
    if (model != before.model) what += "model " + std::to_string(model) + ", was " + std::to_string(before.model);
    if (mode != before.mode) {
      what += (what.empty() ? "" : "; ") + std::string("control mode ") + std::to_string(mode) + ", was " +
              std::to_string(before.mode);
    }
    warnings.push_back("the drive's registers no longer read as before (" + what + "); power-cycle it before use");
  }
  return warnings;
}

void JournalFlash(jobs::ChangeRecorder& recorder, const std::string& name, const std::string& file,
                  int32_t status, const std::string& detail, const std::string& shown) {
  if (!recorder.Enabled()) return;
  jobs::JournalEntry entry;
  entry.name = name;
  entry.where = "flash";
  entry.status = status;
  entry.detail = detail;
  if (!file.empty()) {
    std::string hex;
    if (!jobs::FileSha256Hex(file, &hex)) hex = "unreadable";
    entry.newValue = shown.empty() ? file : shown;
    entry.detail = "sha256 " + hex + (detail.empty() ? "" : "; " + detail);
  }
  recorder.Record(entry);
}

}  // namespace velmo::tool
