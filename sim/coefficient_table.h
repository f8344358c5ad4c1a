// Factory BiQuad coefficients. Coefficient k has its low byte at index 2k and
// its high byte at 2k + 1 of the coefficient memory, and four EEPROM cells from
// 73 + 4k: (tag 42, index), (tag 108, low byte), (tag 42, index + 1), (tag 108,
// high byte), so that loading the cells in order fills the memory.
#pragma once

#include <array>
#include <cstdint>

namespace velmo::sim {

struct FactoryCoefficient {
  const char* name;
  uint8_t index;
  uint8_t firstCell;
  uint16_t value;
};

// clang-format off
inline constexpr std::array<FactoryCoefficient, 16> kCoefficientTable{{
  {"BQ0B2",  0,  73,   852},
  {"BQ0K1",  2,  77, 10989},
  {"BQ0B1",  4,  81,   128},
  {"BQ0K2",  6,  85,   132},
  {"BQ1B2",  8,  89,   852},
  {"BQ1K1", 10,  93, 10989},
  {"BQ1B1", 12,  97,   128},
  {"BQ1K2", 14, 101,   132},
  {"BQ2B2", 16, 105,   852},
  {"BQ2K1", 18, 109, 10989},
  {"BQ2B1", 20, 113,   128},
  {"BQ2K2", 22, 117,   132},
  {"BQ3B2", 24, 121,     0},
  {"BQ3K1", 26, 125,  1549},
  {"BQ3B1", 28, 129,     0},
  {"BQ3K2", 30, 133,   219},
}};
// clang-format on

}  // namespace velmo::sim
