// The enumeration and version rules of node 0 against a virtual drive: the
// drive's logic version and firmware decide the texts, and the drive is
// asked only when a rule needs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "velmo.h"
#include "velmo/image/enum_rules.h"
#include "velmo/image/version_rules.h"
#include "velmo/image_drive_fixture.h"

namespace {

using velmo::catalogue::FileTextToValue;
using velmo::catalogue::ValueToFileText;

constexpr uint8_t kRegLogicVer = 30;
constexpr uint8_t kRegFeedbackType = 109;  // FbType bits 3-0, FilterType bits 5-4

class EnumDriveTest : public velmo::testing::ImageDriveTest {
 protected:
  static std::string ValStr(const char* name, int32_t value) {
    char text[240] = "untouched";
    if (!GetValStr_Velmo(name, value, text)) return "<false>";
    return text;
  }
  static std::string IdxStr(const char* name, int32_t index) {
    char text[240] = "untouched";
    if (!GetIdxStr_Velmo(name, index, text)) return "<false>";
    return text;
  }
};

TEST_F(EnumDriveTest, FaultCode8NamesTheRegenShortOnLogicVersion4) {
  struct Case {
    int logic;
    const char* text;
  };
  const Case cases[] = {
      {4, "Motor or Regen Short or HW OT"},
      {3, "Motor l-l or l-n Short"},
      {2, "Motor l-l or l-n Short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logic);
    ConnectLogic(c.logic);
    EXPECT_EQ(ValStr("FaultCode", 8), c.text);
    EXPECT_TRUE(RegisterRead(kRegLogicVer));
    // Other values, and the index lookup, do not ask the drive.
    link().ClearLog();
    EXPECT_EQ(ValStr("FaultCode", 9), "Output Over Current");
    EXPECT_EQ(IdxStr("FaultCode", 8), "Motor l-l or l-n Short");
    EXPECT_TRUE(link().Log().empty());
  }
  // Offline nodes keep the text.
  velmo::Lib().nodes.currentNode = 1;
  link().ClearLog();
  EXPECT_EQ(ValStr("FaultCode", 8), "Motor l-l or l-n Short");
  EXPECT_TRUE(link().Log().empty());
}

// EncOut value 14 is the programmable count on a drive whose firmware has
// EncOutPPR, else the fixed count.
TEST_F(EnumDriveTest, EncOut14FollowsTheDrivesFirmware) {
  struct Case {
    int logic;
    const char* firmware;
    bool programmable;
  };
  const Case cases[] = {
      {3, "3.1a", true},  {3, "3.2b", true},   {4, "4.0a", true},  {3, "102.1a", true},
      {3, "3.0a", false}, {3, "S2.0a", false}, {2, "3.1a", false}, {3, "3.1", false},
      {3, "9.9z", true},  // unknown firmware has everything
      {3, "", true},  // no text yet: the drive's own (3.2B) is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.logic) + " '" + c.firmware + "'");
    ConnectLogic(c.logic);
    velmo::Lib().nodes.firmwareVersionText = c.firmware;
    const std::string display = c.programmable ? "Programmable (32768)" : "32768";
    const std::string file = c.programmable ? "Programmable_(32768)" : "32768";
    EXPECT_EQ(ValStr("EncOut", 14), display);
    EXPECT_EQ(IdxStr("EncOut", 15), display);
    EXPECT_EQ(ValueToFileText("EncOut", 14, 0), file);
    EXPECT_EQ(FileTextToValue("EncOut", "32768", 0), c.programmable ? -2 : 14);
    // The drive decides how an offline node's file text reads, too.
    EXPECT_EQ(FileTextToValue("EncOut", "32768", 4), c.programmable ? -2 : 14);
    EXPECT_EQ(FileTextToValue("EncOut", "Programmable_(32768)", 0), 14);
  }
}

TEST_F(EnumDriveTest, FBDivisorOnNode0FollowsTheDrivesFbType) {
  ConnectLogic(4);
  struct Case {
    uint8_t fbType;
    int expected;
  };
  const Case cases[] = {{12, 1}, {13, 1}, {14, 0}, {15, 0}, {11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fbType));
    drive().SetReg(kRegFeedbackType, static_cast<uint8_t>((drive().Reg(kRegFeedbackType) & 0xF0) | c.fbType));
    // The image of node 0 plays no part.
    velmo::online::FindRegEntry("FbType")->slots[0] = 12;
    uint8_t out = 9;
    ParamSupportedByVersion_Velmo("FBDivisor", "4.0a", 4, 0, &out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(EnumDriveTest, UserSetFilterOfNode0UsesTheDrive) {
  using velmo::catalogue::FilterByVersion;
  ConnectLogic(3);
  velmo::Lib().nodes.firmwareVersionText = "3.2a";
  auto f = FilterByVersion(0);
  EXPECT_TRUE(f.Keep("FBSrc"));
  EXPECT_TRUE(f.Keep("EncOutPPR"));
  EXPECT_TRUE(f.Keep("AFBMitEn"));
  EXPECT_FALSE(f.Keep("FbType"));
  EXPECT_FALSE(f.Keep("BQ0K1"));
  // The drive is read once, when the filter is made.
  link().ClearLog();
  EXPECT_TRUE(f.Keep("KVP"));
  EXPECT_TRUE(link().Log().empty());

  ConnectLogic(4);
  velmo::Lib().nodes.firmwareVersionText = "4.0a";
  velmo::online::FindRegEntry("FilterType")->slots[0] = 2;
  EXPECT_TRUE(FilterByVersion(0).Keep("BQ0K1"));
  EXPECT_TRUE(FilterByVersion(0).Keep("FbType"));
  EXPECT_FALSE(velmo::catalogue::VersionFilter::ForDrive().Keep("BQ0K1"));  // no node: column flag
  velmo::online::FindRegEntry("FilterType")->slots[0] = 3;
  EXPECT_FALSE(FilterByVersion(0).Keep("BQ0K1"));

  // A drive of logic version 2: its firmware text is not used.
  ConnectLogic(2);
  velmo::Lib().nodes.firmwareVersionText = "";
  EXPECT_TRUE(FilterByVersion(0).Keep("GearIn"));
  EXPECT_FALSE(FilterByVersion(0).Keep("FBSrc"));
}

TEST_F(EnumDriveTest, MitutoyoIsNotOfferedOnTheSerialLink) {
  ConnectLogic(3);
  EXPECT_EQ(IdxStr("AuxFBType", 6), "<false>");
  EXPECT_EQ(IdxStr("AuxFBType", 4), "EnDat 2.1");
}

}  // namespace
