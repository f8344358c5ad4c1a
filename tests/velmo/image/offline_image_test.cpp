// The offline parameter image: values and properties of offline nodes and of
// node 0, node selection, the operating mode kept in the image, and the
// re-encoding of a node's values for a drive of another logic version.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "velmo.h"
#include "velmo/image_drive_fixture.h"
#include "velmo/online/register_map.h"
#include "velmo/image/offline_image.h"
#include "velmo/state/scaling.h"

namespace {

using velmo::Lib;
using velmo::online::FindRegEntry;

class OfflineImageTest : public velmo::testing::ImageDriveTest {
 protected:
  static int32_t& Slot(const char* name, int32_t node) {
    velmo::online::RegEntry* e = FindRegEntry(name);
    EXPECT_NE(e, nullptr) << name;
    return e->slots[static_cast<std::size_t>(node)];
  }
  static velmo::state::NodeRecord& Node(int32_t node) { return *Lib().nodes.At(node); }

  // Makes an offline node current with a logic version and model.
  static void UseNode(int32_t node, int32_t logic, int32_t model = 31) {
    Node(node).logicVersion = logic;
    Node(node).model = model;
    ASSERT_EQ(SetNode_Velmo(static_cast<uint32_t>(node)), 1);
  }

  struct Props {
    int32_t status = 0;
    int32_t datatype = -1;
    double minimum = -1, maximum = -1, defaultValue = -1;
    std::string unit;
  };
  static Props GetProps(const char* name) {
    Props p;
    char unit[16];
    std::strcpy(unit, "untouched");
    p.status = GetProp_Velmo(name, &p.datatype, &p.minimum, &p.maximum, &p.defaultValue, unit);
    p.unit = unit;
    return p;
  }
  static double Get(const char* name, int32_t expectStatus = 1) {
    double v = -12345;
    EXPECT_EQ(GetVariable_Velmo(name, &v), expectStatus) << name;
    return v;
  }
};

TEST_F(OfflineImageTest, ModeAfterLoadAndTheOrderOfTheModeSetters) {
  int32_t mode = -1;
  EXPECT_EQ(GetMode_Velmo(&mode), 1);
  EXPECT_EQ(mode, 1);  // OpMode 2 with switch S2-1 off: velocity
  UseNode(2, 3);
  ASSERT_EQ(SetSetupS21_Velmo(1), 1);
  ASSERT_EQ(SetOpMode_Velmo(2), 1);
  EXPECT_EQ(Node(2).controlMode, 0);
  ASSERT_EQ(SetSetupS21_Velmo(0), 1);
  EXPECT_EQ(Node(2).controlMode, 1);
  EXPECT_EQ(SetSetupS21_Velmo(2), 23);
  EXPECT_EQ(Node(2).switchS21, 0);
  ASSERT_EQ(SetOpMode_Velmo(0), 1);
  EXPECT_EQ(Node(2).controlMode, 0);
  EXPECT_EQ(Slot("OpMode", 2), 0);
  // The image refuses an OpMode outside its range and nothing changes.
  EXPECT_EQ(SetOpMode_Velmo(4), 23);
  EXPECT_EQ(SetOpMode_Velmo(-1), 23);
  EXPECT_EQ(Slot("OpMode", 2), 0);
  EXPECT_EQ(Node(2).controlMode, 0);
  // An undefined switch where OpMode 2 needs it: the mode stays.
  ASSERT_EQ(SetOpMode_Velmo(1), 1);
  Slot("OpMode", 2) = 2;
  Node(2).switchS21 = 5;
  EXPECT_EQ(GetMode_Velmo(&mode), 23);
  EXPECT_EQ(Node(2).controlMode, 1);
  Node(2).switchS21 = 1;
  EXPECT_EQ(GetMode_Velmo(&mode), 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(Node(2).controlMode, 0);
  // An OpMode above 3 stored in the image: the switch is still taken.
  Slot("OpMode", 2) = 7;
  EXPECT_EQ(SetSetupS21_Velmo(0), 23);
  EXPECT_EQ(Node(2).switchS21, 0);
  EXPECT_EQ(GetMode_Velmo(&mode), 23);
}

TEST_F(OfflineImageTest, OpModeByExactNameUpdatesTheControlMode) {
  UseNode(4, 3);
  ASSERT_EQ(PutVariable_Velmo("OpMode", 0.0), 1);
  ASSERT_EQ(Node(4).controlMode, 0);
  // Another spelling is a plain image write.
  EXPECT_EQ(PutVariable_Velmo("opmode", 1), 1);
  EXPECT_EQ(Slot("OpMode", 4), 1);
  EXPECT_EQ(Node(4).controlMode, 0);
  EXPECT_EQ(PutVariable_Velmo("OpMode", 1.9), 1);
  EXPECT_EQ(Slot("OpMode", 4), 1);
  EXPECT_EQ(Node(4).controlMode, 1);
  EXPECT_EQ(PutVariable_Velmo("OpMode", 3e12), 23);  // far out of range, not undefined
  EXPECT_EQ(PutVariable_Velmo("OpMode", NAN), 23);
  EXPECT_EQ(Slot("OpMode", 4), 1);
}

TEST_F(OfflineImageTest, NodeSelection) {
  EXPECT_EQ(SetNode_Velmo(7), 23);
  EXPECT_EQ(SetNode_Velmo(0xFFFFFFFFu), 23);
  EXPECT_EQ(Lib().nodes.currentNode, 0);
  // Node 3 has logic version 0 until it is set up: the current limits take
  // the layout of the old drives.
  ASSERT_EQ(SetNode_Velmo(3), 1);
  EXPECT_EQ(Lib().nodes.currentNode, 3);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 13);
  EXPECT_EQ(FindRegEntry("ILmtMinus")->reg, 13);
  ASSERT_EQ(SetupOfflineNode_Velmo(3), 1);
  ASSERT_EQ(SetNode_Velmo(3), 1);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 85);
  EXPECT_EQ(FindRegEntry("ILmtMinus")->reg, 84);
}

