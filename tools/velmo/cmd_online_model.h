// Online model, mode and raw variable reads of the velmo tool.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// model, mode, raw.
void RegisterOnlineModelCommands(CLI::App& app, const Options& options);

// velmo model: the drive's model code.
int RunModel(const Options& options, const Args& args);
// velmo mode [--gui] [OPMODE]: the drive's control mode; with OPMODE, sets
// the drive's OpMode first.
// gui: the control mode as the application's screens show it.
int RunMode(const Options& options, bool gui, const Args& args);
// velmo raw NAME: a variable's raw value read through the register map.
int RunRaw(const Options& options, const Args& args);

}  // namespace velmo::tool
