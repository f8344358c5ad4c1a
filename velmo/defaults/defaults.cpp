#include "velmo/defaults/defaults.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>

#include "commvelmo.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/catalogue/defaults_ma3_table.h"
#include "velmo/catalogue/defaults_ma4_table.h"
#include "velmo/catalogue/defaults_mf3_table.h"
#include "velmo/catalogue/defaults_mf4_table.h"
#include "velmo/catalogue/defaults_types.h"
#include "velmo/catalogue/defaults_ua3_table.h"
#include "velmo/catalogue/defaults_ua4_table.h"
#include "velmo/catalogue/defaults_uf3_table.h"
#include "velmo/catalogue/defaults_uf4_table.h"
#include "velmo/image/enum_rules.h"
#include "velmo/image/offline_image.h"
#include "velmo/image/online_model.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::defaults {

namespace {

namespace st = velmo::status;
using catalogue::DefaultRow;

constexpr int32_t kTypeAuxFBType = 3;
constexpr int32_t kTypeCmdGain = 601;
constexpr int32_t kTypeCmdOffset = 602;
constexpr int32_t kTypeBiQuad = 752;
constexpr int32_t kTypeILmtMinus = 43;
constexpr int32_t kTypeILmtPlus = 44;
constexpr int32_t kTypeLogicVer = 17;

// A number too large or too small for a double, as strtod gives it: an
// infinity of its sign when its magnitude is 10 or more, else a zero.
double OutOfRangeNumber(std::string_view number) {
  std::size_t i = 0;
  const bool negative = !number.empty() && number[0] == '-';
  if (negative) ++i;
  int64_t intDigits = 0;        // integer digits from the first non-zero one
  int64_t fractionZeros = 0;    // zeros after the point before the first non-zero digit
  bool nonZeroSeen = false;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    if (number[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen && intDigits < 1000000) ++intDigits;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
      if (number[i] != '0') nonZeroSeen = true;
      if (!nonZeroSeen && fractionZeros < 1000000) ++fractionZeros;
    }
  }
  int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negativeExponent = number[i++] == '-';
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
      if (exponent < 1000000000) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  const int64_t decade = (intDigits > 0 ? intDigits - 1 : -(fractionZeros + 1)) + exponent;
  const double magnitude = decade > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// The leading decimal number of a text, as the C library's strtod reads it
// (leading white space and a plus sign allowed); 0 when there is none.
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  const char* begin = text.data() + i;
  const auto r = std::from_chars(begin, text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // "1e999" is a huge number, not a missing one: it must not read as 0.
    return OutOfRangeNumber(std::string_view(begin, static_cast<std::size_t>(r.ptr - begin)));
  }
  return r.ec == std::errc{} ? v : 0.0;
}

// The leading decimal integer of a text, as atoi reads it; 0 when there is none.
int64_t LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v < 1000000000000LL) v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

// The value of an enumeration text: 8 when the name has no enumeration, 23
// when no choice has that text.
int32_t EnumValue(std::string_view name, std::string_view text, int32_t node, int32_t* value) {
  const int32_t v = catalogue::FileTextToValue(name, text, node);
  if (v == -1) return st::kInvalidParameter;
  if (v == -2) return st::kOutOfRange;
  *value = v;
  return st::kSuccess;
}

// A numeric text converted with the data type and stored after the limit
// test; a refused value leaves the slot as it was. A dead time the node's
// register cannot hold is refused aloud (23): it is a power-stage setting,
// and keeping the old one without a word would change it unseen.
int32_t PutNumber(std::string_view name, int32_t datatype, int32_t mode, int32_t model,
                  std::string_view text, int32_t node) {
  int32_t raw = 0;
  const int32_t c = EngineeringToRaw(datatype, mode, model, LeadingNumber(text), node, &raw);
  if (c != st::kSuccess) return c;
  const int32_t stored = online::WriteSlot(name, raw, mode, node);
  return catalogue::UpperKey(name) == "DEADBAND" ? stored : st::kSuccess;
}

// The command values of the set being applied. The first of CmdGain,
// CmdOffset and CmdSrc that a set carries takes note of the node's levels and
// source as they stand before the set changes any of them.
state::NodeState::CommandSet& CommandRow(int32_t node) {
  state::NodeState::CommandSet& s = state::Nodes().commandSet;
  if (s.node == node) return s;
  s = {};
  s.node = node;
  online::ReadSlot("PWMPlus", node, &s.plusBefore);
  online::ReadSlot("PWMMinus", node, &s.minusBefore);
  online::ReadSlot("CmdSrc", node, &s.sourceBefore);
  return s;
}

