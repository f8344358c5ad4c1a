// Model defaults: the eight default tables applied to offline nodes, the
// set-from-text conversions with their special names, and the loaders'
// table choice, failures and the drive on the link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velmo.h"
#include "velmo/defaults/defaults.h"
#include "velmo/image/enum_rules.h"
#include "velmo/image_drive_fixture.h"
#include "velmo/library.h"
#include "velmo/online/pty_drive_fixture.h"
#include "velmo/online/register_map.h"
#include "velmo/state/scaling.h"

namespace {

using velmo::Lib;
using velmo::defaults::LoadMfgDefaults;
using velmo::defaults::LoadUserDefaults;
using velmo::defaults::SetFromText;

constexpr int32_t kModels[8] = {31, 30, 15, 14, 29, 27, 26, 28};  // RM-30 ... RM-60

int32_t& Slot(const char* name, int32_t node) {
  velmo::online::RegEntry* e = velmo::online::FindRegEntry(name);
  EXPECT_NE(e, nullptr) << name;
  static int32_t none = 0;
  return e != nullptr ? e->slots[static_cast<std::size_t>(node)] : none;
}

class DefaultsTest : public velmo::testing::ImageDriveTest {
 protected:
  // An offline node of a drive type, model and logic version (the record's
  // and the image's LogicVer).
  static void Prepare(int32_t node, int32_t driveType, int32_t model, int32_t logic) {
    velmo::state::NodeRecord& r = *Lib().nodes.At(node);
    r.driveType = driveType;
    r.model = model;
    r.logicVersion = logic;
    r.controlMode = 0;
    Slot("LogicVer", node) = logic;
  }
  static double Value(const char* name, int32_t node) {
    EXPECT_EQ(SetNode_Velmo(static_cast<uint32_t>(node)), 1);
    double v = -12345;
    EXPECT_EQ(GetVariable_Velmo(name, &v), 1) << name;
    return v;
  }
  static std::string TextOf(const char* name, int32_t node) {
    std::optional<std::string> t = velmo::catalogue::ValueToFileText(name, Slot(name, node), node);
    return t ? *t : "<none>";
  }
};

// ---- the tables, model by model ----

// What a default becomes in the image: an enumeration's file text or a
// number read back as an engineering value (within the register's step).
struct Expect {
  const char* name;
  const char* text;                  // enumerated: the file text; else null
  std::vector<double> perModel;      // numeric: one value, or eight by kModels
};

// The user values every user table shares (the analog and fieldbus ones differ in Kvi).
const std::vector<Expect> kUserCommon = {
    {"ARF0", nullptr, {194.3}},
    {"ARF1", nullptr, {971.6}},
    {"BatFDis", "Disable", {}},
    {"CmdF0", nullptr, {1457.4}},
    {"CmdGain", nullptr, {0.9, 0.45, 1.8, 0.9, 3, 4.8, 9.6, 1.8}},
    {"CmdInNullEnb", "Disable", {}},
    {"CmdOffset", nullptr, {0}},
    {"Command", nullptr, {0}},
    {"CommMode", "SetupS2-2", {}},
    {"CommOff", nullptr, {0}},
    {"DInp1Pol", "Normal", {}},
    {"DInp2Pol", "Normal", {}},
    {"DInp3Pol", "Normal", {}},
    {"DInp4Pol", "Normal", {}},
    {"DM1Map", "VelFB_2288_RPM/V", {}},
    {"DPoles", "6", {}},
    {"EncOut", "500", {}},
    {"EncOutPPR", nullptr, {32768}},
    {"EncOutZOffset", nullptr, {0}},
    {"EnInhibitCCW", "On", {}},
    {"EnInhibitCW", "On", {}},
    {"FltDiag", "Off", {}},
    {"FltRstMode", "Level", {}},
    {"HSInp1Pol", "Normal", {}},
    {"I2TF0", nullptr, {0.000324}},
    {"I2TTrip", nullptr, {3.01, 1.5, 6, 3, 12.02, 24.08, 48.16, 6.02}},
    {"ILmtMinus", nullptr, {100}},
    {"ILmtPlus", nullptr, {100}},
    {"ITMode", "IT_trip_faults_drive", {}},
    {"KIP", nullptr, {48.416, 96.832, 6.052, 12.104, 14.525, 9.08, 4.54, 24.2079}},
    {"KPP", nullptr, {6.07, 6.07, 6.07, 6.07, 6.07, 6.072, 6.072, 6.072}},
    {"KVFF", nullptr, {0}},
    {"KVP", nullptr, {0.0318, 0.0159, 0.0636, 0.0318, 0.106, 0.17, 0.339, 0.0636}},
    {"OpMode", "SetupS2-1", {}},
    {"PosCmdSrc", "Step-Dir", {}},
    {"PosErrorMax", nullptr, {128}},
    {"SelTQKParam", "TQK", {}},
    {"TQKSpan", "Span", {}},
};
const std::vector<Expect> kUserAnalog = {
    {"AuxFBType", nullptr, {0}},
    {"CmdSrc", "Analog_Input", {}},
    {"GearIn", nullptr, {5000}},
    {"GearOut", nullptr, {256}},
    {"KVI", nullptr, {4.909, 4.909, 4.909, 4.909, 4.909, 4.94, 4.94, 4.94}},
};
const std::vector<Expect> kUserFieldbus = {
    {"AuxFBType", nullptr, {0}},
    {"CmdSrc", "Command_Variable", {}},
    {"AuxFBDivisor", nullptr, {16777216}},
    {"FBSrc", "Base_Unit_Feedback", {}},
    {"KVI", nullptr, {4.909}},
};
const std::vector<Expect> kUser4 = {
    {"FbType", "TQK", {}},
    {"FilterType", "ARfx", {}},
};
const std::vector<Expect> kMfgCommon = {
    {"EMUFunc", "DirAOutDirBOut", {}},
    {"HstSet", nullptr, {80, 80, 76, 76, 75.6, 94.8, 94.8, 78.5}},
    {"IdCmd", nullptr, {0}},
    {"ITF0", nullptr, {0.0474}},
    {"MTempLimit", nullptr, {2270}},
    {"MTempLimitPol", "Plus", {}},
    {"TQKDiag", "Normal", {}},
    {"VBusOV", nullptr, {407, 407, 91, 91, 407, 407, 407, 407}},
    {"VBusRG", nullptr, {396.6, 396.6, 91, 91, 396.6, 396.6, 396.6, 396.6}},
    {"VBusUV", nullptr, {-7.4, -7.4, 17.1, 17.1, 150, 150, 150, -7.4}},
};
// An offline node read from no drive holds the 6-bit DeadBand (up to 6.3), so
// the 3.5 of RM-120 and RM-60 is what it holds.
const std::vector<Expect> kMfg3 = {
    {"DeadBand", nullptr, {2.2, 2.2, 1, 1, 3.5, 2.5, 2.5, 3.5}},
    {"PWMFreq", nullptr, {10.42, 10.42, 15.63, 15.63, 8.22, 8.22, 8.22, 8.22}},
};
const std::vector<Expect> kMfg4 = {
    {"DeadBand", nullptr, {1.5, 1.5, 1, 1, 2.2, 2.5, 2.5, 1.5}},
    {"PWMFreq", nullptr, {10.42, 10.42, 15.63, 15.63, 10.42, 8.22, 8.22, 10.42}},
};
const std::vector<Expect> kMfgAnalog = {
    {"FBSrc", "Base_Unit_Feedback", {}},
};

struct TableCase {
  const char* label;
  bool user;
  int32_t driveType;
  int32_t logic;
  std::vector<const std::vector<Expect>*> expected;
  std::vector<const char*> absent;  // variables of other tables this one leaves alone
};

const TableCase kTables[] = {
    {"UA3", true, 1, 3, {&kUserCommon, &kUserAnalog}, {"AuxFBDivisor", "FBSrc", "FbType", "FilterType"}},
    {"UF3", true, 2, 3, {&kUserCommon, &kUserFieldbus}, {"GearIn", "GearOut", "FbType", "FilterType"}},
    {"UA4", true, 1, 4, {&kUserCommon, &kUserAnalog, &kUser4}, {"AuxFBDivisor", "FBSrc"}},
    {"UF4", true, 2, 4, {&kUserCommon, &kUserFieldbus, &kUser4}, {"GearIn", "GearOut"}},
    {"MA3", false, 1, 3, {&kMfgCommon, &kMfg3, &kMfgAnalog}, {"KVP", "OpMode"}},
    {"MF3", false, 2, 3, {&kMfgCommon, &kMfg3}, {"FBSrc", "KVP"}},
    {"MA4", false, 1, 4, {&kMfgCommon, &kMfg4, &kMfgAnalog}, {"KVP", "OpMode"}},
    {"MF4", false, 2, 4, {&kMfgCommon, &kMfg4}, {"FBSrc", "KVP"}},
};

bool Near(double got, double want) {
  return std::fabs(got - want) <= 0.02 * std::fabs(want) + 1e-6;
}

TEST_F(DefaultsTest, EveryTableAndModelGivesItsDefaults) {
  constexpr int32_t kNode = 3;
  constexpr int32_t kSentinel = 0x5A5A;
  for (const TableCase& t : kTables) {
    for (std::size_t m = 0; m < 8; ++m) {
      SCOPED_TRACE(std::string(t.label) + " model " + std::to_string(kModels[m]));
      velmo::ResetLibrary();
      Prepare(kNode, t.driveType, kModels[m], t.logic);
      for (const char* name : t.absent) Slot(name, kNode) = kSentinel;
      ASSERT_EQ(t.user ? LoadUserDefaults(kNode) : LoadMfgDefaults(kNode), 1);
      for (const std::vector<Expect>* list : t.expected) {
        for (const Expect& e : *list) {
          if (e.text != nullptr) {
            EXPECT_EQ(TextOf(e.name, kNode), e.text) << e.name;
          } else {
            const double want = e.perModel.size() == 1 ? e.perModel[0] : e.perModel[m];
            const double got = Value(e.name, kNode);
            EXPECT_TRUE(Near(got, want)) << e.name << ": " << got << " for " << want;
          }
        }
      }
      for (const char* name : t.absent) EXPECT_EQ(Slot(name, kNode), kSentinel) << name;
    }
  }
}

// ---- the loaders ----

TEST_F(DefaultsTest, TableChoiceFollowsTheImageLogicVersionNotTheRecord) {
  // Node 2, RM-60, analog, image LogicVer 0: the table below version 4.
  Prepare(2, 1, 28, 3);
  Slot("LogicVer", 2) = 0;
  Slot("FbType", 2) = 7;
  ASSERT_EQ(LoadUserDefaults(2), 1);
  EXPECT_EQ(Slot("FbType", 2), 7);
  EXPECT_TRUE(Near(Value("KVP", 2), 0.0636));
  EXPECT_TRUE(Near(Value("CmdGain", 2), 1.8));
  // From image LogicVer 4 the same node takes the version 4 table.
  Slot("LogicVer", 2) = 4;
  ASSERT_EQ(LoadUserDefaults(2), 1);
  EXPECT_EQ(TextOf("FbType", 2), "TQK");
}

TEST_F(DefaultsTest, LoaderFailures) {
  struct Case {
    const char* what;
    int32_t driveType, model;
    int32_t user, mfg;
  };
  const Case cases[] = {
      {"a model outside the eight", 1, 20, 109, 9},
      {"no model", 2, 0, 109, 9},
      {"a drive type of neither edition", 3, 28, 3, 3},
      {"drive type 0", 0, 28, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(2, c.driveType, c.model, 3);
    Slot("KVP", 2) = 77;
    EXPECT_EQ(LoadUserDefaults(2), c.user);
    EXPECT_EQ(LoadMfgDefaults(2), c.mfg);
    EXPECT_EQ(Slot("KVP", 2), 77);
  }
  EXPECT_EQ(LoadUserDefaults(7), 23);
}

TEST_F(DefaultsTest, SetParamsArrayAppliesBothSetsToTheCurrentNodeAndAlwaysSucceeds) {
  Prepare(4, 2, 29, 4);
  ASSERT_EQ(SetNode_Velmo(4), 1);
  ASSERT_EQ(SetParamsArray_Velmo(), 1);
  EXPECT_TRUE(Near(Value("KVP", 4), 0.106));
  EXPECT_TRUE(Near(Value("DeadBand", 4), 2.2));
  EXPECT_EQ(TextOf("FilterType", 4), "ARfx");
  EXPECT_EQ(Slot("KVP", 3), Slot("KVP", 0));  // other nodes untouched

  Prepare(4, 1, 20, 3);
  Slot("KVP", 4) = 5;
  EXPECT_EQ(SetParamsArray_Velmo(), 1);
  EXPECT_EQ(Slot("KVP", 4), 5);
}

// ---- set-from-text ----

TEST_F(DefaultsTest, SetFromTextCases) {
  struct Case {
    const char* name;
    const char* text;
    int32_t logic;
    int32_t status;
    const char* slot;     // the slot looked at, or null
    int32_t raw;          // its raw value afterwards; kUnchanged keeps the sentinel
  };
  constexpr int32_t kUnchanged = -999;
  constexpr int32_t kChanged = -998;  // anything but kUnchanged
  const std::string kDigits400 = "1" + std::string(400, '0');
  const Case cases[] = {
      {"OpMode", "Position", 3, 1, "OpMode", 3},
      {"CmdSrc", "PWM_Input", 3, 1, "CmdSrc", 1},
      {"ILmtPlus", "100", 2, 1, "ILmtPlus", 3},        // a choice below version 3
      {"ILmtPlus", "67.9", 2, 1, "ILmtPlus", 2},       // its leading integer
      {"ILmtMinus", "33", 2, 1, "ILmtMinus", 1},
      {"ILmtPlus", "50", 2, 23, "ILmtPlus", kUnchanged},  // no such choice
      {"CmdGain", "1.8", 3, 1, "PWMPlus", kUnchanged},  // only noted for the end of the set
      {"KVP", "1e12", 3, 1, "KVP", kUnchanged},         // refused by the limit test, still 1
      {"NoSuchVariable", "1", 3, 8, nullptr, 0},
      {"ExtFaults", "1", 3, 8, nullptr, 0},  // types without a text form
      {"HSOT", "1", 3, 8, nullptr, 0},
      {"AuxFBMitAlrm", "1", 3, 99, nullptr, 0},  // numeric, but no conversion for its type
      {"opmode", "Velocity", 3, 8, "OpMode", kUnchanged},       // choices want the exact name
      {"OpMode", "Sideways", 3, 23, "OpMode", kUnchanged},
      {"AuxFBType", "Sideways", 3, 23, "AFBSrc", kUnchanged},
      {"kvp", "0.0318 V/A", 3, 1, "KVP", kChanged},  // numbers: any case, the leading number
      {"PosErrorMax", "abc", 3, 1, "PosErrorMax", kChanged},  // no number reads as 0
      // Numbers beyond a double are infinities, refused like any value out of range.
      {"PosErrorMax", "1e999", 3, 1, "PosErrorMax", kUnchanged},
      {"GearIn", "-25e99999999999", 3, 1, "GearIn", kUnchanged},
      {"EncOutPPR", kDigits400.c_str(), 3, 1, "EncOutPPR", kUnchanged},
      {"PosErrorMax", "0.000001e-999", 3, 1, "PosErrorMax", kChanged},  // a tiny one is 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text);
    velmo::ResetLibrary();
    Prepare(1, 1, 28, c.logic);
    velmo::online::SetCurrentLimitLayouts(c.logic);
    if (c.slot != nullptr) Slot(c.slot, 1) = kUnchanged;
    EXPECT_EQ(SetFromText(c.name, 0, 28, c.text, 1), c.status);
    if (c.slot != nullptr && c.raw == kChanged) {
      EXPECT_NE(Slot(c.slot, 1), kUnchanged);
    } else if (c.slot != nullptr) {
      EXPECT_EQ(Slot(c.slot, 1), c.raw);
    }
  }
}

// The end of a set makes the two command levels from what the set carried of
// CmdGain, CmdOffset and CmdSrc and takes the rest from the node as it stood
// before the set; a set that carried none of them leaves the levels alone.
// Each case follows a velocity-mode set that carried a gain, as a file read
// before the defaults would: nothing of that set may reach this one.
TEST_F(DefaultsTest, EndOfASetTakesWhatItDidNotCarryFromTheNode) {
  struct Row {
    const char* name;
    const char* text;
  };
  constexpr double kKept = -1e9;  // as the node had it before the set
  const struct {
    const char* label;
    std::vector<Row> rows;
    double gain;
    double offset;
    int32_t source;
  } cases[] = {
      {"none of the three", {{"KVP", "0.05"}, {"DeadBand", "1"}}, kKept, kKept, 0},
      {"the gain", {{"CmdGain", "1.8"}}, 1.8, kKept, 0},
      {"the offset", {{"CmdOffset", "0.5"}}, kKept, 0.5, 0},
      {"the source", {{"CmdSrc", "PWM_Input"}}, kKept, kKept, 1},
      {"all three", {{"CmdSrc", "PWM_Input"}, {"CmdGain", "0.4"}, {"CmdOffset", "-0.25"}}, 0.4,
       -0.25, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    velmo::ResetLibrary();
    Prepare(1, 1, 28, 3);
    ASSERT_EQ(SetFromText("CmdGain", 1, 28, "1.08", 1), 1);
    ASSERT_EQ(SetFromText("END", 1, 28, "", 1), 1);
    Slot("PWMPlus", 1) = 1500;
    Slot("PWMMinus", 1) = -1000;
    Slot("CmdSrc", 1) = 0;
    const double gainBefore = Value("CmdGain", 1);
    const double offsetBefore = Value("CmdOffset", 1);
    for (const Row& row : c.rows) ASSERT_EQ(SetFromText(row.name, 0, 28, row.text, 1), 1) << row.name;
    ASSERT_EQ(SetFromText("END", 0, 28, "", 1), 1);
    EXPECT_EQ(Slot("CmdSrc", 1), c.source);
    if (c.gain == kKept && c.offset == kKept && c.source == 0) {
      EXPECT_EQ(Slot("PWMPlus", 1), 1500);
      EXPECT_EQ(Slot("PWMMinus", 1), -1000);
    }
    const double gain = c.gain == kKept ? gainBefore : c.gain;
    const double offset = c.offset == kKept ? offsetBefore : c.offset;
    EXPECT_TRUE(Near(Value("CmdGain", 1), gain)) << Value("CmdGain", 1) << " for " << gain;
    EXPECT_NEAR(Value("CmdOffset", 1), offset, 0.01);
  }
  // "end" in another case is no end.
  EXPECT_EQ(SetFromText("end", 0, 28, "", 1), 8);
}

TEST_F(DefaultsTest, CurrentLimitsFromVersion3AreScaledPercentages) {
  Prepare(1, 1, 28, 3);
  velmo::online::SetCurrentLimitLayouts(2);  // whatever the layout stood at before
  ASSERT_EQ(SetFromText("ILmtPlus", 0, 28, "50", 1), 1);
  ASSERT_EQ(SetFromText("ILmtMinus", 0, 28, "75", 1), 1);
  EXPECT_TRUE(Near(Value("ILmtPlus", 1), 50)) << Value("ILmtPlus", 1);
  EXPECT_TRUE(Near(Value("ILmtMinus", 1), 75)) << Value("ILmtMinus", 1);
}

TEST_F(DefaultsTest, AuxFBTypeWritesItsFiveFlags) {
  Prepare(1, 2, 28, 3);
  ASSERT_EQ(SetFromText("AuxFBType", 0, 28, "EnDat_2.1", 1), 1);
  velmo::AuxFBFlags want;
  ASSERT_EQ(velmo::AuxFBTypeToFlags(4, &want), 1);
  EXPECT_EQ(Slot("AFBMitEn", 1), want.mitEn);
  EXPECT_EQ(Slot("AFBHallsDis", 1), want.hallsDis);
  EXPECT_EQ(Slot("AFBDivisorSrc", 1), want.divisorSrc);
  EXPECT_EQ(Slot("AFBEnDatEnb", 1), want.enDatEnb);
  EXPECT_EQ(Slot("AFBSrc", 1), want.src);
  EXPECT_EQ(Value("AuxFBType", 1), 4);
}

// ---- the drive on the link ----

class DefaultsOnDriveTest : public velmo::testing::PtyDriveTest {};

TEST_F(DefaultsOnDriveTest, NodeZeroTakesModelAndLogicVersionFromTheDrive) {
  velmo::sim::DriveConfig config;
  config.model = 29;  // RM-120
  config.logic = 4;
  StartDrive(3, config, 115200);
  if (IsSkipped()) return;
  Lib().nodes.nodes[0].model = 31;  // the drive's answer wins over the record
  Slot("FilterType", 0) = 9;
  int32_t kvpBefore = 0;
  ASSERT_EQ(velmo::online::ReadLiveRaw("KVP", &kvpBefore), 1);
  ASSERT_EQ(LoadUserDefaults(0), 1);
  EXPECT_EQ(Lib().nodes.onlineModel, 29);
  std::optional<std::string> filter =
      velmo::catalogue::ValueToFileText("FilterType", Slot("FilterType", 0), 0);
  EXPECT_EQ(filter.value_or("<none>"), "ARfx");  // the version 4 table
  ASSERT_EQ(LoadMfgDefaults(0), 1);
  // Only the image changes: the drive keeps its own values.
  int32_t kvpAfter = 0;
  ASSERT_EQ(velmo::online::ReadLiveRaw("KVP", &kvpAfter), 1);
  EXPECT_EQ(kvpAfter, kvpBefore);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  double kvpImage = 0;
  ASSERT_EQ(GetVariable_Velmo("KVP", &kvpImage), 1);
  EXPECT_NEAR(kvpImage, 0.106, 0.003);
}

}  // namespace
