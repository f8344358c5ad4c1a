// The change journal's settings from the global options.
#pragma once

#include "tools/velmo/commands.h"
#include "velmo/jobs/change_record.h"

namespace velmo::tool {

inline jobs::JournalSettings JournalSettingsOf(const Options& options) {
  return jobs::JournalSettings{!options.noJournal, options.journalDir};
}

}  // namespace velmo::tool