// The end of a set: the two command levels from the gain, offset and source
// the set carried, each one it did not carry taken from the node as it stood
// before the set. A set that carried none of the three leaves the levels
// alone (a manufacturing set, a file of a few gains).
int32_t FinishSet(int32_t mode, int32_t model, int32_t node) {
  const state::NodeState::CommandSet s = state::Nodes().commandSet;
  state::Nodes().commandSet = {};
  if (s.node != node) return st::kSuccess;
  double gain = s.gain;
  double offset = s.offset;
  int32_t c = st::kSuccess;
  if (!s.hasGain) {
    c = CmdGainFromLevels(s.plusBefore, s.minusBefore, s.sourceBefore, mode, model, &gain);
    if (c != st::kSuccess) return c;
  }
  if (!s.hasOffset) {
    c = CmdOffsetFromLevels(s.plusBefore, s.minusBefore, s.sourceBefore, mode, model, &offset);
    if (c != st::kSuccess) return c;
  }
  const int32_t source = s.hasSource ? TruncToInt(s.source) : s.sourceBefore;
  int32_t plus = 0;
  int32_t minus = 0;
  c = PlusLevelFromGainOffset(gain, offset, source, mode, model, &plus);
  if (c != st::kSuccess) return c;
  c = MinusLevelFromGainOffset(gain, offset, source, mode, model, &minus);
  if (c != st::kSuccess) return c;
  online::WriteSlot("PWMMinus", minus, mode, node);
  online::WriteSlot("PWMPlus", plus, mode, node);
  return st::kSuccess;
}

// The current limits are a choice of four below logic version 3 and a
// scaled percentage from 3.
int32_t PutCurrentLimit(std::string_view name, int32_t mode, int32_t model, std::string_view text,
                        int32_t node) {
  const int32_t logic = state::LogicVersionOf(node);
  // The slot's limit test has to use the layout of the version written for.
  if (name == "ILmtPlus") {
    online::SetILmtPlusLayout(logic);
  } else {
    online::SetILmtMinusLayout(logic);
  }
  int32_t c = st::kSuccess;
  if (logic >= 3) {
    c = PutNumber(name, name == "ILmtMinus" ? kTypeILmtMinus : kTypeILmtPlus, mode, model, text,
                  node);
  } else {
    const std::string choice = std::to_string(LeadingInteger(text));
    int32_t value = 0;
    c = EnumValue(name, choice, node, &value);
    if (c == st::kSuccess) online::WriteSlot(name, value, mode, node);
  }
  // An offline current node keeps the layout of its own version (the drive's
  // is refreshed by every live access).
  const int32_t current = state::Nodes().currentNode;
  if (current != node && current != 0) {
    online::SetCurrentLimitLayouts(state::Nodes().At(current)->logicVersion);
  }
  return c;
}

int32_t PutAuxFBType(int32_t mode, std::string_view text, int32_t node) {
  int32_t value = 0;
  int32_t c = EnumValue("AuxFBType", text, node, &value);
  if (c != st::kSuccess) return c;
  AuxFBFlags f;
  c = AuxFBTypeToFlags(value, &f);
  if (c != st::kSuccess) return c;
  c = online::WriteSlot("AFBMitEn", f.mitEn, mode, node);
  if (c == st::kSuccess) c = online::WriteSlot("AFBHallsDis", f.hallsDis, mode, node);
  if (c == st::kSuccess) c = online::WriteSlot("AFBDivisorSrc", f.divisorSrc, mode, node);
  if (c == st::kSuccess) c = online::WriteSlot("AFBEnDatEnb", f.enDatEnb, mode, node);
  if (c == st::kSuccess) c = online::WriteSlot("AFBSrc", f.src, mode, node);
  return c;
}

// ---- the tables ----

std::span<const DefaultRow> UserTable(int32_t driveType, bool logic4) {
  if (driveType == state::kDriveAnalog) {
    return logic4 ? std::span<const DefaultRow>(catalogue::tables::kDefaultsUA4)
                  : std::span<const DefaultRow>(catalogue::tables::kDefaultsUA3);
  }
  return logic4 ? std::span<const DefaultRow>(catalogue::tables::kDefaultsUF4)
                : std::span<const DefaultRow>(catalogue::tables::kDefaultsUF3);
}

std::span<const DefaultRow> MfgTable(int32_t driveType, bool logic4) {
  if (driveType == state::kDriveAnalog) {
    return logic4 ? std::span<const DefaultRow>(catalogue::tables::kDefaultsMA4)
                  : std::span<const DefaultRow>(catalogue::tables::kDefaultsMA3);
  }
  return logic4 ? std::span<const DefaultRow>(catalogue::tables::kDefaultsMF4)
                : std::span<const DefaultRow>(catalogue::tables::kDefaultsMF3);
}

