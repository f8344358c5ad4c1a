/*
 * Gives the change journal access to raw register values, builds the recorder for a command, and
 * confirms before a change that the journal can be written and the serial number read.
 */
#include "tools/velmo/journal_option.h"

#include "velmo/online/raw_access.h"

namespace velmo::tool {

namespace {

int32_t ReadRaw(const char* name, int32_t* raw) {
  const std::string rawName = online::RawVariableName(name);
  if (rawName.empty()) return 8;
  return online::ReadRawValue(rawName, raw);
}

}  // namespace

void JournalRawValues() { jobs::SetRawReader(&ReadRaw); }

jobs::ChangeRecorder JournalFor(const Options& options, const std::string& command) {
  JournalRawValues();
  return jobs::ChangeRecorder(JournalSettingsOf(options), command);
}

bool ReadyToJournal(jobs::ChangeRecorder& recorder) {
  // A recorder that is off must not block the command or cost a read of the drive.
  if (!recorder.Enabled()) return true;
  std::string why;
  if (!recorder.Ready(&why)) {
    Fail(why);
    return false;
  }
  std::string serial;
  const int32_t status = recorder.Serial(&serial);
  if (status != 1) {
    FailStatus("reading the drive's serial number for the change journal", status);
    return false;
  }
  return true;
}

}  // namespace velmo::tool
