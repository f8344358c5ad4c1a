// Raw service commands on the drive link, and the library versions.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// reg, eeprom, version.
void RegisterLinkCommands(CLI::App& app, const Options& options);

// velmo reg read ADDR | velmo reg write ADDR VALUE: one FPGA register.
int RunReg(const Options& options, const Args& args);
// velmo eeprom read CELL | velmo eeprom write CELL TAG VALUE: one EEPROM cell.
int RunEeprom(const Options& options, const Args& args);
// velmo version: versions and build times of the libraries.
int RunVersion(const Options& options, const Args& args);

}  // namespace velmo::tool