TEST_F(OfflineImageTest, NodeSelectionOfNode0FollowsTheDrive) {
  ConnectLogic(2);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 13);
  ConnectLogic(3);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 85);
  // Without a drive the logic version counts as 0.
  Disconnect();
  ASSERT_EQ(SetNode_Velmo(0), 1);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 13);
}

TEST_F(OfflineImageTest, ValuesByDataType) {
  UseNode(1, 3, 28);
  ASSERT_EQ(SetOpMode_Velmo(1), 1);
  struct Case {
    const char* name;
    double put;
    int32_t putStatus;
    double got;  // read back after the put
    double tolerance = 0;
  };
  const Case cases[] = {
      {"BatFDis", 1, 1, 1},            // plain
      {"BatFDis", 1.99, 1, 1},         // truncated
      {"BatFDis", 2, 23, 1},           // out of range: the slot keeps its value
      {"CmdSrc", 2, 1, 2},             // enumerated
      {"Model", 28.7, 1, 28},          // the node's model, untested
      {"HstSet", 60, 1, 59.3, 1e-9},   // scaled, to the register's step
      {"FBDivisor", 0, 23, 0},         // zero is the one value refused
      {"FBDivisor", 1000, 1, 1000},
      {"FBDivisor", -5, 1, 4294967291.0},            // negative: stored as it is
      {"FBDivisor", 4294967291.0, 1, 4294967291.0},  // the full unsigned range
      {"PWMPlus", 5000, 1, 5000, 2.3},  // a command level in velocity mode (RPM)
      {"AuxFBType", 2, 1, 2},
      {"AuxFBType", 7, 22, 2},         // no such type: nothing is written
      {"ExtFaults", 1, 21, -12345},    // no image value of its own
      {"HSOT", 1, 21, -12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.put));
    EXPECT_EQ(PutVariable_Velmo(c.name, c.put), c.putStatus);
    const int32_t status = c.got == -12345 ? 21 : 1;
    double v = Get(c.name, status);
    if (c.name == std::string("FBDivisor") && c.putStatus == 23) continue;
    EXPECT_NEAR(v, c.got, c.tolerance);
  }
  EXPECT_EQ(Slot("FBDivisor", 1), -5);
  EXPECT_EQ(Node(1).model, 28);
  EXPECT_EQ(PutVariable_Velmo("NoSuchVar", 1), 8);
  EXPECT_EQ(Get("NoSuchVar", 8), -12345);
  EXPECT_EQ(GetVariable_Velmo("KVP", nullptr), 8);
}

