// The fieldbus link of the velmo tool:
//   --fieldbus NODE[,CONTROLLER]  node NODE behind controller CONTROLLER (0 when
//                                 not given), through the motion library that
//                                 ZEK_INSTALL_DIR or ZEK_MDK_DIR names; for the
//                                 bus commands NODES is a list or range:
//                                 "1-8", "1,3,7", "1-8,2" (nodes 1 to 8 behind
//                                 controller 2: a range and one number)
//   --ip ADDRESS:PORT             the controller is reached on the network
//   --sim --fieldbus ...          our own motion library over a virtual drive
#pragma once

#include <string>
#include <vector>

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

// The two steps of OpenFieldbus, for a command that visits several nodes:
// readies the motion library once (with --sim ours, serving --sim-bus), then
// opens one node after another. On failure *why holds the one-line reason
// and nothing is left open.
bool PrepareFieldbus(const Options& options, std::string* why);
bool OpenFieldbusNode(const Options& options, int node, std::string* why);

// "5", "5-8", "1,3,7-9": numbers from low to high, each once, in the order
// given. False with *why for anything else.
bool ParseNumberList(const std::string& text, int low, int high, std::vector<int>* numbers,
                     std::string* why);

}  // namespace velmo::tool
