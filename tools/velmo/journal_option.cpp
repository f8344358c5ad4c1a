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

jobs::ChangeRecorder JournalFor(const Options& options, const std::string& command) {
  jobs::SetRawReader(&ReadRaw);
  return jobs::ChangeRecorder(JournalSettingsOf(options), command);
}

}  // namespace velmo::tool