TEST_F(OfflineImageTest, ModelIsTheNodesRecord) {
  EXPECT_EQ(Get("Model"), 31);
  Slot("Model", 0) = 5;  // the image slot plays no part
  EXPECT_EQ(Get("Model"), 31);
  UseNode(6, 3, 15);
  EXPECT_EQ(Get("Model"), 15);
}

TEST_F(OfflineImageTest, AuxFBTypeFromItsFiveFlags) {
  UseNode(2, 3);
  for (int32_t type : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(PutVariable_Velmo("AuxFBType", type), 1);
    velmo::AuxFBFlags f;
    ASSERT_EQ(velmo::AuxFBTypeToFlags(type, &f), 1);
    EXPECT_EQ(Slot("AFBMitEn", 2), f.mitEn);
    EXPECT_EQ(Slot("AFBHallsDis", 2), f.hallsDis);
    EXPECT_EQ(Slot("AFBDivisorSrc", 2), f.divisorSrc);
    EXPECT_EQ(Slot("AFBEnDatEnb", 2), f.enDatEnb);
    EXPECT_EQ(Slot("AFBSrc", 2), f.src);
    EXPECT_EQ(Get("AuxFBType"), type);
  }
  // Without a fieldbus FPGA that has the Mitutoyo interface, it counts as off.
  ASSERT_EQ(PutVariable_Velmo("AuxFBType", 6), 1);
  EXPECT_EQ(Slot("AFBMitEn", 2), 0);
  int32_t asOff = 0;
  velmo::AuxFBTypeFromFlags(1, Slot("AFBHallsDis", 2), Slot("AFBDivisorSrc", 2),
                            Slot("AFBEnDatEnb", 2), Slot("AFBSrc", 2), &asOff);
  EXPECT_EQ(Get("AuxFBType"), asOff);
}

TEST_F(OfflineImageTest, CommandGainAndOffsetMoveTheTwoLevels) {
  UseNode(3, 3, 28);
  for (int32_t cmdSrc : {0, 1}) {
    for (int32_t mode : {0, 1}) {
      SCOPED_TRACE("CmdSrc " + std::to_string(cmdSrc) + " OpMode " + std::to_string(mode));
      ASSERT_EQ(SetOpMode_Velmo(mode), 1);
      ASSERT_EQ(PutVariable_Velmo("CmdSrc", cmdSrc), 1);
      const double offset = Get("CmdOffset");
      const double gain = Get("CmdGain");
      ASSERT_EQ(PutVariable_Velmo("CmdGain", gain * 0.5), 1);
      EXPECT_NEAR(Get("CmdGain"), gain * 0.5, std::abs(gain) * 0.01);
      EXPECT_NEAR(Get("CmdOffset"), offset, 0.05 + std::abs(offset) * 0.01);
      ASSERT_EQ(PutVariable_Velmo("CmdOffset", 1.5), 1);
      EXPECT_NEAR(Get("CmdOffset"), 1.5, 0.05);
      EXPECT_NEAR(Get("CmdGain"), gain * 0.5, std::abs(gain) * 0.01);
      // The levels are the image's: the gain and offset are not stored.
      double minus = 0;
      double plus = 0;
      ASSERT_EQ(velmo::CmdGainFromLevels(Slot("PWMPlus", 3), Slot("PWMMinus", 3), cmdSrc,
                                         Node(3).controlMode, 28, &plus),
                1);
      EXPECT_DOUBLE_EQ(plus, Get("CmdGain"));
      (void)minus;
      ASSERT_EQ(PutVariable_Velmo("CmdGain", gain), 1);
    }
  }
}

