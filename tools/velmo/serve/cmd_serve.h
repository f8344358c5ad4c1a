#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// serve: the local commissioning page.
void RegisterServeCommand(CLI::App& app, const Options& options);

}  // namespace velmo::tool
