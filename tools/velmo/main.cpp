// velmo: command-line access to the parameter database and the drive.
#include <CLI.hpp>

#include "tools/velmo/command_line.h"
#include "tools/velmo/commands.h"

int main(int argc, char** argv) {
  using namespace velmo::tool;
  Options options;
  CLI::App app{"velmo"};
  PrepareApp(app);
  AddGlobalOptions(app, options);
  RegisterAllCommands(app, options);
  return RunCommandLine(app, options, argc, argv);
}