// A gain of 0 makes the two levels equal. Equal levels read as gain 0 and
// offset 0, in the values and in the properties, and the gain can be set again.
TEST_F(OfflineImageTest, EqualLevelsAreAZeroGainThatCanBeLeft) {
  UseNode(3, 3, 28);
  for (int32_t cmdSrc : {0, 1}) {
    SCOPED_TRACE("CmdSrc " + std::to_string(cmdSrc));
    ASSERT_EQ(SetOpMode_Velmo(1), 1);
    ASSERT_EQ(PutVariable_Velmo("CmdSrc", cmdSrc), 1);
    const double gain = Get("CmdGain");
    ASSERT_NE(gain, 0.0);

    ASSERT_EQ(PutVariable_Velmo("CmdGain", 0.0), 1);
    EXPECT_EQ(Slot("PWMPlus", 3), Slot("PWMMinus", 3));
    EXPECT_EQ(Get("CmdGain"), 0.0);
    EXPECT_EQ(Get("CmdOffset"), 0.0);
    const Props g = GetProps("CmdGain");
    EXPECT_EQ(g.status, 1);
    EXPECT_GT(g.maximum, 0.0);
    EXPECT_EQ(g.minimum, -g.maximum);
    const Props o = GetProps("CmdOffset");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.minimum, 0.0);
    EXPECT_EQ(o.maximum, 0.0);

    // An offset on a zero gain leaves the levels equal.
    ASSERT_EQ(PutVariable_Velmo("CmdOffset", 1.5), 1);
    EXPECT_EQ(Slot("PWMPlus", 3), Slot("PWMMinus", 3));
    EXPECT_EQ(Get("CmdOffset"), 0.0);

    ASSERT_EQ(PutVariable_Velmo("CmdGain", gain), 1);
    EXPECT_NEAR(Get("CmdGain"), gain, std::abs(gain) * 0.01);
    EXPECT_NEAR(Get("CmdOffset"), 0.0, 0.05);
  }
  // Equal levels in node 0's slots are a default gain and offset of 0.
  Slot("PWMPlus", 0) = 700;
  Slot("PWMMinus", 0) = 700;
  for (const char* name : {"CmdGain", "CmdOffset"}) {
    const Props p = GetProps(name);
    EXPECT_EQ(p.status, 1) << name;
    EXPECT_EQ(p.defaultValue, 0.0) << name;
  }
}

TEST_F(OfflineImageTest, FixedProperties) {
  struct Case {
    const char* name;
    int32_t datatype;
    double minimum, maximum, defaultValue;
  };
  const Case cases[] = {
      {"ExtFaults", 1, 0, 31, 0},
      {"AuxFBType", 3, 0, 6, 1},
      {"CmdSrc", 1, 0, 2, 0},
      {"OpMode", 1, 0, 3, 2},
      {"BatFDis", 0, 0, 1, 1},
  };
  UseNode(5, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Props p = GetProps(c.name);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.datatype, c.datatype);
    EXPECT_EQ(p.minimum, c.minimum);
    EXPECT_EQ(p.maximum, c.maximum);
    EXPECT_EQ(p.defaultValue, c.defaultValue);
    EXPECT_EQ(p.unit, velmo::catalogue::Cat().FindVar(c.name)->units[1]);  // torque, not PWM input
  }
  EXPECT_EQ(GetProps("NoSuchVar").status, 8);
  EXPECT_EQ(GetProps("NoSuchVar").unit, "untouched");
}

// The command gain's range follows the present offset of the node and the
// level limits; its default comes from node 0's levels.
TEST_F(OfflineImageTest, CommandGainAndOffsetProperties) {
  UseNode(3, 3, 28);
  ASSERT_EQ(SetOpMode_Velmo(1), 1);
  Slot("PWMPlus", 3) = 10000;
  Slot("PWMMinus", 3) = -2000;
  Slot("PWMPlus", 0) = 6000;
  Slot("PWMMinus", 0) = -6000;
  const int32_t cmdSrc = Slot("CmdSrc", 3);
  double offset = 0, gain = 0;
  ASSERT_EQ(velmo::CmdOffsetFromLevels(10000, -2000, cmdSrc, 1, 28, &offset), 1);
  ASSERT_EQ(velmo::CmdGainFromLevels(10000, -2000, cmdSrc, 1, 28, &gain), 1);

  Props p = GetProps("CmdGain");
  ASSERT_EQ(p.status, 1);
  EXPECT_EQ(p.datatype, 601);
  double largest = 0;
  ASSERT_EQ(velmo::MaxCmdGain(offset, 32767, cmdSrc, 1, 28, &largest), 1);
  EXPECT_DOUBLE_EQ(p.maximum, largest);
  EXPECT_DOUBLE_EQ(p.minimum, -largest);
  double slot0Gain = 0;
  ASSERT_EQ(velmo::CmdGainFromLevels(6000, -6000, cmdSrc, 1, 28, &slot0Gain), 1);
  EXPECT_DOUBLE_EQ(p.defaultValue, slot0Gain);
  EXPECT_EQ(p.unit, " kRPM/V");

  p = GetProps("CmdOffset");
  ASSERT_EQ(p.status, 1);
  EXPECT_EQ(p.datatype, 602);
  double upper = 0, lower = 0;
  ASSERT_EQ(velmo::CmdOffsetRange(gain, 32767, cmdSrc, 1, 28, &upper, &lower), 1);
  EXPECT_DOUBLE_EQ(p.maximum, upper);
  EXPECT_DOUBLE_EQ(p.minimum, lower);
  EXPECT_LT(p.minimum, p.maximum);
  EXPECT_DOUBLE_EQ(p.defaultValue, 0);  // node 0's levels are symmetric
}

