#include "tools/velmo/flash_state.h"

#include <chrono>
#include <thread>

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

namespace {

struct DriveStateNow {
  int32_t enabledRead = 0;
  double enabled = 0;
  int32_t failed = 0;  // the first failed read's status, or 1
  int32_t model = 0;
  int32_t mode = 0;
};

DriveStateNow ReadDriveStateNow() {
  DriveStateNow now;
  now.enabledRead = GetVariableOnline_Velmo("Enabled", &now.enabled);
  now.failed = now.enabledRead;
  if (now.failed == kSuccess) now.failed = GetModelOnline_Velmo(&now.model);
  if (now.failed == kSuccess) now.failed = GetModeOnline_Velmo(&now.mode);
  return now;
}

bool Alarming(const DriveStateNow& now, const DriveStateBefore& before) {
  return (now.enabledRead == kSuccess && now.enabled != 0) || now.failed != kSuccess ||
         (before.read && (now.model != before.model || now.mode != before.mode));
}

// A refused run may leave an engine answer on its way: a reading that warns
// is taken once more after it has passed, and the second one counts. A drive
// that was really changed reads the same twice.
constexpr auto kSettleTime = std::chrono::milliseconds(300);

}  // namespace

std::vector<std::string> DriveStateAfterFailure(const DriveStateBefore& before) {
  std::vector<std::string> warnings;
  DriveStateNow now = ReadDriveStateNow();
  if (Alarming(now, before)) {
    std::this_thread::sleep_for(kSettleTime);
    now = ReadDriveStateNow();
  }
  const int32_t model = now.model, mode = now.mode, failed = now.failed;
  if (now.enabledRead == kSuccess && now.enabled != 0) {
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
