/*
 * Translates between the raw register values stored for a node and engineering values, and reports
 * limits, defaults and unit texts. Value access works on the node chosen by SelectNode, and the
 * variable's catalogue datatype picks the branch: stored as is, held in the node record, assembled
 * from several slots, or scaled by a formula. Scaling depends on the node's control mode, model
 * and logic version, so these have to be right before a value is converted. ConvertForLogic and
 * RestoreAfterLogic form a pair that re-encodes a slot for another logic version and puts it back,
 * sharing one set of kept values in the node state.
 */
#include "velmo/image/offline_image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "velmo/catalogue/catalogue.h"
#include "velmo/image/drive_reads.h"
#include "velmo/image/link_queries.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/node_state.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::state {

namespace {

using catalogue::Descriptor;
namespace st = velmo::status;

// Data types of the image.
constexpr int32_t kPlain = 0;
constexpr int32_t kEnumerated = 1;
constexpr int32_t kModel = 2;
constexpr int32_t kAuxFBType = 3;
// Gain and offset have no slot of their own; both are computed from PWMPlus, PWMMinus and CmdSrc.
constexpr int32_t kCmdGain = 601;
constexpr int32_t kCmdOffset = 602;
constexpr int32_t kExtFaults = 701;
constexpr int32_t kHsot = 751;
constexpr int32_t kHstSetType = 51;
constexpr int32_t kDeadBandType = 14;
constexpr int32_t kWideDeadBand = 6;  // the width of an offline node read from no drive
constexpr int32_t kILmtMinusType = 43;
constexpr int32_t kILmtPlusType = 44;

// Status of a failure in the node state the logic-version steps start from.
constexpr int32_t kNodeStateFailure = 80000;

// Types whose raw value goes through a scaling formula.
bool IsScaled(int32_t datatype) {
  // 601 and 602 fall outside these ranges on purpose of the branch order: they are combined from
  // several slots and have their own branches, while their neighbours 603 and 604 are scaled
  // singly.
  return (datatype >= 10 && datatype <= 599) || datatype == 603 || datatype == 604 ||
         datatype == 752;
}

bool IsCurrentLimit(std::string_view name) { return name == "ILmtPlus" || name == "ILmtMinus"; }

// The current limits hold an enumerated 0 to 3 below logic version 3 and a
// scaled percentage from version 3.
int32_t CurrentLimitType(std::string_view name, int32_t logicVersion) {
  if (logicVersion < 3) return kEnumerated;
  return name == "ILmtMinus" ? kILmtMinusType : kILmtPlusType;
}

// Truncation toward zero; values beyond the 32-bit range saturate (and then
// fail the range tests) instead of being undefined.
int32_t TruncToInt(double v) {
  // NaN fails both comparisons below and would reach the cast, so it is mapped first, to the same
  // minimum that large negative values get.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

struct Context {
  int32_t controlMode;
  int32_t model;
};

// The context in which a node's image values are converted: the node's own
// record, node 0 included.
Context ImageContext(const NodeRecord& r) { return {r.controlMode, r.model}; }

// The context in which limits are reported: the drive on the link for node 0.
Context PropsContext(int32_t node, const NodeRecord& r) {
  if (node == 0) return {Nodes().onlineControlMode, Nodes().onlineModel};
  return ImageContext(r);
}

// The control mode of a node from its image OpMode and switch S2-1, stored
// in the node's record.
int32_t DeriveImageMode(int32_t node, int32_t* mode) {
  NodeRecord* r = Nodes().At(node);
  if (r == nullptr) return st::kOutOfRange;
  int32_t opMode = 0;
  int32_t c = online::ReadSlot("OpMode", node, &opMode);
  if (c != st::kSuccess) return c;
  int32_t derived = 0;
  c = ControlModeFromOpMode(opMode, r->switchS21, ModeRule::kOffline, &derived);
  if (c != st::kSuccess) return c;
  // The record changes only after both calls have succeeded, so a failure leaves the previous
  // control mode in place.
  r->controlMode = derived;
  *mode = derived;
  return st::kSuccess;
}

struct Levels {
  int32_t minus = 0;
  int32_t plus = 0;
  int32_t cmdSrc = 0;
};

// Stops at the first slot that fails, and earlier members may already be filled by then, so the
// callers use the levels only after success.
int32_t ReadLevelsFromImage(int32_t node, Levels* l) {
  int32_t c = online::ReadSlot("PWMMinus", node, &l->minus);
  if (c == st::kSuccess) c = online::ReadSlot("PWMPlus", node, &l->plus);
  if (c == st::kSuccess) c = online::ReadSlot("CmdSrc", node, &l->cmdSrc);
  return c;
}

// Counterpart of ReadLevelsFromImage for node 0, whose limits are reported from the drive on the
// link and not from the image.
int32_t ReadLevelsFromDrive(Levels* l) {
  int32_t c = online::ReadLiveRaw("PWMMinus", &l->minus);
  if (c == st::kSuccess) c = online::ReadLiveRaw("PWMPlus", &l->plus);
  if (c == st::kSuccess) c = online::ReadLiveRaw("CmdSrc", &l->cmdSrc);
  return c;
}

// Raw limits of the control mode and the slot 0 value, 8 without an entry.
struct RawProps {
  int32_t lower = 0;
  int32_t upper = 0;
  // Becomes the reported default, converted first where the type is scaled.
  int32_t slot0 = 0;
};
int32_t ReadRawProps(std::string_view name, int32_t controlMode, RawProps* p) {
  if (!online::GetRawLimits(name, controlMode, &p->lower, &p->upper, &p->slot0)) {
    return st::kInvalidParameter;
  }
  return st::kSuccess;
}

// The minimum is what the lowest raw value converts to, not necessarily the smaller number. Where
// a scale runs backwards the caller has to swap the two afterwards.
int32_t ConvertRawProps(int32_t datatype, const Context& ctx, int32_t node, const RawProps& raw,
                        ImageProps* out) {
  int32_t c = RawToEngineering(datatype, ctx.controlMode, ctx.model, raw.lower, node, &out->minimum);
  if (c == st::kSuccess) {
    c = RawToEngineering(datatype, ctx.controlMode, ctx.model, raw.upper, node, &out->maximum);
  }
  if (c == st::kSuccess) {
    // The default is node 0's value: a DeadBand in the width of node 0's drive.
    c = RawToEngineering(datatype, ctx.controlMode, ctx.model, raw.slot0,
                         datatype == kDeadBandType ? 0 : node, &out->defaultValue);
  }
  return c;
}

// The current-limit properties of node 0, from the drive's logic version.
int32_t CurrentLimitPropsOnline(std::string_view name, ImageProps* props) {
  catalogue::Catalogue& cat = catalogue::Cat();
  // A failed LogicVer read gives 0 here, which selects the enumerated form with the range 0 to 3.
  const int32_t logic = LogicVersionOf(0);
  if (name == "ILmtPlus") {
    online::SetILmtPlusLayout(logic);
  } else {
    online::SetILmtMinusLayout(logic);
  }
  const int32_t datatype = CurrentLimitType(name, logic);
  cat.SetDatatype(name, datatype);
  const Context ctx = PropsContext(0, Nodes().nodes[0]);
  RawProps raw;
  int32_t c = ReadRawProps(name, ctx.controlMode, &raw);
  if (c != st::kSuccess) return c;
  ImageProps p;
  p.datatype = datatype;
  if (logic < 3) {
    p.minimum = 0;
    p.maximum = 3;
    // The slot 0 value may lie above the four codes; a raw 255, for example, is reported as the
    // default 3.
    p.defaultValue = std::min(raw.slot0, 3);
  } else {
    c = ConvertRawProps(datatype, ctx, 0, raw, &p);
    if (c != st::kSuccess) return c;
  }
  *props = p;
  return st::kSuccess;
}

// The percentages of the four enumerated current limits.
int32_t PercentOfCode(int32_t code) {
  // Any code outside 1 to 3 counts as 0 percent, so an unexpected stored value converts to the
  // lowest limit and not to an error.
  switch (code) {
    case 3: return 100;
    case 2: return 67;
    case 1: return 33;
    default: return 0;
  }
}

// The enumerated code nearest a scaled current-limit register value.
int32_t CodeOfRaw(std::string_view name, int32_t raw) {
  // The positive limit grows with the raw value: 78 falls in the third band and gives code 2,
  // while 115 gives code 3. A negative raw value also misses all three bands and gives 3.
  if (name == "ILmtPlus") {
    if (raw >= 0 && raw <= 38) return 0;
    if (raw >= 39 && raw <= 77) return 1;
    if (raw >= 78 && raw <= 114) return 2;
    return 3;
  }
  // The negative limit counts down from 255, so the bands run the other way: 255 gives code 0, 200
  // gives 1, 150 gives 2, and everything outside 142 to 255 gives 3.
  if (raw >= 218 && raw <= 255) return 0;
  if (raw >= 180 && raw <= 217) return 1;
  if (raw >= 142 && raw <= 179) return 2;
  return 3;
}

// There is one kept value per limit for all nodes together, not one per node. A conversion has to
// be restored before the same limit of another node is converted, or the first value is lost.
int32_t& KeptCurrentLimit(std::string_view name) {
  return name == "ILmtPlus" ? Nodes().keptILmtPlusRaw : Nodes().keptILmtMinusRaw;
}

// One slot re-encoded: converted to engineering under the node's present
// logic version, the logic version changed, and converted back.
// newWidth, when not 0, is the DeadBand width the value is encoded in afterwards.
int32_t Reencode(std::string_view name, int32_t datatype, int32_t node, const Context& ctx,
                 int32_t newVersion, int32_t newWidth = 0) {
  // The caller must have checked that the node has a record, as it is used below without a test.
  int32_t raw = 0;
  int32_t c = online::ReadSlot(name, node, &raw);
  if (c != st::kSuccess) return c;
  double value = 0;
  c = RawToEngineering(datatype, ctx.controlMode, ctx.model, raw, node, &value);
  if (c != st::kSuccess) return c;
  // The switch has to sit between the two conversions: the raw value is decoded under the old
  // version and encoded under the new one. A failure after this point leaves the new version in
  // the record.
  Nodes().At(node)->logicVersion = newVersion;
  if (newWidth != 0) Nodes().At(node)->deadBandWidth = newWidth;
  c = EngineeringToRaw(datatype, ctx.controlMode, ctx.model, value, node, &raw);
  if (c != st::kSuccess) return c;
  return online::WriteSlot(name, raw, ctx.controlMode, node);
}

bool IsLogicReencoded(std::string_view name, int32_t datatype) {
  // The current limits are excluded because their datatype itself changes at version 3, so a
  // single datatype cannot serve both directions. The DeadBand type 14 does fall in the range,
  // which is why both callers handle DeadBand of nodes other than 0 before they ask here.
  return !IsCurrentLimit(name) && datatype >= 10 && datatype <= 599;
}

}  // namespace

// For node 0 every call reads from the drive, and 0 comes back when that fails. A node without a
// record gives 0 as well, which the current limits treat as a version below 3.
int32_t LogicVersionOf(int32_t node) {
  if (node == 0) return catalogue::ReadDriveLogicVersion();
  const NodeRecord* r = Nodes().At(node);
  return r != nullptr ? r->logicVersion : 0;
}

// On every failure *value keeps what the caller had in it, since each branch computes into a local
// first.
int32_t GetImageValue(std::string_view name, double* value) {
  catalogue::Catalogue& cat = catalogue::Cat();
  const int32_t node = Nodes().currentNode;
  const NodeRecord& r = *Nodes().At(node);
  // This must come before the lookup result is used: the datatype depends on the node's logic
  // version, and one left over from another node would select the wrong conversion.
  if (IsCurrentLimit(name)) cat.SetDatatype(name, CurrentLimitType(name, LogicVersionOf(node)));
  const Descriptor* d = cat.FindVar(name);
  if (d == nullptr) return st::kInvalidParameter;
  const Context ctx = ImageContext(r);
  const int32_t datatype = d->datatype;
  int32_t c = st::kSuccess;
  if (datatype == kPlain || datatype == kEnumerated) {
    int32_t raw = 0;
    c = online::ReadSlot(name, node, &raw);
    if (c == st::kSuccess) *value = raw;
    return c;
  }
  if (datatype == kModel) {
    *value = r.model;
    return st::kSuccess;
  }
  // The type is not stored as one number but decoded from five flag slots.
  if (datatype == kAuxFBType) {
    int32_t type = 0;
    c = ReadAuxFBType(node, &type);
    if (c == st::kSuccess) *value = type;
    return c;
  }
  if (datatype == kCmdGain || datatype == kCmdOffset) {
    Levels l;
    c = ReadLevelsFromImage(node, &l);
    if (c != st::kSuccess) return c;
    double v = 0;
    c = datatype == kCmdGain
            ? CmdGainFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &v)
            : CmdOffsetFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &v);
    if (c == st::kSuccess) *value = v;
    return c;
  }
  if (IsScaled(datatype)) {
    int32_t raw = 0;
    c = online::ReadSlot(name, node, &raw);
    if (c != st::kSuccess) return c;
    double v = 0;
    c = RawToEngineering(datatype, ctx.controlMode, ctx.model, raw, node, &v);
    if (c == st::kSuccess) *value = v;
    return c;
  }
  // The types 701 and 751 end here: they have no image value to convert, although GetImageProps
  // does report a range for them.
  return st::kWrongDataType;
}

