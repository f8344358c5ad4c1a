// Enumerated values: the named choices of enumerated drive variables, looked
// up by value, list index and file text. Names are matched exactly as
// written ("opmode" is not "OpMode"), unlike the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::catalogue {

struct EnumEntry {
  int32_t index;
  int32_t value;
  std::string fileText;
  const char* display;
};

// The choices of one variable in index order.
struct EnumTable {
  std::vector<EnumEntry> entries;

  // The first entry with that value.
  const EnumEntry* ByValue(int32_t value) const;
  // The entry whose index is that.
  const EnumEntry* ByIndex(int32_t index) const;
  // The first entry whose file text equals the text exactly.
  const EnumEntry* ByFileText(std::string_view text) const;
};

// The enumeration tables, built from the constant tables when the library loads.
class Enumerations {
 public:
  Enumerations();

  // The table of a name for a drive model and control mode (which pick the
  // monitor-map column), or null when the name has no enumeration. Simple
  // enumerations first, then OpMode, then DM1Map and DM2Map.
  const EnumTable* Find(std::string_view name, int32_t model, int32_t controlMode) const;

  // The monitor-map column (1 to 16) for a model and control mode.
  static int MonitorColumn(int32_t model, int32_t controlMode);

 private:
  std::vector<EnumTable> simple_;
  // Name -> position in simple_, sorted by name.
  std::vector<std::pair<std::string_view, std::size_t>> simpleByName_;
  EnumTable opMode_;
  std::array<EnumTable, 16> dm1_;
  std::array<EnumTable, 16> dm2_;
};

// The library's enumeration tables.
const Enumerations& Enums();

}  // namespace velmo::catalogue
