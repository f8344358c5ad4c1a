// The table of the tool's commands. Each command lives in a file of its own.
#include "tools/velmo/commands.h"

#include "tools/velmo/cmd_catalogue.h"
#include "tools/velmo/cmd_link.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/cmd_online.h"
#include "tools/velmo/cmd_online_model.h"

namespace velmo::tool {

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = {
      {"vars", "", "list the variable catalogue", RunVars},
      {"var", "NAME", "show one variable's descriptor (name in any case)", RunVar},
      {"explain", "CODE", "print the message of a status code", RunExplain},
      {"reg", "read ADDR | write ADDR VALUE", "read or write one FPGA register of the drive", RunReg},
      {"eeprom", "read CELL | write CELL TAG VALUE", "read or write one EEPROM cell of the drive", RunEeprom},
      {"version", "", "versions and build times of the libraries", RunVersion},
      {"model", "", "the drive's model code", RunModel},
      {"mode", "[--gui] [OPMODE]", "the drive's control mode; with OPMODE, set OpMode first", RunMode},
      {"raw", "NAME", "a variable's raw value read from the drive's registers", RunRaw},
      {"get", "NAME...", "variables of the drive (with a link) or of the offline --node", RunGet},
      {"set", "NAME VALUE...", "set variables on the drive (with a link) or the offline --node", RunSet},
      {"info", "", "the drive's model, logic version, firmware, serial number, modes, fault", RunInfo},
      {"prop", "NAME...", "data type, limits, default and unit of variables for the --node", RunProp},
      {"enum", "NAME", "the choices of an enumerated variable for the node's model and mode", RunEnum},
  };
  return commands;
}

}  // namespace velmo::tool
