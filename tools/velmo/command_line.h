// The tool's command line: global options first, then one command with its
// own options and words. Errors are one "velmo: ..." line and exit status 1.
#pragma once

#include "tools/velmo/commands.h"

namespace CLI {
class App;
}  // namespace CLI

namespace velmo::tool {

// Help in the tool's layout, one command per command line, unknown options
// and commands left for RunCommandLine to report.
void PrepareApp(CLI::App& app);

// --port, --sim, --sim-arg, --baud, --node, --model, --drive-type, --logic,
// --trace, --fieldbus, --ip: stored in options as they are read.
void AddGlobalOptions(CLI::App& app, Options& options);

// Reads argv with app (its commands added), refuses what does not fit and
// runs the command. Returns the process exit status.
int RunCommandLine(CLI::App& app, const Options& options, int argc, const char* const* argv);

}  // namespace velmo::tool
