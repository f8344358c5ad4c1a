// The motor data of the feedback device: its named fields, the whole block
// moved between the drive and files, and the calibration parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/velmo/commands.h"

namespace velmo::tool {

// motor show|read|write|repair|check, tqk get|set.
void RegisterMotorCommands(CLI::App& app, const Options& options);

// A block file: 384 decimal numbers separated by blanks or line ends, or,
// for a name ending in ".hex", 24 lines "OOOO: XX XX ..." of 16 hex bytes
// each after their hex offset. On failure *why says what is wrong.
bool ReadBlockFile(const std::string& file, std::vector<int32_t>* block, std::string* why);
bool WriteBlockFile(const std::string& file, const std::vector<int32_t>& block, std::string* why);

}  // namespace velmo::tool
