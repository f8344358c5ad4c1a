#include "velmo/catalogue/enumerations.h"

#include <algorithm>
#include <cstring>

#include "velmo/catalogue/drive_reads.h"
#include "velmo/catalogue/enum_dm1map_table.h"
#include "velmo/catalogue/enum_dm2map_table.h"
#include "velmo/catalogue/enum_model_columns_table.h"
#include "velmo/catalogue/enum_opmode_table.h"
#include "velmo/catalogue/enum_simple_table.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace velmo::catalogue {

namespace {

// Parameter files hold each choice as one word.
std::string BlanksToUnderscores(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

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

EnumTable BuildMonitorTable(const MonitorColumn& column) {
  EnumTable table;
  for (int32_t v = 0; v < kMonitorChoices; ++v) {
    table.entries.push_back({v, v, BlanksToUnderscores(column[v]), column[v]});
  }
  return table;
}

// EncOut value 14: the programmable count where the firmware has it, else
// the fixed count it stands for on older drives.
constexpr int32_t kEncOutProgrammable = 14;
constexpr const char* kEncOutFixedText = "32768";
constexpr int32_t kFaultCodeShort = 8;
constexpr const char* kFaultCodeShortV4 = "Motor or Regen Short or HW OT";
constexpr int32_t kAuxFBTypeMitutoyoIndex = 6;

struct NodeView {
  int32_t node;
  int32_t model;
  int32_t controlMode;
};

NodeView ViewOf(int32_t node) {
  state::NodeState& ns = Lib().nodes;
  if (node == 0) return {0, ns.onlineModel, ns.onlineControlMode};
  const state::NodeRecord* r = ns.At(node);
  if (r == nullptr) return {node, ns.onlineModel, ns.onlineControlMode};
  return {node, r->model, r->controlMode};
}

// Whether EncOut value 14 keeps its programmable text on a node.
bool EncOutProgrammableOn(int32_t node) {
  if (node == 0) return DriveHasEncOutPPR();
  const state::NodeRecord* r = Lib().nodes.At(node);
  return r != nullptr && r->programmableEncoder != 0;
}

// The combined text of the Mitutoyo fault bits: every entry sharing a bit
// with the value, joined by ";", in the library's buffer.
const char* CombineFaultBits(const EnumTable& table, int32_t value) {
  auto& buffer = Lib().combinedFaultText;
  std::size_t used = 0;
  buffer[0] = '\0';
  for (const EnumEntry& e : table.entries) {
    if ((e.value & value) == 0) continue;
    std::size_t len = std::strlen(e.display);
    std::size_t sep = used > 0 ? 1 : 0;
    if (used + sep + len >= buffer.size()) break;
    if (sep != 0) buffer[used++] = ';';
    std::memcpy(buffer.data() + used, e.display, len);
    used += len;
    buffer[used] = '\0';
  }
  return buffer.data();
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
      if (name != nullptr) simpleByName_.emplace_back(name, simple_.size() - 1);
    }
  }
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
  return controlMode == 0 ? columns.torqueColumn : columns.otherColumn;
}

const EnumTable* Enumerations::Find(std::string_view name, int32_t model,
                                    int32_t controlMode) const {
  auto it = std::lower_bound(simpleByName_.begin(), simpleByName_.end(), name,
                             [](const auto& entry, std::string_view key) { return entry.first < key; });
  if (it != simpleByName_.end() && it->first == name) return &simple_[it->second];
  if (name == "OpMode") return &opMode_;
  if (name == "DM1Map" || name == "DM2Map") {
    const auto& maps = name == "DM1Map" ? dm1_ : dm2_;
    return &maps[static_cast<std::size_t>(MonitorColumn(model, controlMode) - 1)];
  }
  return nullptr;
}

const EnumTable* EnumTableFor(std::string_view name, int32_t node) {
  NodeView v = ViewOf(node);
  return Lib().enums.Find(name, v.model, v.controlMode);
}

const char* DisplayTextOfValue(std::string_view name, int32_t value) {
  const int32_t node = Lib().nodes.currentNode;
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return nullptr;
  const EnumEntry* e = table->ByValue(value);
  if (e == nullptr) {
    if (name == "AuxFBMitFlt" && node == 0 && value != 0) return CombineFaultBits(*table, value);
    return nullptr;
  }
  if (name == "EncOut" && value == kEncOutProgrammable && !EncOutProgrammableOn(node)) {
    return kEncOutFixedText;
  }
  if (name == "FaultCode" && value == kFaultCodeShort && node == 0 &&
      ReadDriveLogicVersion() == 4) {
    return kFaultCodeShortV4;
  }
  return e->display;
}

const char* DisplayTextOfIndex(std::string_view name, int32_t index) {
  const int32_t node = Lib().nodes.currentNode;
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return nullptr;
  const EnumEntry* e = table->ByIndex(index);
  if (e == nullptr) return nullptr;
  if (name == "EncOut" && e->value == kEncOutProgrammable && !EncOutProgrammableOn(node)) {
    return kEncOutFixedText;
  }
  if (name == "AuxFBType" && index == kAuxFBTypeMitutoyoIndex && node == 0 &&
      !online::MitutoyoSupported()) {
    return nullptr;
  }
  return e->display;
}

int32_t IndexOfValue(std::string_view name, int32_t value) {
  const EnumTable* table = EnumTableFor(name, Lib().nodes.currentNode);
  if (table == nullptr) return -1;
  const EnumEntry* e = table->ByValue(value);
  return e != nullptr ? e->index : -2;
}

int32_t ValueOfIndex(std::string_view name, int32_t index) {
  const EnumTable* table = EnumTableFor(name, Lib().nodes.currentNode);
  if (table == nullptr) return -1;
  const EnumEntry* e = table->ByIndex(index);
  return e != nullptr ? e->value : 2;
}

std::optional<std::string> ValueToFileText(std::string_view name, int32_t value, int32_t node) {
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return std::nullopt;
  const EnumEntry* e = table->ByValue(value);
  if (e == nullptr) return std::nullopt;
  if (name == "EncOut" && value == kEncOutProgrammable && !EncOutProgrammableOn(node)) {
    return std::string(kEncOutFixedText);
  }
  return e->fileText;
}

int32_t FileTextToValue(std::string_view name, std::string_view text, int32_t node) {
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return -1;
  // Files of drives without the programmable count hold the fixed count.
  if (name == "EncOut" && text == kEncOutFixedText && !DriveHasEncOutPPR()) {
    return kEncOutProgrammable;
  }
  const EnumEntry* e = table->ByFileText(text);
  return e != nullptr ? e->value : -2;
}

}  // namespace velmo::catalogue
