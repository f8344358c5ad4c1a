/*
 * Decides whether a named variable is usable under a node's configuration, and separately whether
 * it is a live value. A query checks the node number, gets link type and operating mode, finds the
 * name's row in the rule table and passes it to a switch that may read further values. Those reads
 * go through one adapter, which hides whether they come from the connected drive or an offline
 * image. The flag starts as enabled, so a rule that returns success without writing it means
 * enabled. Results are not cached here; each query reads afresh.
 */
#include "velmo/image/applicability.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commvelmo.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/image/applicability_table.h"
#include "velmo/image/dynamic_names_table.h"
#include "velmo/image/offline_image.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::image {

namespace {

namespace st = velmo::status;

constexpr int32_t kSerial = 1;    // link type, or the analog edition offline
constexpr int32_t kFieldbus = 2;  // link type, or the fieldbus edition offline

// OpMode values.
constexpr int32_t kTorque = 0;
constexpr int32_t kVelocity = 1;
// Switch S2-1 picks the behaviour in this mode: the rules below treat 0 like velocity mode and any
// other value like torque mode.
constexpr int32_t kBySwitch = 2;
constexpr int32_t kPosition = 3;

constexpr int32_t kTqkFeedback = 15;  // FbType
constexpr int32_t kEnDat21 = 4;       // AuxFBType
constexpr int32_t kMitutoyo = 6;      // AuxFBType

// Drops the fraction, so 2.9 gives 2. NaN gives -1, which matches no OpMode value, and the clamp
// comes before the cast because casting an out-of-range double to an integer is undefined.
int32_t TruncToInt(double v) {
  if (std::isnan(v)) return -1;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Both ends are included: datatypes 10 and 599 go through the engineering conversion, 9 and 600
// are taken as raw numbers.
bool IsScaled(int32_t datatype) { return datatype >= 10 && datatype <= 599; }

// What the rules read about a node. Nothing is read ahead: each value is
// fetched when a rule asks for it, from the drive for node 0 and from the
// node's image and record for nodes 1 to 6.
class NodeInputs {
 public:
  explicit NodeInputs(int32_t node) : node_(node) {}

  int32_t Node() const { return node_; }

  // Serial link or analog edition 1, fieldbus 2.
  int32_t LinkType() const {
    if (node_ == 0) return GetCommType();
    return state::Nodes().At(node_)->driveType;
  }

  int32_t OpMode(int32_t* mode) const {
    if (node_ == 0) {
      double v = 0;
      const int32_t c = online::ReadVariableOnline("OpMode", &v);
      // The mode is written only on success, so the caller must test the status before using it.
      if (c == st::kSuccess) *mode = TruncToInt(v);
      return c;
    }
    return online::ReadSlot("OpMode", node_, mode);
  }

  int32_t SwitchS21(double* value) const {
    if (node_ == 0) return online::ReadVariableOnline("SetupS2-1", value);
    *value = state::Nodes().At(node_)->switchS21;
    return st::kSuccess;
  }

  // A configuration variable's value: the engineering value from the drive,
  // or the node's image (the slot, through its conversion where it has one;
  // the auxiliary feedback type composed from its five flag slots).
  int32_t Value(std::string_view name, double* value) const {
    if (node_ == 0) return online::ReadVariableOnline(name, value);
    // Must come before the slot read, because this value is put together from several slots.
    if (name == "AuxFBType") return ImageAuxFBType(value);
    int32_t raw = 0;
    int32_t c = online::ReadSlot(name, node_, &raw);
    if (c != st::kSuccess) return c;
    // A name missing from the catalogue is no error here: its slot value is returned unconverted,
    // as for an unscaled datatype.
    const catalogue::Descriptor* d = catalogue::Cat().FindVar(name);
    if (d != nullptr && IsScaled(d->datatype)) {
      const state::NodeRecord& r = *state::Nodes().At(node_);
      return RawToEngineering(d->datatype, r.controlMode, r.model, raw, node_, value);
    }
    *value = raw;
    return st::kSuccess;
  }

 private:
  int32_t ImageAuxFBType(double* value) const {
    int32_t type = 0;
    const int32_t c = state::ReadAuxFBType(node_, &type);
    if (c == st::kSuccess) *value = type;
    return c;
  }

  int32_t node_;
};

// Returns a pointer into the constant table, valid for the whole run, or null when no row holds
// the name.
const EnableRow* FindRule(std::string_view name) {
  for (const EnableRow& row : kEnableRules) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

int32_t Flag(bool enabled) { return enabled ? kEnabled : kDisabled; }

// Firmware versions that have no TQK support, by the text without its last
// two characters.
bool FirmwareWithoutTqk(const std::string& version) {
  // The text must have at least two characters, or the subtraction wraps around; DecideTqk checks
  // this first. For example, "103.04" leaves "103.", which is in the list, while "105.04" leaves
  // "105.", which is not.
  const std::string stem = version.substr(0, version.size() - 2);
  return stem == "100." || stem == "102." || stem == "103." || stem == "104." || stem == "106.";
}

// The TQK selection and the TQK values.
int32_t DecideTqk(std::string_view name, const NodeInputs& in, int32_t link, int32_t* flag) {
  double v = 0;
  int32_t c = st::kSuccess;
  if (name == "SelTQKParam") {
    double logic = 0;
    // A failed LogicVer read is not reported; it counts as logic below 4 and sends the decision to
    // the firmware text.
    const bool newLogic = in.Value("LogicVer", &logic) == st::kSuccess && logic >= 4;
    if (!newLogic) {
      // This text is held once for all nodes, not per node. With two characters or fewer there is
      // no stem to compare, so the query fails.
      const std::string& version = state::Nodes().firmwareVersionText;
      if (version.size() <= 2) return st::kWrongDataToFpga;
      if (FirmwareWithoutTqk(version)) {
        *flag = kDisabled;
        return st::kSuccess;
      }
    } else {
      // From logic version 4 on, the feedback type decides in place of the firmware text.
      if ((c = in.Value("FbType", &v)) != st::kSuccess) return c;
      if (v != kTqkFeedback) {
        *flag = kDisabled;
        return st::kSuccess;
      }
    }
  }
  if (link == kFieldbus) {
    if ((c = in.Value("FBSrc", &v)) != st::kSuccess) return c;
    if (v == 1) {
      *flag = kDisabled;
      return st::kSuccess;
    }
  }
  // CommMode 1 enables and any other nonzero value disables. For 0, node 0 asks switch S2-2, while
  // nodes 1 to 6 keep the enabled flag set by ParamEnabled.
  if ((c = in.Value("CommMode", &v)) != st::kSuccess) return c;
  if (v == 1) {
    *flag = kEnabled;
  } else if (v != 0) {
    *flag = kDisabled;
  } else if (in.Node() == 0) {
    // Commutation set by switch S2-2.
    if ((c = in.Value("SetupS2-2", &v)) != st::kSuccess) return c;
    *flag = Flag(v != 0);
  }
  return st::kSuccess;
}

// Expects the flag to be enabled on entry, since several cases write it only to disable. Values
// are read just where a branch needs them, so a failing read affects only the configurations that
// depend on it.
int32_t Decide(const EnableRow& row, const NodeInputs& in, int32_t link, int32_t mode,
               int32_t* flag) {
  double v = 0;
  double w = 0;
  int32_t c = st::kSuccess;
  const bool serial = link == kSerial;
  const bool fieldbus = link == kFieldbus;
  const bool torque = mode == kTorque;
  // Lists the known non-position modes, so its negation also holds for a mode outside 0 to 3: on a
  // serial link, mode 7 enables the gearing and position rules just as mode 3 does.
  const bool notPosition = mode == kTorque || mode == kVelocity || mode == kBySwitch;
  switch (row.rule) {
    case EnableRule::kAntiResonance:
      if (serial) {
        if (mode == kBySwitch) {
          if ((c = in.SwitchS21(&v)) != st::kSuccess) return c;
          *flag = Flag(v == 0);
        } else {
          *flag = Flag(mode == kVelocity || mode == kPosition);
        }
      } else if (fieldbus) {
        *flag = Flag(mode == kVelocity || mode == kBySwitch);
      } else {
        // Neither link: the flag stays enabled and the answer is 0.
        return st::kNoResponse;
      }
      return st::kSuccess;
    case EnableRule::kCmdInNullEnb:
      *flag = Flag(!fieldbus);
      return st::kSuccess;
    case EnableRule::kCommand:
      *flag = kDisabled;
      if (serial) {
        if ((c = in.Value("CmdSrc", &v)) != st::kSuccess) return c;
        *flag = Flag(v == 2);  // command variable
      }
      return st::kSuccess;
    case EnableRule::kCommMode:
      if (fieldbus) {
        if ((c = in.Value("FBSrc", &v)) != st::kSuccess) return c;
        *flag = Flag(v != 1);
      }
      return st::kSuccess;
    case EnableRule::kTqkMotorParam:
      if (serial || fieldbus) {
        if (fieldbus) {
          if ((c = in.Value("FBSrc", &v)) != st::kSuccess) return c;
          // Returns with the flag still enabled and without reading SelTQKParam, so that selection
          // matters on fieldbus only when FBSrc is 0.
          if (v != 0) return st::kSuccess;  // option card feedback
        }
        if ((c = in.Value("SelTQKParam", &w)) != st::kSuccess) return c;
        *flag = Flag(w != 1);
      } else {
        *flag = kDisabled;
      }
      return st::kSuccess;
    case EnableRule::kEncoderOut:
      // Any other link or mode leaves the encoder outputs enabled without reading PosCmdSrc.
      if (serial && mode == kPosition) {
        if ((c = in.Value("PosCmdSrc", &v)) != st::kSuccess) return c;
        *flag = Flag(v != 0);  // the A-quad-B command input uses the encoder outputs
      }
      return st::kSuccess;
    case EnableRule::kGearing:
      *flag = serial ? Flag(!notPosition) : fieldbus ? kNotApplicable : kDisabled;
      return st::kSuccess;
    case EnableRule::kPositionGains:
    case EnableRule::kPositionCommand:
      *flag = serial ? Flag(!notPosition) : kDisabled;
      return st::kSuccess;
    case EnableRule::kKVI:
      // Torque mode disables this gain on every link. The switch is consulted on serial only; a
      // fieldbus node in mode 2 stays enabled.
      if (torque) {
        *flag = kDisabled;
      } else if (serial && mode == kBySwitch) {
        if ((c = in.SwitchS21(&v)) != st::kSuccess) return c;
        *flag = Flag(v == 0);
      }
      return st::kSuccess;
    case EnableRule::kKVP:
      if (serial) {
        if (torque) {
          *flag = kDisabled;
        } else if (mode == kVelocity || mode == kPosition) {
          // Only the value 1 disables here, whereas the by-switch branch below disables on any
          // nonzero value: a selection of 2 gives enabled in velocity mode and disabled in mode 2.
          if ((c = in.Value("SelTQKParam", &w)) != st::kSuccess) return c;
          *flag = Flag(w != 1);
        } else if (mode == kBySwitch) {
          if ((c = in.Value("SelTQKParam", &w)) != st::kSuccess) return c;
          if (w != 0) {
            *flag = kDisabled;
          } else {
            // Reached only with SelTQKParam at 0, so both conditions must hold: no TQK selection
            // and S2-1 at 0.
            if ((c = in.SwitchS21(&v)) != st::kSuccess) return c;
            *flag = Flag(v == 0);
          }
        }
      } else if (fieldbus) {
        if (torque) {
          *flag = kDisabled;
        } else {
          if ((c = in.Value("FBSrc", &v)) != st::kSuccess) return c;
          // With any other FBSrc the gain stays enabled, whatever SelTQKParam holds.
          if (v == 0) {
            if ((c = in.Value("SelTQKParam", &w)) != st::kSuccess) return c;
            *flag = Flag(w != 1);
          }
        }
      } else {
        *flag = kDisabled;
      }
      return st::kSuccess;
    case EnableRule::kTqk:
      return DecideTqk(row.name, in, link, flag);
    case EnableRule::kEnDat:
    case EnableRule::kAuxFBDivisor:
    case EnableRule::kEnDatPPR:
      // Serial is answered before AuxFBType is read, so a failure of that read cannot affect it.
      if (serial) {
        *flag = row.rule == EnableRule::kEnDatPPR ? kDisabled : kNotApplicable;
        return st::kSuccess;
      }
      if ((c = in.Value("AuxFBType", &v)) != st::kSuccess) return c;
      // One read serves three rules. Type 4 enables the EnDat values and EnDatPPR but disables the
      // divisor; type 6 enables the EnDat values and the divisor but disables EnDatPPR; type 0
      // enables the divisor alone.
      if (row.rule == EnableRule::kEnDat) *flag = Flag(v == kEnDat21 || v == kMitutoyo);
      if (row.rule == EnableRule::kAuxFBDivisor) *flag = Flag(v != kEnDat21);
      if (row.rule == EnableRule::kEnDatPPR) *flag = Flag(v == kEnDat21);
      return st::kSuccess;
    case EnableRule::kProgramming:
      *flag = kNotApplicable;
      return st::kSuccess;
    case EnableRule::kAuxFeedback:
      *flag = serial ? kNotApplicable : fieldbus ? kEnabled : kDisabled;
      return st::kSuccess;
    case EnableRule::kNeverEnabled:
      *flag = kDisabled;
      return st::kSuccess;
  }
  return st::kSuccess;
}

}  // namespace

int32_t ParamEnabled(std::string_view name, int32_t node, int32_t* flag) {
  // Must precede the record lookups, which index by node.
  if (node < 0 || node >= state::kNodeCount) return st::kOutOfRange;
  const NodeInputs in(node);
  const int32_t link = in.LinkType();
  int32_t mode = 0;
  // The mode is read before the name is looked up, so a failing read fails the query even for a
  // name that has no rule.
  const int32_t c = in.OpMode(&mode);
  if (c != st::kSuccess) return c;
  *flag = kEnabled;
  const EnableRow* row = FindRule(name);
  if (row == nullptr) return st::kSuccess;
  return Decide(*row, in, link, mode, flag);
}

int32_t ParamStaticOrDynamic(std::string_view name, int32_t* type) {
  // The link type comes from the current connection; no node is involved, so offline driveType
  // values have no effect here.
  const int32_t link = GetCommType();
  auto listed = [name](const auto& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The fieldbus list adds to the general one: a name found only there is dynamic on fieldbus and
  // static on serial. A fieldbus name missing from it still goes through the general list below.
  if (link == kFieldbus && listed(kFieldbusDynamicNames)) {
    *type = kDynamic;
    return st::kSuccess;
  }
  // Tested before the general list, so an unknown link type is refused even for a name that list
  // holds.
  if (link != kSerial && link != kFieldbus) return st::kBadLinkType;
  *type = listed(kDynamicNames) ? kDynamic : kStatic;
  return st::kSuccess;
}

}  // namespace velmo::image