int32_t PutImageValue(std::string_view name, double value) {
  // OpMode is diverted before the lookup because a plain slot write would leave the node's control
  // mode, on which the scaling depends, at its old value.
  if (name == "OpMode") return SetImageOpMode(TruncToInt(value));
  const Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return st::kInvalidParameter;
  const int32_t node = Nodes().currentNode;
  NodeRecord& r = *Nodes().At(node);
  const Context ctx = ImageContext(r);
  const int32_t datatype = d->datatype;
  if (datatype == kPlain || datatype == kEnumerated) {
    return online::WriteSlot(name, TruncToInt(value), ctx.controlMode, node);
  }
  if (datatype == kModel) {
    // The model is kept in the node record and not in a slot, and later conversions of this node's
    // values use it at once.
    r.model = TruncToInt(value);
    return st::kSuccess;
  }
  if (datatype == kAuxFBType) {
    AuxFBFlags f;
    int32_t c = AuxFBTypeToFlags(value, &f);
    if (c != st::kSuccess) return c;
    // The five flags are written one after the other and the first refusal ends the chain, so
    // flags written before it stay changed.
    c = online::WriteSlot("AFBMitEn", f.mitEn, ctx.controlMode, node);
    if (c == st::kSuccess) c = online::WriteSlot("AFBHallsDis", f.hallsDis, ctx.controlMode, node);
    if (c == st::kSuccess) {
      c = online::WriteSlot("AFBDivisorSrc", f.divisorSrc, ctx.controlMode, node);
    }
    if (c == st::kSuccess) c = online::WriteSlot("AFBEnDatEnb", f.enDatEnb, ctx.controlMode, node);
    if (c == st::kSuccess) c = online::WriteSlot("AFBSrc", f.src, ctx.controlMode, node);
    return c;
  }
  if (datatype == kCmdGain || datatype == kCmdOffset) {
    Levels l;
    int32_t c = ReadLevelsFromImage(node, &l);
    if (c != st::kSuccess) return c;
    // Both start as the given value, and the call below overwrites the one that is not being set.
    // Setting a gain thus keeps the present offset, and the other way round.
    double gain = value;
    double offset = value;
    // The other of the two is kept as the levels give it now.
    c = datatype == kCmdGain
            ? CmdOffsetFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &offset)
            : CmdGainFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &gain);
    if (c != st::kSuccess) return c;
    int32_t plus = 0;
    int32_t minus = 0;
    // Both levels are worked out before either is written, so a gain or offset that cannot be
    // converted leaves the stored pair as it was.
    c = PlusLevelFromGainOffset(gain, offset, l.cmdSrc, ctx.controlMode, ctx.model, &plus);
    if (c != st::kSuccess) return c;
    c = MinusLevelFromGainOffset(gain, offset, l.cmdSrc, ctx.controlMode, ctx.model, &minus);
    if (c != st::kSuccess) return c;
    c = online::WriteSlot("PWMMinus", minus, ctx.controlMode, node);
    if (c != st::kSuccess) return c;
    return online::WriteSlot("PWMPlus", plus, ctx.controlMode, node);
  }
  if (IsScaled(datatype)) {
    int32_t raw = 0;
    int32_t c = EngineeringToRaw(datatype, ctx.controlMode, ctx.model, value, node, &raw);
    if (c != st::kSuccess) return c;
    return online::WriteSlot(name, raw, ctx.controlMode, node);
  }
  return st::kWrongDataType;
}

