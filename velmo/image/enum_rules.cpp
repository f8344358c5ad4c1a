/*
 * Translates an enumerated value between its number, its list index, its display text and its file
 * text. Each lookup first picks a table through EnumTableFor, by name, model and control mode,
 * then finds the entry in it. A few names then get a different answer, depending on the drive's
 * firmware, its logic version or a flag in the node's record. The display and index lookups work
 * on the current node, while the file text lookups take the node from the caller.
 */
#include "velmo/image/enum_rules.h"

#include <cstring>

#include "velmo/image/drive_reads.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::catalogue {

namespace {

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
  state::NodeState& ns = state::Nodes();
  if (node == 0) return {0, ns.onlineModel, ns.onlineControlMode};
  const state::NodeRecord* r = ns.At(node);
  // A node without a record borrows the online model and control mode, so the table search still
  // has a context.
  if (r == nullptr) return {node, ns.onlineModel, ns.onlineControlMode};
  return {node, r->model, r->controlMode};
}

// Whether EncOut value 14 keeps its programmable text on a node.
bool EncOutProgrammableOn(int32_t node) {
  if (node == 0) return DriveHasEncOutPPR();
  const state::NodeRecord* r = state::Nodes().At(node);
  // A node without a record counts as lacking the programmable count, so its value 14 reads
  // "32768".
  return r != nullptr && r->programmableEncoder != 0;
}

// The combined text of the Mitutoyo fault bits: every entry sharing a bit
// with the value, joined by ";", in the library's buffer.
const char* CombineFaultBits(const EnumTable& table, int32_t value) {
  FaultTextBuffer& buffer = CombinedFaultText();
  std::size_t used = 0;
  buffer[0] = '\0';
  for (const EnumEntry& e : table.entries) {
    // An entry joins in when it shares at least one bit: value 5 picks entries valued 1 and 4, and
    // bits that no entry has add nothing.
    if ((e.value & value) == 0) continue;
    std::size_t len = std::strlen(e.display);
    std::size_t sep = used > 0 ? 1 : 0;
    // The test uses >= to keep one byte for the terminator: 225 characters fit the 226-byte
    // buffer, 226 do not. The first text that does not fit ends the list, and what was joined
    // before it stays terminated.
    if (used + sep + len >= buffer.size()) break;
    if (sep != 0) buffer[used++] = ';';
    std::memcpy(buffer.data() + used, e.display, len);
    used += len;
    buffer[used] = '\0';
  }
  return buffer.data();
}

}  // namespace

const EnumTable* EnumTableFor(std::string_view name, int32_t node) {
  NodeView v = ViewOf(node);
  return Enums().Find(name, v.model, v.controlMode);
}

const char* DisplayTextOfValue(std::string_view name, int32_t value) {
  const int32_t node = state::Nodes().currentNode;
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return nullptr;
  const EnumEntry* e = table->ByValue(value);
  if (e == nullptr) {
    // Only a value without an entry of its own is split into bits. Zero is left out because it
    // shares a bit with nothing and would give an empty text instead of null.
    if (name == "AuxFBMitFlt" && node == 0 && value != 0) return CombineFaultBits(*table, value);
    return nullptr;
  }
  if (name == "EncOut" && value == kEncOutProgrammable && !EncOutProgrammableOn(node)) {
    return kEncOutFixedText;
  }
  // The drive is read last, only when name, value and node already match. A failed read gives 0,
  // which is not 4, so the table's text stands.
  if (name == "FaultCode" && value == kFaultCodeShort && node == 0 &&
      ReadDriveLogicVersion() == 4) {
    return kFaultCodeShortV4;
  }
  return e->display;
}

const char* DisplayTextOfIndex(std::string_view name, int32_t index) {
  const int32_t node = state::Nodes().currentNode;
  const EnumTable* table = EnumTableFor(name, node);
  if (table == nullptr) return nullptr;
  const EnumEntry* e = table->ByIndex(index);
  if (e == nullptr) return nullptr;
  if (name == "EncOut" && e->value == kEncOutProgrammable && !EncOutProgrammableOn(node)) {
    return kEncOutFixedText;
  }
  // The entry is hidden only for node 0, where the connected drive decides; other nodes keep the
  // table's text.
  if (name == "AuxFBType" && index == kAuxFBTypeMitutoyoIndex && node == 0 &&
      !online::MitutoyoSupported()) {
    return nullptr;
  }
  return e->display;
}

int32_t IndexOfValue(std::string_view name, int32_t value) {
  const EnumTable* table = EnumTableFor(name, state::Nodes().currentNode);
  if (table == nullptr) return -1;
  const EnumEntry* e = table->ByValue(value);
  return e != nullptr ? e->index : -2;
}

int32_t ValueOfIndex(std::string_view name, int32_t index) {
  const EnumTable* table = EnumTableFor(name, state::Nodes().currentNode);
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
