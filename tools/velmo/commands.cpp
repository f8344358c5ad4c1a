// The table of the tool's commands. Each command lives in a file of its own.
#include "tools/velmo/commands.h"

namespace velmo::tool {

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = {
  };
  return commands;
}

}  // namespace velmo::tool
