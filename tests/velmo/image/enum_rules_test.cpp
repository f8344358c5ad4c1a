// The enumeration rules that depend on the node, the drive and its firmware,
// here on offline nodes and on node 0 with no drive to ask.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "commvelmo/state.h"
#include "velmo.h"
#include "velmo/image/enum_rules.h"
#include "velmo/library.h"

namespace {

using velmo::catalogue::FileTextToValue;
using velmo::catalogue::ValueToFileText;

constexpr const char* kAllMitutoyoFaults =
    "Detected a CRC error on last data transfer;Data transfer started but did not complete;"
    "UART frame error;UART over run error;Data transfer did not start;"
    "Mitutoyo encoder reported a system error;Mitutoyo reported a request error";

class EnumRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }
  void TearDown() override { velmo::ResetLibrary(); }

  static void UseNode(int32_t node) { velmo::Lib().nodes.currentNode = node; }

  static std::string ValStr(const char* name, int32_t value) {
    char text[300];
    std::memset(text, 'x', sizeof text);
    text[sizeof text - 1] = '\0';
    if (!GetValStr_Velmo(name, value, text)) {
      EXPECT_EQ(text[0], 'x') << "written although false";
      return "<false>";
    }
    EXPECT_LT(std::strlen(text), 226u);
    return text;
  }
  static std::string IdxStr(const char* name, int32_t index) {
    char text[300] = "untouched";
    if (!GetIdxStr_Velmo(name, index, text)) return "<false>";
    return text;
  }
};

TEST_F(EnumRulesTest, EncOut14OnOfflineNodesFollowsTheProgrammableFlag) {
  for (int32_t node = 1; node <= 6; ++node) {
    SCOPED_TRACE(node);
    UseNode(node);
    velmo::Lib().nodes.At(node)->programmableEncoder = 0;
    EXPECT_EQ(ValStr("EncOut", 14), "32768");
    EXPECT_EQ(IdxStr("EncOut", 15), "32768");
    EXPECT_EQ(ValueToFileText("EncOut", 14, node), "32768");
    velmo::Lib().nodes.At(node)->programmableEncoder = 1;
    EXPECT_EQ(ValStr("EncOut", 14), "Programmable (32768)");
    EXPECT_EQ(IdxStr("EncOut", 15), "Programmable (32768)");
    EXPECT_EQ(ValueToFileText("EncOut", 14, node), "Programmable_(32768)");
    // The other counts never change.
    EXPECT_EQ(ValStr("EncOut", 13), "20000");
    EXPECT_EQ(IdxStr("EncOut", 8), "2500");
  }
}

TEST_F(EnumRulesTest, EncOut14OnNode0WithoutADriveIsTheFixedCount) {
  UseNode(0);
  velmo::Lib().nodes.firmwareVersionText = "3.1a";
  EXPECT_EQ(ValStr("EncOut", 14), "32768");
  EXPECT_EQ(IdxStr("EncOut", 15), "32768");
  EXPECT_EQ(ValueToFileText("EncOut", 14, 0), "32768");
  // The flag of node 0 plays no part.
  velmo::Lib().nodes.At(0)->programmableEncoder = 1;
  EXPECT_EQ(ValStr("EncOut", 14), "32768");
  // The node passed decides, not the current node.
  velmo::Lib().nodes.At(2)->programmableEncoder = 1;
  EXPECT_EQ(ValueToFileText("EncOut", 14, 2), "Programmable_(32768)");
}

// A file of a drive without the programmable count holds "32768"; read where
// the drive's firmware has no EncOutPPR it is value 14, whatever the node.
TEST_F(EnumRulesTest, FileTextOfTheFixedCountReadsAs14WhenTheDriveLacksIt) {
  for (int32_t node : {0, 1, 6}) {
    SCOPED_TRACE(node);
    EXPECT_EQ(FileTextToValue("EncOut", "32768", node), 14);
    EXPECT_EQ(FileTextToValue("EncOut", "Programmable_(32768)", node), 14);
    EXPECT_EQ(FileTextToValue("EncOut", "Programmable (32768)", node), -2);
    EXPECT_EQ(FileTextToValue("EncOut", "2500", node), 15);
  }
}

TEST_F(EnumRulesTest, MitutoyoFaultBitsCombineOnNode0) {
  UseNode(0);
  struct Case {
    int32_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, "No Faults"},
      {4, "UART frame error"},  // a single bit is an entry of its own
      {5, "Detected a CRC error on last data transfer;UART frame error"},
      {96, "Mitutoyo encoder reported a system error;Mitutoyo reported a request error"},
      {128, ""},  // no bit known: empty text, still true
      {256 + 2, "Data transfer started but did not complete"},
      {127, kAllMitutoyoFaults},
      {-1, kAllMitutoyoFaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ValStr("AuxFBMitFlt", c.value), c.text);
  }
  EXPECT_EQ(std::strlen(kAllMitutoyoFaults), 225u);
  // The library keeps the last combined text.
  ValStr("AuxFBMitFlt", 5);
  EXPECT_STREQ(velmo::Lib().combinedFaultText.data(),
               "Detected a CRC error on last data transfer;UART frame error");
}

TEST_F(EnumRulesTest, MitutoyoFaultBitsDoNotCombineElsewhere) {
  UseNode(2);
  EXPECT_EQ(ValStr("AuxFBMitFlt", 5), "<false>");
  EXPECT_EQ(ValStr("AuxFBMitFlt", 8), "UART over run error");
  UseNode(0);
  EXPECT_EQ(IdxStr("AuxFBMitFlt", 8), "<false>");
  EXPECT_EQ(ValStr("FaultCode", 5 + 128), "<false>");  // other enumerations never combine
  EXPECT_EQ(GetValIdx_Velmo("AuxFBMitFlt", 5, nullptr), -2);
  EXPECT_FALSE(ValueToFileText("AuxFBMitFlt", 5, 0).has_value());
}

TEST_F(EnumRulesTest, FaultCode8KeepsItsTextWithoutALogicVersion4Drive) {
  for (int32_t node : {0, 1}) {
    UseNode(node);
    EXPECT_EQ(ValStr("FaultCode", 8), "Motor l-l or l-n Short");
    EXPECT_EQ(IdxStr("FaultCode", 8), "Motor l-l or l-n Short");
  }
}

TEST_F(EnumRulesTest, MitutoyoFeedbackTypeIsOfferedOnlyWhereTheFieldbusHasIt) {
  UseNode(0);
  EXPECT_EQ(IdxStr("AuxFBType", 6), "<false>");  // no fieldbus FPGA to ask
  EXPECT_EQ(IdxStr("AuxFBType", 5), "EnDat 2.1 Linear");
  EXPECT_EQ(ValStr("AuxFBType", 6), "Mitutoyo");  // by value it is always named
  UseNode(1);
  EXPECT_EQ(IdxStr("AuxFBType", 6), "Mitutoyo");
}

}  // namespace
