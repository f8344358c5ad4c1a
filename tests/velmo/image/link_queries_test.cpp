// The catalogue queries that depend on the link type and on the connected
// drive's logic version, and the unit text of a node's context.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "velmo.h"
#include "velmo/image/link_queries.h"
#include "velmo/image_drive_fixture.h"

namespace {

constexpr int32_t kSerial = 1;
constexpr int32_t kFieldbus = 2;

class LinkQueriesTest : public velmo::testing::ImageDriveTest {
 protected:
  static void SetLinkType(int32_t type) { velmo::comm::Comm().linkType = type; }

  // The byte a query wrote (77 when untouched), or -1 when it returned false.
  static int Query(uint8_t (*query)(const char*, uint8_t*), const char* name, bool* result) {
    uint8_t out = 77;
    *result = query(name, &out) != 0;
    return out;
  }
  static int Answer(uint8_t (*query)(const char*, uint8_t*), const char* name) {
    bool result = false;
    int out = Query(query, name, &result);
    EXPECT_TRUE(result) << name;
    return out;
  }
};

TEST_F(LinkQueriesTest, CommandIsReadOnlyOnTheFieldbusOnly) {
  EXPECT_EQ(Answer(ReadOnly_Velmo, "command"), 0);  // as loaded
  SetLinkType(kFieldbus);
  EXPECT_EQ(Answer(ReadOnly_Velmo, "command"), 0);  // only the exact name asks the link
  EXPECT_EQ(Answer(ReadOnly_Velmo, "Command"), 1);
  SetLinkType(kSerial);
  EXPECT_EQ(Answer(ReadOnly_Velmo, "COMMAND"), 1);  // kept from the last exact call
  EXPECT_EQ(Answer(ReadOnly_Velmo, "Command"), 0);
  SetLinkType(kFieldbus);
  EXPECT_EQ(Answer(ReadOnly_Velmo, "Command"), 1);
  SetLinkType(0);
  EXPECT_EQ(Answer(ReadOnly_Velmo, "Command"), 1);  // no link type: left as it is
  // Other variables report their own flag on any link.
  EXPECT_EQ(Answer(ReadOnly_Velmo, "FaultCode"), 1);
  EXPECT_EQ(Answer(ReadOnly_Velmo, "kvp"), 0);
  bool result = true;
  EXPECT_EQ(Query(ReadOnly_Velmo, "NoSuchVar", &result), 77);
  EXPECT_FALSE(result);
}

TEST_F(LinkQueriesTest, ForUserFollowsTheLinksVisibility) {
  struct Case {
    const char* name;
    int serial;
    int fieldbus;
  };
  const Case cases[] = {
      {"AuxFBType", 0, 1},    // shown on the fieldbus only
      {"EnInhibitCW", 1, 1},  {"KVP", 1, 1},         {"CmdGain", 1, 1},
      {"GearIn", 1, 0},       {"FaultCode", 1, 1},   {"dinp1 (enbhwinp)", 1, 1},
      {"AFBSrc", 0, 0},       // visible on the fieldbus, but not kept non-volatile
      {"DeadBand", 0, 0},     // a manufacturing parameter
      {"DInp1", 0, 0},        // the plain input is no user variable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLinkType(kSerial);
    EXPECT_EQ(Answer(ForUser_Velmo, c.name), c.serial);
    SetLinkType(kFieldbus);
    EXPECT_EQ(Answer(ForUser_Velmo, c.name), c.fieldbus);
    SetLinkType(0);
    EXPECT_EQ(Answer(ForUser_Velmo, c.name), 0);
  }
  bool result = true;
  EXPECT_EQ(Query(ForUser_Velmo, "NoSuchVar", &result), 0);
  EXPECT_FALSE(result);
}

TEST_F(LinkQueriesTest, NonVolatileParametersFollowTheDrivesLogicVersion) {
  struct Case {
    const char* name;
    int user2, user3, user4;
    int mfg2, mfg3, mfg4;
  };
  const Case cases[] = {
      {"FBDivisor", 0, 1, 1, 0, 0, 0},
      {"KVP", 1, 1, 1, 0, 0, 0},
      {"FbType", 0, 0, 1, 0, 0, 0},
      {"DeadBand", 0, 0, 0, 1, 1, 1},
      {"FaultCode", 0, 0, 0, 0, 0, 0},
      {"CmdGain", 1, 1, 1, 0, 0, 0},
  };
  for (int logic : {2, 3, 4}) {
    ConnectLogic(logic);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " logic " + std::to_string(logic));
      EXPECT_EQ(Answer(UserNVPara_Velmo, c.name), logic == 2 ? c.user2 : logic == 3 ? c.user3 : c.user4);
      EXPECT_EQ(Answer(MfgNVPara_Velmo, c.name), logic == 2 ? c.mfg2 : logic == 3 ? c.mfg3 : c.mfg4);
    }
  }
}

