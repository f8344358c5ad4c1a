// The change journal's settings from the global options.
#pragma once

#include <string>

#include "tools/velmo/commands.h"
#include "velmo/jobs/change_record.h"

namespace velmo::tool {

inline jobs::JournalSettings JournalSettingsOf(const Options& options) {
  return jobs::JournalSettings{!options.noJournal, options.journalDir};
}

// Journal lines carry the raw register values too (JournalFor does this).
void JournalRawValues();

// The journal of one command; its lines carry the raw register values too,
// which the tool reads through the library's raw access.
jobs::ChangeRecorder JournalFor(const Options& options, const std::string& command);

// Before a command changes the drive: the journal can be written and the
// drive's serial number is read. False after printing why not.
bool ReadyToJournal(jobs::ChangeRecorder& recorder);

}  // namespace velmo::tool
