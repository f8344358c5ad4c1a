// Service commands:
//   velmo [--node N] [--drive-type T] enabled [NAME...]
//   velmo faults
//   velmo sample NAME COUNT
//   velmo watch NAME... [--every MS] [--count N]
//   velmo unit fpga read ADDR | write ADDR VALUE
//   velmo unit eeprom read CELL | write CELL TAG VALUE
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/velmo/commands.h"

namespace velmo::tool {

// enabled, faults, sample, watch, unit.
void RegisterDiagnosticsCommands(CLI::App& app, const Options& options);

// One line of eight levels for the values, lowest to highest of them; a flat
// series sits in the middle. At most `width` characters, the latest last.
std::string Sparkline(const std::vector<double>& values, std::size_t width);

}  // namespace velmo::tool
