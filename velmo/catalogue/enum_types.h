// The shapes of the enumeration tables: the named choices of an enumerated
// drive variable, as the tables in the enum_*_table.h files hold them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmo::catalogue {

// One choice. Its index is its position in the list. The file text is the
// display text with every blank made an underscore, unless one is given.
struct EnumChoice {
  int32_t value;
  const char* display;
  const char* file = nullptr;
};

// A simple enumeration: up to three names (alias spellings of one input)
// sharing one list of choices.
struct SimpleEnumTable {
  std::array<const char*, 3> names;
  std::span<const EnumChoice> choices;
};

// The monitor maps have sixteen columns, numbered 1 to 16: 1 to 8 serve
// torque mode, 9 to 16 the other control modes, one column per drive model.
inline constexpr int kMonitorColumns = 16;
inline constexpr int kMonitorChoices = 8;
using MonitorColumn = std::array<const char*, kMonitorChoices>;  // texts of values 0 to 7

// Which columns of the monitor maps serve a drive model.
struct ModelColumns {
  int32_t model;
  int torqueColumn;
  int otherColumn;
};

}  // namespace velmo::catalogue