int32_t GetImageProps(std::string_view name, ImageProps* props, const char** unit) {
  catalogue::Catalogue& cat = catalogue::Cat();
  const int32_t node = Nodes().currentNode;
  const NodeRecord& r = *Nodes().At(node);
  ImageProps p;
  int32_t c = st::kSuccess;
  const Descriptor* d = cat.FindVar(name);
  if (IsCurrentLimit(name) && node != 0) {
    // Offline nodes report the encoding of their own logic version.
    const int32_t logic = r.logicVersion;
    // An offline node's range follows from its version alone: version 2 gives 0 to 3 and version 3
    // gives 0 to 100, each with the maximum as default. No raw limits are looked up.
    online::SetCurrentLimitLayouts(logic);
    p.datatype = CurrentLimitType(name, logic);
    cat.SetDatatype(name, p.datatype);
    p.minimum = 0;
    p.maximum = logic < 3 ? 3 : 100;
    p.defaultValue = p.maximum;
  } else if (d == nullptr) {
    return st::kInvalidParameter;
  } else if (IsCurrentLimit(name)) {
    c = CurrentLimitPropsOnline(name, &p);
    if (c != st::kSuccess) return c;
  } else {
    const Context ctx = PropsContext(node, r);
    // Asking for the properties of CmdSrc on node 0 can therefore write to the drive, and a
    // failure of that read or write ends the query.
    if (node == 0 && name == "CmdSrc") {
      // Source 3 is not a choice the drive should keep: it is put back to 2.
      double cmdSrc = 0;
      c = online::ReadVariableOnline("CmdSrc", &cmdSrc);
      if (c != st::kSuccess) return c;
      if (cmdSrc == 3) {
        c = online::WriteVariableOnline("CmdSrc", 2);
        if (c != st::kSuccess) return c;
      }
    }
    Levels l;
    double gain = 0;
    double offset = 0;
    const int32_t datatype = d->datatype;
    // Both are needed whichever is asked for, because the range of the gain depends on the present
    // offset and the range of the offset on the present gain.
    if (datatype == kCmdGain || datatype == kCmdOffset) {
      c = node == 0 ? ReadLevelsFromDrive(&l) : ReadLevelsFromImage(node, &l);
      if (c == st::kSuccess) {
        c = CmdGainFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &gain);
      }
      if (c == st::kSuccess) {
        c = CmdOffsetFromLevels(l.plus, l.minus, l.cmdSrc, ctx.controlMode, ctx.model, &offset);
      }
      if (c != st::kSuccess) return c;
    }
    p.datatype = datatype;
    RawProps raw;
    if (datatype == kPlain || datatype == kEnumerated || datatype == kModel) {
      c = ReadRawProps(name, ctx.controlMode, &raw);
      if (c != st::kSuccess) return c;
      p.minimum = raw.lower;
      p.maximum = raw.upper;
      p.defaultValue = raw.slot0;
    } else if (datatype == kAuxFBType) {
      p.minimum = 0;
      p.maximum = 6;
      p.defaultValue = 1;
    } else if (IsScaled(datatype)) {
      // The DeadBand limits are those of the width the node's values are in;
      // its scale runs against the raw value, so the lowest raw is the longest time.
      if (datatype == kDeadBandType) scaling::NodeDeadBandWidth(node);
      c = ReadRawProps(name, ctx.controlMode, &raw);
      if (c == st::kSuccess) c = ConvertRawProps(datatype, ctx, node, raw, &p);
      if (c != st::kSuccess) return c;
      if (datatype == kDeadBandType) std::swap(p.minimum, p.maximum);
    } else if (datatype == kCmdGain || datatype == kCmdOffset) {
      // The limits come from the two level registers, since gain and offset have no raw limits of
      // their own.
      RawProps plus;
      RawProps minus;
      c = ReadRawProps("PWMPlus", ctx.controlMode, &plus);
      if (c == st::kSuccess) c = ReadRawProps("PWMMinus", ctx.controlMode, &minus);
      if (c != st::kSuccess) return c;
      if (datatype == kCmdGain) {
        // The gain range is symmetric about zero: a largest gain of 10 is reported as -10 to 10.
        // The default is the gain that the two slot 0 levels give with the present command source.
        double largest = 0;
        c = MaxCmdGain(offset, plus.upper, l.cmdSrc, ctx.controlMode, ctx.model, &largest);
        if (c == st::kSuccess) {
          c = CmdGainFromLevels(plus.slot0, minus.slot0, l.cmdSrc, ctx.controlMode, ctx.model,
                                &p.defaultValue);
        }
        p.minimum = -largest;
        p.maximum = largest;
      } else {
        // The maximum is passed ahead of the minimum here; swapping the two arguments would turn
        // the reported range round.
        c = CmdOffsetRange(gain, plus.upper, l.cmdSrc, ctx.controlMode, ctx.model, &p.maximum,
                           &p.minimum);
        if (c == st::kSuccess) {
          c = CmdOffsetFromLevels(plus.slot0, minus.slot0, l.cmdSrc, ctx.controlMode, ctx.model,
                                  &p.defaultValue);
        }
      }
      if (c != st::kSuccess) return c;
    } else if (datatype == kExtFaults) {
      // The internal type 701 is not passed on; the caller sees an ordinary enumerated value.
      p.datatype = kEnumerated;
      p.minimum = 0;
      p.maximum = 31;
      p.defaultValue = 0;
    } else if (datatype == kHsot) {
      // The trip point read back is ranged like the setting.
      p.datatype = kHstSetType;
      c = ReadRawProps("HstSet", ctx.controlMode, &raw);
      if (c == st::kSuccess) c = ConvertRawProps(kHstSetType, ctx, node, raw, &p);
      if (c != st::kSuccess) return c;
    } else {
      return st::kWrongDataType;
    }
  }
  p.determined = true;
  *props = p;
  // The properties have been handed over by now, so when no unit text is found the caller gets
  // kUnhandledCase with *props filled and *unit unchanged.
  const char* u = catalogue::UnitFor(name, node);
  if (u == nullptr) return st::kUnhandledCase;
  *unit = u;
  return st::kSuccess;
}

