// The whole memory of a virtual drive (register file, EEPROM cells and
// coefficient memory) captured at once, and the differences between two
// captures as readable lines, so a test states exactly what a transfer may
// change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/register_table.h"

namespace velmo::testing {

struct DriveMemory {
  std::array<uint8_t, sim::Drive::kRegisters> regs{};
  std::array<sim::EepromCell, sim::Drive::kCells> cells{};
  std::array<uint8_t, sim::Drive::kCoefficientBytes> coefficients{};
};

// Bit 2 of register 58 (the EEPROM's completion flag) is left out.
inline DriveMemory Capture(sim::Drive& drive) {
  DriveMemory m;
  for (int a = 0; a < sim::Drive::kRegisters; ++a) m.regs[a] = drive.Reg(a);
  m.regs[58] &= static_cast<uint8_t>(~0x04);
  for (int c = 0; c < sim::Drive::kCells; ++c) m.cells[c] = drive.Cell(c);
  for (int i = 0; i < sim::Drive::kCoefficientBytes; ++i) m.coefficients[i] = drive.Coefficient(i);
  return m;
}

// Registers that are not the drive's settings: the ones the drive moves
// itself, and the access ports of the EEPROM, the motor and coefficient
// memories and the fault history, which every transfer passes through.
inline bool IsPortOrLive(int reg) {
  switch (reg) {
    case 17: case 18: case 19: case 26: case 27:  // EEPROM access
    case 42: case 43: case 44: case 108:          // motor and coefficient memories
    case 62:                                      // fault history data
      return true;
    default:
      return sim::kRegisterTable[static_cast<std::size_t>(reg)].live;
  }
}

// "reg 16: 64 -> 80", "cell 23: 64/16 -> 80/16" (data/tag), "coef 3: 1 -> 2".
inline std::vector<std::string> Differences(const DriveMemory& before, const DriveMemory& after) {
  std::vector<std::string> out;
  for (int a = 0; a < sim::Drive::kRegisters; ++a) {
    if (IsPortOrLive(a) || before.regs[a] == after.regs[a]) continue;
    out.push_back("reg " + std::to_string(a) + ": " + std::to_string(before.regs[a]) + " -> " +
                  std::to_string(after.regs[a]));
  }
  for (int c = 0; c < sim::Drive::kCells; ++c) {
    const sim::EepromCell& x = before.cells[c];
    const sim::EepromCell& y = after.cells[c];
    if (x.data == y.data && x.tag == y.tag) continue;
    out.push_back("cell " + std::to_string(c) + ": " + std::to_string(x.data) + "/" +
                  std::to_string(x.tag) + " -> " + std::to_string(y.data) + "/" +
                  std::to_string(y.tag));
  }
  for (int i = 0; i < sim::Drive::kCoefficientBytes; ++i) {
    if (before.coefficients[i] == after.coefficients[i]) continue;
    out.push_back("coef " + std::to_string(i) + ": " + std::to_string(before.coefficients[i]) +
                  " -> " + std::to_string(after.coefficients[i]));
  }
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace velmo::testing