// The trip point read back is ranged and converted like the setting.
TEST_F(OfflineImageTest, HeatSinkTripPointTakesTheSettingsRange) {
  UseNode(5, 3);
  Props hsot = GetProps("HSOT");
  Props hstSet = GetProps("HstSet");
  EXPECT_EQ(hsot.status, 1);
  EXPECT_EQ(hsot.datatype, 51);
  EXPECT_EQ(hsot.minimum, hstSet.minimum);
  EXPECT_EQ(hsot.maximum, hstSet.maximum);
  EXPECT_EQ(hsot.defaultValue, hstSet.defaultValue);
  EXPECT_EQ(hsot.unit, " degrees C");
  double low = 0;
  ASSERT_EQ(velmo::RawToEngineeringWith(51, 0, 31, 0, {}, &low), 1);
  EXPECT_EQ(hsot.maximum, low);  // raw 0 is the top of the range
}

// The default comes from slot 0 whichever node is current.
TEST_F(OfflineImageTest, DefaultsComeFromSlot0) {
  UseNode(4, 3);
  Slot("BatFDis", 4) = 0;
  Slot("BatFDis", 0) = 1;
  EXPECT_EQ(GetProps("BatFDis").defaultValue, 1);
  Slot("HstSet", 0) = -100;
  Slot("HstSet", 4) = -10;
  double expected = 0;
  ASSERT_EQ(velmo::RawToEngineeringWith(51, 0, 31, -100, {}, &expected), 1);
  EXPECT_EQ(GetProps("HstSet").defaultValue, expected);
}

TEST_F(OfflineImageTest, CurrentLimitsOfOfflineNodesFollowTheirLogicVersion) {
  UseNode(2, 2);
  Props p = GetProps("ILmtPlus");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.datatype, 1);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 3);
  EXPECT_EQ(p.defaultValue, 3);
  EXPECT_EQ(p.unit, " %");
  EXPECT_EQ(FindRegEntry("ILmtMinus")->reg, 13);
  ASSERT_EQ(PutVariable_Velmo("ILmtPlus", 2), 1);
  EXPECT_EQ(Slot("ILmtPlus", 2), 2);  // the enumerated value, as it stands
  EXPECT_EQ(Get("ILmtPlus"), 2);

  UseNode(3, 3);
  p = GetProps("ILmtMinus");
  EXPECT_EQ(p.datatype, 43);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 100);
  EXPECT_EQ(p.defaultValue, 100);
  EXPECT_EQ(velmo::catalogue::Cat().FindVar("ILmtMinus")->datatype, 43);
  ASSERT_EQ(PutVariable_Velmo("ILmtMinus", 50), 1);
  EXPECT_EQ(Get("ILmtMinus"), 50);
  // A put uses the data type as the last rewrite left it: node 2's enumerated
  // one until the properties of this node are asked for.
  ASSERT_EQ(PutVariable_Velmo("ILmtPlus", 3), 1);
  EXPECT_EQ(Slot("ILmtPlus", 3), 3);
  ASSERT_EQ(GetProps("ILmtPlus").datatype, 44);
  ASSERT_EQ(PutVariable_Velmo("ILmtPlus", 67), 1);
  EXPECT_EQ(Slot("ILmtPlus", 3), 101);
  EXPECT_EQ(Get("ILmtPlus"), 67);
  // GetVariable rewrites the data type for the current node.
  ASSERT_EQ(SetNode_Velmo(2), 1);
  EXPECT_EQ(Get("ILmtPlus"), 2);
  EXPECT_EQ(velmo::catalogue::Cat().FindVar("ILmtPlus")->datatype, 1);
}

