// history, undo: the change journal of the drives.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

void RegisterJournalCommands(CLI::App& app, const Options& options);

}  // namespace velmo::tool