TEST_F(LinkQueriesTest, NonVolatileQueriesWithoutADrive) {
  bool result = false;
  // The user query answers 0; the manufacturing query fails and leaves the byte.
  EXPECT_EQ(Query(UserNVPara_Velmo, "KVP", &result), 0);
  EXPECT_TRUE(result);
  EXPECT_EQ(Query(MfgNVPara_Velmo, "DeadBand", &result), 77);
  EXPECT_FALSE(result);
  // Without the drive's logic version the manufacturing query has no answer,
  // whatever the flags say; the user query still answers 0.
  for (const char* name : {"KVP", "FaultCode", "kvp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Query(MfgNVPara_Velmo, name, &result), 77);
    EXPECT_FALSE(result);
    EXPECT_EQ(Query(UserNVPara_Velmo, name, &result), 0);
    EXPECT_TRUE(result);
  }
  EXPECT_EQ(Query(UserNVPara_Velmo, "NoSuchVar", &result), 0);
  EXPECT_FALSE(result);
  EXPECT_EQ(Query(MfgNVPara_Velmo, "NoSuchVar", &result), 77);
  EXPECT_FALSE(result);
  bool supported = true;
  EXPECT_FALSE(velmo::catalogue::SupportedByLogic("KVP", &supported));
}

TEST_F(LinkQueriesTest, UnitTextOfAnOfflineNodesContext) {
  using velmo::catalogue::UnitFor;
  struct Case {
    const char* name;
    int32_t controlMode;
    int32_t cmdSrc;
    const char* unit;
  };
  const Case cases[] = {
      {"CmdGain", 0, 1, " Arms/%"},  {"CmdGain", 1, 0, " kRPM/V"}, {"CmdGain", 1, 2, " kRPM/V"},
      {"CmdGain", 0, 0, " Arms/V"},  {"CmdGain", 1, 1, " kRPM/%"}, {"CmdOffset", 1, 1, " %"},
      {"PWMMinus", 0, 0, "\tArms"},  {"PWMMinus", 0, 1, " Arms"},  {"Command", 1, 2, " RPM"},
      {"KVP", 0, 1, " Arms/rad/sec"}, {"kvp", 1, 0, " Arms/rad/sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.controlMode) + " " +
                 std::to_string(c.cmdSrc));
    velmo::Lib().nodes.At(5)->controlMode = c.controlMode;
    velmo::online::FindRegEntry("CmdSrc")->slots[5] = c.cmdSrc;
    const char* unit = UnitFor(c.name, 5);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(std::string(unit), c.unit);
  }
  EXPECT_EQ(UnitFor("NoSuchVar", 5), nullptr);
  EXPECT_EQ(UnitFor("KVP", 0), nullptr);  // node 0 with no drive to read CmdSrc from
}

TEST_F(LinkQueriesTest, UnitTextOfNode0ComesFromTheDrive) {
  using velmo::catalogue::UnitFor;
  ConnectLogic(3);
  ASSERT_EQ(velmo::online::WriteLiveRaw("CmdSrc", 1), 1);
  velmo::online::FindRegEntry("CmdSrc")->slots[0] = 0;  // the image plays no part
  velmo::Lib().nodes.onlineControlMode = 0;
  velmo::Lib().nodes.At(0)->controlMode = 1;
  EXPECT_EQ(std::string(UnitFor("CmdGain", 0)), " Arms/%");
  velmo::Lib().nodes.onlineControlMode = 1;
  EXPECT_EQ(std::string(UnitFor("CmdGain", 0)), " kRPM/%");
}

}  // namespace