TEST_F(OfflineImageTest, CurrentLimitsOfNode0FollowTheDrive) {
  ConnectLogic(2);
  Slot("ILmtPlus", 0) = 151;  // left over from a newer drive: cut to 3
  Props p = GetProps("ILmtPlus");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.datatype, 1);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 3);
  EXPECT_EQ(p.defaultValue, 3);
  Slot("ILmtPlus", 0) = 1;
  EXPECT_EQ(GetProps("ILmtPlus").defaultValue, 1);
  EXPECT_EQ(Get("ILmtPlus"), 1);

  ConnectLogic(3);
  Slot("ILmtPlus", 0) = 101;
  p = GetProps("ILmtPlus");
  EXPECT_EQ(p.datatype, 44);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 100);
  EXPECT_EQ(p.defaultValue, 67);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 85);
}

TEST_F(OfflineImageTest, CommandSourceOfNode0IsCheckedOnTheDrive) {
  ConnectLogic(3);
  ASSERT_EQ(velmo::online::WriteLiveRaw("CmdSrc", 3), 1);
  link().ClearLog();
  Props p = GetProps("CmdSrc");
  EXPECT_EQ(p.status, 1);
  int32_t raw = 0;
  ASSERT_EQ(velmo::online::ReadLiveRaw("CmdSrc", &raw), 1);
  EXPECT_EQ(raw, 2);
  // Other spellings and other nodes do not touch the drive.
  ASSERT_EQ(velmo::online::WriteLiveRaw("CmdSrc", 3), 1);
  GetProps("cmdsrc");
  ASSERT_EQ(velmo::online::ReadLiveRaw("CmdSrc", &raw), 1);
  EXPECT_EQ(raw, 3);
  UseNode(1, 3);
  link().ClearLog();
  GetProps("CmdSrc");
  EXPECT_TRUE(link().Log().empty());
}

TEST_F(OfflineImageTest, NoUnitTextWithoutACommandSource) {
  // Node 0 with no drive: the numbers are reported, the unit is not.
  Props p = GetProps("BatFDis");
  EXPECT_EQ(p.status, 99);
  EXPECT_EQ(p.datatype, 0);
  EXPECT_EQ(p.maximum, 1);
  EXPECT_EQ(p.unit, "untouched");
}

TEST_F(OfflineImageTest, ReadCmdSrcKeepsTheNodesCommandSource) {
  int32_t v = -1;
  Slot("CmdSrc", 2) = 2;
  EXPECT_EQ(velmo::state::ReadCmdSrc(2, &v), 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(Node(2).commandSource, 2);
  Slot("CmdSrc", 2) = 3;
  v = -1;
  EXPECT_EQ(velmo::state::ReadCmdSrc(2, &v), 23);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(Node(2).commandSource, 2);
  EXPECT_EQ(velmo::state::ReadCmdSrc(9, &v), 23);
}

// A node of logic version 3 written to a version 2 drive: the current limit
// goes as its enumerated code and comes back unchanged.
TEST_F(OfflineImageTest, CurrentLimitReencodingBetweenLogicVersions) {
  using velmo::state::ConvertForLogic;
  using velmo::state::RestoreAfterLogic;
  struct Case {
    const char* name;
    int32_t nodeVersion;
    int32_t driveVersion;
    int32_t raw;
    int32_t converted;
  };
  const Case cases[] = {
      {"ILmtPlus", 3, 2, 151, 3},  {"ILmtPlus", 3, 2, 38, 0},   {"ILmtPlus", 3, 2, 39, 1},
      {"ILmtPlus", 4, 2, 114, 2},  {"ILmtMinus", 3, 2, 105, 3}, {"ILmtMinus", 3, 2, 218, 0},
      {"ILmtMinus", 3, 2, 200, 1}, {"ILmtMinus", 3, 2, 142, 2},
      {"ILmtPlus", 2, 3, 2, 101},  {"ILmtPlus", 2, 4, 3, 151},  {"ILmtPlus", 2, 3, 1, 50},
      {"ILmtPlus", 2, 3, 0, 0},    {"ILmtMinus", 2, 3, 3, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.nodeVersion) + "->" +
                 std::to_string(c.driveVersion) + " raw " + std::to_string(c.raw));
    UseNode(3, c.nodeVersion);
    Slot(c.name, 3) = c.raw;
    ASSERT_EQ(ConvertForLogic(c.name, 3, c.nodeVersion, c.driveVersion), 1);
    EXPECT_EQ(Slot(c.name, 3), c.converted);
    EXPECT_EQ(FindRegEntry(c.name)->reg, c.driveVersion < 3 ? 13 : (c.name[4] == 'P' ? 85 : 84));
    ASSERT_EQ(RestoreAfterLogic(c.name, 3, c.nodeVersion, c.driveVersion), 1);
    EXPECT_EQ(Slot(c.name, 3), c.raw);
    EXPECT_EQ(FindRegEntry(c.name)->reg, c.nodeVersion < 3 ? 13 : (c.name[4] == 'P' ? 85 : 84));
  }
  // The same side of 3, and node 0, are left alone.
  UseNode(3, 3);
  Slot("ILmtPlus", 3) = 140;
  EXPECT_EQ(ConvertForLogic("ILmtPlus", 3, 3, 4), 1);
  EXPECT_EQ(Slot("ILmtPlus", 3), 140);
  Slot("ILmtPlus", 0) = 151;
  EXPECT_EQ(ConvertForLogic("ILmtPlus", 0, 3, 2), 1);
  EXPECT_EQ(Slot("ILmtPlus", 0), 151);
}

