/*
 * Turns the constant choice tables into lookup tables once, in the constructor, and then answers
 * queries without changing them. Find picks a table by variable name, using model and control mode
 * only for the two monitor maps, and the caller searches that table by value, index or file text.
 * Returned pointers refer to storage inside the Enumerations object, so they are valid only while
 * it lives.
 */
#include "velmo/catalogue/enumerations.h"

#include <algorithm>
#include <cstring>

#include "velmo/catalogue/enum_dm1map_table.h"
#include "velmo/catalogue/enum_dm2map_table.h"
#include "velmo/catalogue/enum_model_columns_table.h"
#include "velmo/catalogue/enum_opmode_table.h"
#include "velmo/catalogue/enum_simple_table.h"

namespace velmo::catalogue {

namespace {

// Parameter files hold each choice as one word.
std::string BlanksToUnderscores(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // One for one, so two blanks in a row give two underscores.
    if (c == ' ') c = '_';
  }
  return out;
}

// The index counts positions and ignores the value: the first kEncOut choice gets index 0 with
// value 10.
EnumTable BuildTable(std::span<const EnumChoice> choices) {
  EnumTable table;
  table.entries.reserve(choices.size());
  int32_t index = 0;
  for (const EnumChoice& c : choices) {
    table.entries.push_back(
        {index++, c.value, c.file != nullptr ? std::string(c.file) : BlanksToUnderscores(c.display),
         c.display});
  }
  return table;
}

// A monitor column has no separate values, so position serves as both index and value.
EnumTable BuildMonitorTable(const MonitorColumn& column) {
  EnumTable table;
  for (int32_t v = 0; v < kMonitorChoices; ++v) {
    table.entries.push_back({v, v, BlanksToUnderscores(column[v]), column[v]});
  }
  return table;
}

}  // namespace

const EnumEntry* EnumTable::ByValue(int32_t value) const {
  for (const EnumEntry& e : entries) {
    if (e.value == value) return &e;
  }
  return nullptr;
}

const EnumEntry* EnumTable::ByIndex(int32_t index) const {
  for (const EnumEntry& e : entries) {
    if (e.index == index) return &e;
  }
  return nullptr;
}

const EnumEntry* EnumTable::ByFileText(std::string_view text) const {
  for (const EnumEntry& e : entries) {
    if (e.fileText == text) return &e;
  }
  return nullptr;
}

Enumerations::Enumerations() {
  simple_.reserve(std::size(tables::kSimpleEnums));
  for (const SimpleEnumTable& t : tables::kSimpleEnums) {
    simple_.push_back(BuildTable(t.choices));
    for (const char* name : t.names) {
      // size() - 1 is the table just added, shared by all its aliases. The view points at a string
      // literal, so it never dangles.
      if (name != nullptr) simpleByName_.emplace_back(name, simple_.size() - 1);
    }
  }
  // Find's binary search needs this order.
  std::sort(simpleByName_.begin(), simpleByName_.end());
  opMode_ = BuildTable(tables::kOpMode);
  for (int c = 0; c < kMonitorColumns; ++c) {
    dm1_[c] = BuildMonitorTable(*tables::kDM1Map[c]);
    dm2_[c] = BuildMonitorTable(*tables::kDM2Map[c]);
  }
}

int Enumerations::MonitorColumn(int32_t model, int32_t controlMode) {
  ModelColumns columns = tables::kOtherModelColumns;
  for (const ModelColumns& m : tables::kModelColumns) {
    if (m.model == model) columns = m;
  }
  // Only mode 0 is torque: model 27 gives column 7 in mode 0 and 15 in mode 3.
  return controlMode == 0 ? columns.torqueColumn : columns.otherColumn;
}

const EnumTable* Enumerations::Find(std::string_view name, int32_t model,
                                    int32_t controlMode) const {
  auto it = std::lower_bound(simpleByName_.begin(), simpleByName_.end(), name,
                             [](const auto& entry, std::string_view key) { return entry.first < key; });
  // lower_bound gives the first name not less than the key, which may be a different name, hence
  // the equality test.
  if (it != simpleByName_.end() && it->first == name) return &simple_[it->second];
  if (name == "OpMode") return &opMode_;
  if (name == "DM1Map" || name == "DM2Map") {
    const auto& maps = name == "DM1Map" ? dm1_ : dm2_;
    // Columns count from 1 and the arrays from 0: model 28 in mode 1 gives column 10, index 9.
    return &maps[static_cast<std::size_t>(MonitorColumn(model, controlMode) - 1)];
  }
  return nullptr;
}

}  // namespace velmo::catalogue