int32_t SelectNode(uint32_t node) {
  // The parameter is unsigned so that one comparison covers both ends: -1 arrives as 4294967295
  // and is refused, with the current node unchanged.
  if (node >= static_cast<uint32_t>(kNodeCount)) return st::kOutOfRange;
  const auto n = static_cast<int32_t>(node);
  Nodes().currentNode = n;
  // The layouts are shared by all nodes and so have to follow each change of node. For node 0 this
  // reads LogicVer from the drive, and a failed read counts as version 0 while the selection still
  // succeeds.
  online::SetCurrentLimitLayouts(LogicVersionOf(n));
  return st::kSuccess;
}

// This is more than a query: on success it also refreshes the control mode in the current node's
// record.
int32_t GetImageMode(int32_t* mode) { return DeriveImageMode(Nodes().currentNode, mode); }

int32_t SetImageOpMode(int32_t opMode) {
  const int32_t node = Nodes().currentNode;
  NodeRecord& r = *Nodes().At(node);
  // The slot is written first, under the old control mode. If the write accepts an OpMode of 4,
  // that value stays in the image while the call returns kOutOfRange and the record keeps its
  // previous control mode.
  int32_t c = online::WriteSlot("OpMode", opMode, r.controlMode, node);
  if (c != st::kSuccess) return c;
  if (opMode > 3) return st::kOutOfRange;
  int32_t mode = 0;
  c = ControlModeFromOpMode(opMode, r.switchS21, ModeRule::kOffline, &mode);
  if (c != st::kSuccess) return c;
  r.controlMode = mode;
  return st::kSuccess;
}

