// The row type of the model default tables and the model code of each of
// their eight text columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmo::catalogue {

inline constexpr std::size_t kDefaultModelCount = 8;

struct DefaultRow {
  std::int32_t row;    // 1, 2, 3 ... in table order; -1 ends the table
  const char* name;    // variable name
  std::array<const char*, kDefaultModelCount> texts;  // by kDefaultModelColumns
};

// The model code of each text column.
inline constexpr std::array<std::int32_t, kDefaultModelCount> kDefaultModelColumns = {
    31,  // RM-30
    30,  // RM-15
    15,  // RL-60
    14,  // RL-30
    29,  // RM-120
    27,  // RM-240
    26,  // RM-480
    28,  // RM-60
};

// The column of a model code, or -1 for a model that has none.
constexpr int DefaultColumnOf(std::int32_t model) {
  for (std::size_t i = 0; i < kDefaultModelCount; ++i) {
    if (kDefaultModelColumns[i] == model) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace velmo::catalogue