// What the loaders need to know of a node before they apply a table.
struct LoadContext {
  int32_t driveType = 0;
  bool logic4 = false;
  int32_t model = 0;
};

int32_t PrepareLoad(int32_t node, LoadContext* ctx) {
  state::NodeRecord* r = state::Nodes().At(node);
  if (r == nullptr) return st::kOutOfRange;
  ctx->driveType = node == 0 ? GetCommType() : r->driveType;
  if (ctx->driveType != state::kDriveAnalog && ctx->driveType != state::kDriveFieldbus) {
    return ctx->driveType;
  }
  if (node == 0) {
    double logic = 0;
    ctx->logic4 = online::ReadVariableOnline("LogicVer", &logic) == st::kSuccess && logic >= 4;
    int32_t model = 0;
    ctx->model = state::ReadModelOnline(&model) == st::kSuccess ? model : state::Nodes().onlineModel;
  } else {
    int32_t raw = 0;
    double logic = 0;
    ctx->logic4 = online::ReadSlot("LogicVer", node, &raw) == st::kSuccess &&
                  RawToEngineering(kTypeLogicVer, 0, r->model, raw, node, &logic) == st::kSuccess &&
                  logic >= 4;
    ctx->model = r->model;
  }
  return st::kSuccess;
}

// Applies the rows in order, then ends the set. *failedRow is the row
// number of a failing row, 0 when the end-of-set step failed.
int32_t ApplyRows(std::span<const DefaultRow> rows, int32_t model, int32_t node, int32_t* failedRow) {
  BeginSet();
  const int column = catalogue::DefaultColumnOf(model);
  for (const DefaultRow& row : rows) {
    if (row.row < 0) break;
    *failedRow = row.row;
    if (column < 0) return st::kWrongModel;
    const int32_t c =
        SetFromText(row.name, 0, model, row.texts[static_cast<std::size_t>(column)], node);
    if (c != st::kSuccess) return c;
  }
  *failedRow = 0;
  return SetFromText("END", 0, model, {}, node);
}

}  // namespace

void BeginSet() { state::Nodes().commandSet = {}; }

int32_t SetFromText(std::string_view name, int32_t controlMode, int32_t model,
                    std::string_view text, int32_t node) {
  if (state::Nodes().At(node) == nullptr) return st::kOutOfRange;
  if (name == "END") return FinishSet(controlMode, model, node);
  if (name == "ILmtMinus" || name == "ILmtPlus") {
    return PutCurrentLimit(name, controlMode, model, text, node);
  }
  const int32_t datatype = catalogue::Cat().DataTypeOf(name);
  if (datatype >= 0 && datatype <= 2) {
    int32_t value = 0;
    const int32_t c = EnumValue(name, text, node, &value);
    if (c != st::kSuccess) return c;
    if (name == "CmdSrc") {
      state::NodeState::CommandSet& s = CommandRow(node);
      s.hasSource = true;
      s.source = value;
    }
    online::WriteSlot(name, value, controlMode, node);
    return st::kSuccess;
  }
  if (datatype == kTypeAuxFBType) return PutAuxFBType(controlMode, text, node);
  if ((datatype >= 10 && datatype <= 599) || datatype == kTypeBiQuad) {
    return PutNumber(name, datatype, controlMode, model, text, node);
  }
  if (datatype == kTypeCmdGain) {
    state::NodeState::CommandSet& s = CommandRow(node);
    s.hasGain = true;
    s.gain = LeadingNumber(text);
    return st::kSuccess;
  }
  if (datatype == kTypeCmdOffset) {
    state::NodeState::CommandSet& s = CommandRow(node);
    s.hasOffset = true;
    s.offset = LeadingNumber(text);
    return st::kSuccess;
  }
  return st::kInvalidParameter;
}

int32_t LoadUserDefaults(int32_t node) {
  LoadContext ctx;
  int32_t c = PrepareLoad(node, &ctx);
  if (c != st::kSuccess) return c;
  int32_t row = 0;
  c = ApplyRows(UserTable(ctx.driveType, ctx.logic4), ctx.model, node, &row);
  return c != st::kSuccess && row > 0 ? st::WithItem(row, c) : c;
}

int32_t LoadMfgDefaults(int32_t node) {
  LoadContext ctx;
  const int32_t c = PrepareLoad(node, &ctx);
  if (c != st::kSuccess) return c;
  int32_t row = 0;
  return ApplyRows(MfgTable(ctx.driveType, ctx.logic4), ctx.model, node, &row);
}

}  // namespace velmo::defaults