int32_t SetImageSetupS21(int32_t value) {
  const int32_t node = Nodes().currentNode;
  NodeRecord& r = *Nodes().At(node);
  int32_t opMode = 0;
  int32_t c = online::ReadSlot("OpMode", node, &opMode);
  if (c != st::kSuccess) return c;
  if (value != 0 && value != 1) return st::kOutOfRange;
  // From here on the switch setting stays stored even if no control mode can be derived from it; a
  // value other than 0 or 1 never gets this far.
  r.switchS21 = value;
  if (opMode > 3) return st::kOutOfRange;
  int32_t mode = 0;
  c = ControlModeFromOpMode(opMode, r.switchS21, ModeRule::kOffline, &mode);
  if (c != st::kSuccess) return c;
  r.controlMode = mode;
  return st::kSuccess;
}

int32_t ReadAuxFBType(int32_t node, int32_t* type) {
  AuxFBFlags f;
  int32_t c = online::ReadSlot("AFBMitEn", node, &f.mitEn);
  if (c == st::kSuccess) c = online::ReadSlot("AFBHallsDis", node, &f.hallsDis);
  if (c == st::kSuccess) c = online::ReadSlot("AFBDivisorSrc", node, &f.divisorSrc);
  if (c == st::kSuccess) c = online::ReadSlot("AFBEnDatEnb", node, &f.enDatEnb);
  if (c == st::kSuccess) c = online::ReadSlot("AFBSrc", node, &f.src);
  if (c != st::kSuccess) return c;
  // Without that support the stored AFBMitEn is disregarded and 1 is used for decoding. Only the
  // local copy changes, not the slot.
  if (!online::MitutoyoSupported()) f.mitEn = 1;
  return AuxFBTypeFromFlags(f.mitEn, f.hallsDis, f.divisorSrc, f.enDatEnb, f.src, type);
}