// Filter frequencies and gains are encoded differently above logic version
// 2: the value is kept, the raw encoding changes, and comes back.
TEST_F(OfflineImageTest, FilterAndGainReencodingBetweenLogicVersions) {
  using velmo::state::ConvertForLogic;
  using velmo::state::RestoreAfterLogic;
  struct Case {
    const char* name;
    int32_t datatype;
    int32_t raw;  // under logic version 2
  };
  const Case cases[] = {
      {"KVP", 27, 64}, {"ARF0", 28, 112}, {"ARF1", 28, 96}, {"KVI", 26, 70}, {"CmdF0", 32, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseNode(4, 2, 31);
    ASSERT_EQ(SetOpMode_Velmo(1), 1);
    Slot(c.name, 4) = c.raw;
    const double before = Get(c.name);
    ASSERT_EQ(ConvertForLogic(c.name, 4, 2, 3), 1);
    EXPECT_EQ(Node(4).logicVersion, 3);
    const int32_t converted = Slot(c.name, 4);
    EXPECT_NE(converted, c.raw);
    double after = 0;
    velmo::DriveInputs lv3;
    lv3.logicVersion = 3;
    ASSERT_EQ(velmo::RawToEngineeringWith(c.datatype, 1, 31, converted, lv3, &after), 1);
    EXPECT_NEAR(after, before, std::abs(before) * 0.07);
    ASSERT_EQ(RestoreAfterLogic(c.name, 4, 2, 3), 1);
    EXPECT_EQ(Node(4).logicVersion, 2);
    EXPECT_EQ(Slot(c.name, 4), c.raw);
  }
  // Variables without a logic-dependent encoding keep their raw value.
  UseNode(4, 2);
  Slot("HstSet", 4) = -88;
  ASSERT_EQ(ConvertForLogic("HstSet", 4, 2, 3), 1);
  EXPECT_EQ(Slot("HstSet", 4), -88);
  ASSERT_EQ(RestoreAfterLogic("HstSet", 4, 2, 3), 1);
  EXPECT_EQ(Slot("HstSet", 4), -88);
}

TEST_F(OfflineImageTest, ReencodingNeedsTheNodesMode) {
  UseNode(4, 2);
  Slot("OpMode", 4) = 9;
  EXPECT_EQ(velmo::state::ConvertForLogic("KVP", 4, 2, 3), 80023);
  EXPECT_EQ(Node(4).logicVersion, 2);
  EXPECT_EQ(velmo::state::ConvertForLogic("NoSuchVar", 4, 2, 3), 80023);
  Slot("OpMode", 4) = 1;
  EXPECT_EQ(velmo::state::ConvertForLogic("NoSuchVar", 4, 2, 3), 8);
}

}  // namespace
