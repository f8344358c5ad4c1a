// Whole sets between the drive on the link and the image or a file:
//   velmo LINK [--node N] [--file F] read user|mfg [--nv]   drive into the node's image
//   velmo LINK [--node N] --file F write user|mfg [--nv]    the node's image into the drive
//   velmo LINK backup FILE [--mfg]     the drive's EEPROM into a parameter file
//   velmo LINK restore FILE [--mfg]    a parameter file into the EEPROM and the live registers
//   velmo [LINK] diff FILE [FILE2] [--nv]   what differs between FILE and the drive
//                                      (live registers, --nv its EEPROM), the
//                                      offline image (no link) or FILE2
// A transfer that takes more than a moment shows its progress on a terminal.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// read, write, backup, restore, diff.
void RegisterTransferCommands(CLI::App& app, const Options& options);

}  // namespace velmo::tool