int32_t ReadCmdSrc(int32_t node, int32_t* cmdSrc) {
  NodeRecord* r = Nodes().At(node);
  if (r == nullptr) return st::kOutOfRange;
  int32_t v = 0;
  int32_t c = online::ReadSlot("CmdSrc", node, &v);
  if (c != st::kSuccess) return c;
  // A stored 3 is refused here, and both the record and *cmdSrc keep their earlier values.
  if (v < 0 || v > 2) return st::kOutOfRange;
  r->commandSource = v;
  *cmdSrc = v;
  return st::kSuccess;
}

// Rewrites one slot for the drive's logic version. Scaled values go through engineering units,
// current limits change only when the two versions lie on different sides of 3, and other
// variables succeed untouched. Failures in finding the record or its control mode have 80000
// added, which tells them apart from failures of the conversion itself.
int32_t ConvertForLogic(std::string_view name, int32_t node, int32_t nodeVersion,
                        int32_t driveVersion) {
  NodeRecord* r = Nodes().At(node);
  if (r == nullptr) return kNodeStateFailure + st::kOutOfRange;
  int32_t mode = 0;
  int32_t c = DeriveImageMode(node, &mode);
  if (c != st::kSuccess) return kNodeStateFailure + c;
  const Context ctx{mode, r->model};
  catalogue::Catalogue& cat = catalogue::Cat();
  const Descriptor* d = cat.FindVar(name);
  if (d == nullptr) return st::kInvalidParameter;
  if (name == "DeadBand" && node != 0) {
    // Toward the drive the value takes the width of the drive's register; one
    // that register cannot hold is refused (23).
    Nodes().keptDeadBandWidth = r->deadBandWidth;
    // The node's width is saved beforehand because Reencode replaces it in the record. A refreshed
    // width of 0 would leave the node's own width in force.
    return Reencode(name, d->datatype, node, ctx, driveVersion, scaling::RefreshDeadBandWidth());
  }
  // Decoding uses the version in the record, not nodeVersion, and the record is left at
  // driveVersion. RestoreAfterLogic has to run before the next variable is converted, or that one
  // would be decoded under the wrong version.
  if (IsLogicReencoded(name, d->datatype)) return Reencode(name, d->datatype, node, ctx, driveVersion);
  if (!IsCurrentLimit(name) || node == 0) return st::kSuccess;
  int32_t raw = 0;
  if (nodeVersion < 3 && driveVersion >= 3) {
    c = online::ReadSlot(name, node, &raw);
    if (c != st::kSuccess) return c;
    // The code is kept so that RestoreAfterLogic can write back exactly what stood in the slot.
    KeptCurrentLimit(name) = raw;
    const int32_t datatype = CurrentLimitType(name, 3);
    cat.SetDatatype(name, datatype);
    online::SetCurrentLimitLayouts(3);
    // The code travels by way of its percentage: code 2 becomes 67 percent, which the version 3
    // scaling then turns into a raw value.
    c = EngineeringToRaw(datatype, ctx.controlMode, ctx.model, PercentOfCode(raw), node, &raw);
    if (c != st::kSuccess) return c;
    return online::WriteSlot(name, raw, ctx.controlMode, node);
  }
  if (nodeVersion >= 3 && driveVersion < 3) {
    c = online::ReadSlot(name, node, &raw);
    if (c != st::kSuccess) return c;
    // Keeping the raw value is essential in this direction, because four codes cannot carry it:
    // for ILmtPlus, 80 and 110 both become code 2.
    KeptCurrentLimit(name) = raw;
    online::SetCurrentLimitLayouts(2);
    return online::WriteSlot(name, CodeOfRaw(name, raw), ctx.controlMode, node);
  }
  return st::kSuccess;
}

