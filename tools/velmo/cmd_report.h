// report: the commissioning report of the drive.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

void RegisterReportCommands(CLI::App& app, const Options& options);

}  // namespace velmo::tool
