// The fieldbus link of the velmo tool:
//   --fieldbus NODE[,CONTROLLER]  node NODE behind controller CONTROLLER (0 when
//                                 not given), through the motion library that
//                                 ZEK_INSTALL_DIR or ZEK_MDK_DIR names
//   --ip ADDRESS:PORT             the controller is reached on the network
//   --sim --fieldbus ...          our own motion library over a virtual drive
#pragma once

#include <string>

#include "tools/velmo/commands.h"

namespace velmo::tool {

// The option lines of --help.
extern const char kFieldbusHelp[];

// True for "--fieldbus" and "--ip".
bool IsFieldbusOption(const std::string& key);
// Stores the option's value in options; false with *why when it is malformed.
bool TakeFieldbusOption(const std::string& key, const std::string& value, Options* options,
                        std::string* why);

// True when the options ask for the fieldbus link.
bool WantsFieldbus(const Options& options);
// Opens the fieldbus link the options name and checks that the node answered.
// On failure prints a one-line "velmo: ..." error and returns false, with
// nothing left open.
bool OpenFieldbus(const Options& options);

}  // namespace velmo::tool
