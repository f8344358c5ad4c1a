// Variables of the drive on the link, and a summary of the drive:
//   velmo (--port N | --sim | --fieldbus ...) get NAME...
//   velmo (--port N | --sim | --fieldbus ...) set NAME VALUE [NAME VALUE...]
//   velmo (--port N | --sim | --fieldbus ...) info
// Without a link, get and set work on the offline image (tools/velmo/cmd_offline.h).
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// get, set, info.
void RegisterOnlineCommands(CLI::App& app, const Options& options);

// get and set: on the drive when the options name a link, offline otherwise.
int RunGet(const Options& options, const Args& args);
int RunSet(const Options& options, const Args& args);
// The drive's model, logic version, firmware, serial number, modes and fault.
int RunInfo(const Options& options, const Args& args);

}  // namespace velmo::tool