// Undoes ConvertForLogic for the same variable and expects the same two versions, since they
// decide whether a current limit was changed at all.
int32_t RestoreAfterLogic(std::string_view name, int32_t node, int32_t nodeVersion,
                          int32_t driveVersion) {
  NodeRecord* r = Nodes().At(node);
  if (r == nullptr) return kNodeStateFailure + st::kOutOfRange;
  // The node's own encoding is put back in the node's present mode, read as
  // the conversion there read it.
  int32_t mode = 0;
  const int32_t c = DeriveImageMode(node, &mode);
  if (c != st::kSuccess) return kNodeStateFailure + c;
  const Context ctx{mode, r->model};
  const Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return st::kInvalidParameter;
  if (name == "DeadBand" && node != 0) {
    const int32_t kept = Nodes().keptDeadBandWidth;
    // Reencode takes a width of 0 as no change, which would leave the value in the drive's width.
    // A node that had no width of its own is therefore encoded in width 6.
    const int32_t c2 =
        Reencode(name, d->datatype, node, ctx, nodeVersion, kept == 0 ? kWideDeadBand : kept);
    // The saved width goes back even when the re-encoding failed, and a saved 0 returns as 0
    // although the value was encoded in width 6.
    r->deadBandWidth = kept;
    return c2;
  }
  // No raw value is kept for these types, so the slot is restored by a second conversion and not
  // by an exact copy. It also sets the record back to nodeVersion.
  if (IsLogicReencoded(name, d->datatype)) return Reencode(name, d->datatype, node, ctx, nodeVersion);
  if (!IsCurrentLimit(name) || node == 0) return st::kSuccess;
  // Only the side of version 3 counts: versions 1 and 2 match and nothing was changed, while 2 and
  // 4 differ and the kept value has to go back.
  if ((nodeVersion < 3) == (driveVersion < 3)) return st::kSuccess;
  const int32_t side = nodeVersion < 3 ? 2 : 3;
  if (name == "ILmtPlus") {
    online::SetILmtPlusLayout(side);
  } else {
    online::SetILmtMinusLayout(side);
  }
  // This relies on ConvertForLogic having run for the same limit and node just before; otherwise
  // the kept value belongs to an earlier conversion.
  return online::WriteSlot(name, KeptCurrentLimit(name), ctx.controlMode, node);
}

}  // namespace velmo::state
