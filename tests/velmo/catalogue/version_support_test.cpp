// Version support: the column a firmware text selects, the support matrix
// over it, and the rules that consult a node's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "commvelmo/state.h"
#include "velmo.h"
#include "velmo/image/version_rules.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace {

using velmo::catalogue::kNoNode;

class VersionSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }
  void TearDown() override { velmo::ResetLibrary(); }

  static int Supported(const char* name, const char* text, int32_t logic, int32_t node = kNoNode) {
    uint8_t out = 77;
    EXPECT_EQ(ParamSupportedByVersion_Velmo(name, text, logic, node, &out), 0);
    EXPECT_TRUE(out == 0 || out == 1) << int(out);
    return out;
  }

  static void SetSlot(const char* name, int32_t node, int32_t raw) {
    velmo::online::RegEntry* e = velmo::online::FindRegEntry(name);
    ASSERT_NE(e, nullptr) << name;
    e->slots[static_cast<std::size_t>(node)] = raw;
  }
};

// One firmware text per column, each with its revision letter; the first is
// an old drive (logic version 2) whose text is not looked at.
struct Firmware {
  const char* text;
  int32_t logic;
};
const Firmware kFirmware[15] = {
    {"3.1a", 2},   {"2.0a", 3},   {"2.1b", 3},   {"S1.0a", 3},  {"S2.0c", 3},
    {"3.0a", 3},   {"3.1d", 3},   {"3.2a", 3},   {"4.0b", 4},   {"102.7a", 3},
    {"105.2a", 3}, {"106.1b", 3}, {"100.9a", 3}, {"103.0a", 3}, {"104.4z", 3},
};

// Expected answer for each of the fifteen firmware texts above, without a node.
struct MatrixCase {
  const char* name;
  const char* answers;
};
const MatrixCase kMatrix[] = {
    {"KVP", "111111111111111"},
    {"Command", "111111111111111"},
    {"DInp1 (EnbHWInp)", "111111111111111"},
    {"Velocity", "111111111111111"},
    {"SerialNum", "011111111111111"},
    {"DInp1Pol", "011111111111111"},
    {"VerLW", "011111111111111"},
    {"AFBSrc", "000111111111111"},
    {"AuxFBType", "000111111111111"},
    {"EnDatPPR", "000111111111111"},
    {"FltRstMode", "000001111111111"},
    {"ISPErase", "000001111111111"},
    {"EncOutPPR", "000000111111111"},
    {"AuxFBMitFlt", "000000011111111"},
    {"FaultHistory", "000000011111111"},
    {"GearIn", "111001111111111"},
    {"GearOut", "111001111111111"},
    {"PosErrorMax", "001001111111111"},
    {"FbType", "000000001000000"},
    {"FilterType", "000000001000000"},
    {"FBDivisor", "000000001101001"},
    {"BQ0K1", "000000000011000"},
    {"BQ3B2", "000000000011000"},
};

TEST_F(VersionSupportTest, MatrixOverFirmwareTexts) {
  for (const MatrixCase& m : kMatrix) {
    for (int c = 0; c < 15; ++c) {
      SCOPED_TRACE(std::string(m.name) + " with " + kFirmware[c].text);
      EXPECT_EQ(Supported(m.name, kFirmware[c].text, kFirmware[c].logic), m.answers[c] - '0');
    }
  }
}

TEST_F(VersionSupportTest, FirmwareTextRules) {
  struct Case {
    const char* name;
    const char* text;
    int32_t logic;
    int expected;
  };
  const Case cases[] = {
      // Below logic version 3 only column 0 counts, whatever the text.
      {"PosErrorMax", "2.1a", 2, 0},
      {"PosErrorMax", "", 2, 0},
      {"KVP", "", 2, 1},
      {"KVP", "x", -5, 1},
      {"FbType", "4.0a", 2, 0},
      // The revision letter is dropped before comparing, so exactly one
      // character must follow the release.
      {"PosErrorMax", "2.0a", 3, 0},
      {"PosErrorMax", "2.1a", 3, 1},
      {"FbType", "4.0a", 3, 1},
      {"FbType", "3.2a", 3, 0},
      {"FbType", "4.0", 4, 0},       // too short once the letter is dropped
      {"FbType", "4.0ab", 4, 1},     // "4.0a" is no release either
      {"GearIn", "S1.0a", 3, 0},
      // Shorter than four characters: nothing is supported.
      {"KVP", "3.1", 3, 0},
      {"KVP", "3.1", 4, 0},
      {"ARF0", "", 3, 0},
      // Families by the first four characters of the shortened text.
      {"FbType", "105.a", 3, 0},
      {"FBDivisor", "106.", 3, 1},   // "106" has no four characters: unknown firmware
      {"FBDivisor", "102.x", 3, 1},
      {"FBDivisor", "105.3x", 3, 0},
      // An unknown firmware supports everything.
      {"FbType", "107.0a", 3, 1},
      {"BQ0K1", "107.0a", 3, 1},
      {"FbType", "4.1a", 4, 1},
      {"FbType", "s1.0a", 3, 1},
      // Unknown names and other spellings have no row.
      {"kvp", "3.1a", 3, 0},
      {"NoSuchVar", "107.0a", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.text + "' " + std::to_string(c.logic));
    EXPECT_EQ(Supported(c.name, c.text, c.logic), c.expected);
  }
}

TEST_F(VersionSupportTest, BiQuadCoefficientsOn105And106NeedLogicVersion3) {
  for (const char* text : {"105.0a", "106.3b"}) {
    for (const char* name : {"BQ0B2", "BQ2K1", "BQ3K2"}) {
      SCOPED_TRACE(std::string(name) + " " + text);
      EXPECT_EQ(Supported(name, text, 3), 1);
      EXPECT_EQ(Supported(name, text, 4), 0);
      EXPECT_EQ(Supported(name, text, 5), 0);
      EXPECT_EQ(Supported(name, text, 2), 0);
      EXPECT_EQ(Supported(name, text, 3, 2), 1);
      EXPECT_EQ(Supported(name, text, 4, 2), 0);
    }
  }
  // The rule is for the coefficients only.
  EXPECT_EQ(Supported("FBDivisor", "106.3b", 4), 1);
}

// On the "4.0" column a node's settings decide the BiQuad coefficients and FBDivisor.
TEST_F(VersionSupportTest, Column40FollowsTheNodesSettings) {
  struct Case {
    int32_t filterType;
    int32_t fbType;
    int biquad;
    int fbDivisor;
  };
  const Case cases[] = {
      {2, 12, 1, 1}, {2, 13, 1, 1}, {3, 15, 0, 0}, {3, 14, 0, 0}, {0, 11, 0, 0}, {2, 0, 1, 0},
  };
  for (int32_t node : {1, 2, 6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("node " + std::to_string(node) + " FilterType " +
                   std::to_string(c.filterType) + " FbType " + std::to_string(c.fbType));
      SetSlot("FilterType", node, c.filterType);
      SetSlot("FbType", node, c.fbType);
      EXPECT_EQ(Supported("BQ0K1", "4.0a", 4, node), c.biquad);
      EXPECT_EQ(Supported("BQ1B1", "4.0a", 3, node), c.biquad);
      EXPECT_EQ(Supported("FBDivisor", "4.0a", 4, node), c.fbDivisor);
      // Other columns and other variables ignore the node.
      EXPECT_EQ(Supported("BQ0K1", "105.1a", 3, node), 1);
      EXPECT_EQ(Supported("FBDivisor", "102.1a", 3, node), 1);
      EXPECT_EQ(Supported("FbType", "4.0a", 4, node), 1);
    }
  }
  // Without a node the column's own flags answer.
  SetSlot("FilterType", 2, 3);
  EXPECT_EQ(Supported("BQ0K1", "4.0a", 4), 0);
  EXPECT_EQ(Supported("FBDivisor", "4.0a", 4), 1);
  EXPECT_EQ(Supported("BQ0K1", "4.0a", 4, 7), 0);
  EXPECT_EQ(Supported("FBDivisor", "4.0a", 4, 7), 1);
}

// Node 0: FilterType comes from the image; FbType from the drive, and a drive
// that cannot be read does not have FBDivisor.
TEST_F(VersionSupportTest, Column40OnNode0WithoutALink) {
  SetSlot("FilterType", 0, 2);
  SetSlot("FbType", 0, 12);
  EXPECT_EQ(Supported("BQ2B1", "4.0a", 4, 0), 1);
  EXPECT_EQ(Supported("FBDivisor", "4.0a", 4, 0), 0);
  SetSlot("FilterType", 0, 3);
  EXPECT_EQ(Supported("BQ2B1", "4.0a", 4, 0), 0);
}

TEST_F(VersionSupportTest, ExportToleratesMissingArguments) {
  EXPECT_EQ(ParamSupportedByVersion_Velmo("KVP", "3.1a", 3, 0, nullptr), 0);
  uint8_t out = 5;
  EXPECT_EQ(ParamSupportedByVersion_Velmo(nullptr, "3.1a", 3, 0, &out), 0);
  EXPECT_EQ(out, 0);
  out = 5;
  EXPECT_EQ(ParamSupportedByVersion_Velmo("KVP", nullptr, 3, 0, &out), 0);
  EXPECT_EQ(out, 0);  // an empty text is too short
  out = 5;
  EXPECT_EQ(ParamSupportedByVersion_Velmo("KVP", nullptr, 2, 0, &out), 0);
  EXPECT_EQ(out, 1);
}

TEST_F(VersionSupportTest, FilterByVersion) {
  using velmo::catalogue::FilterByVersion;
  using velmo::catalogue::VersionFilter;
  // Offline nodes keep every candidate.
  for (int32_t node = 1; node <= 6; ++node) {
    auto f = FilterByVersion(node);
    EXPECT_TRUE(f.Keep("FbType"));
    EXPECT_TRUE(f.Keep("BQ0K1"));
    EXPECT_TRUE(f.Keep("NoSuchVar"));
  }
  // Node 0 with no drive to read: logic version 0, so column 0 decides, and a
  // name without a row is dropped.
  velmo::Lib().nodes.firmwareVersionText = "4.0a";
  for (const VersionFilter& f : {FilterByVersion(0), VersionFilter::ForDrive()}) {
    EXPECT_TRUE(f.Keep("KVP"));
    EXPECT_TRUE(f.Keep("GearIn"));
    EXPECT_FALSE(f.Keep("FbType"));
    EXPECT_FALSE(f.Keep("DInp1Pol"));
    EXPECT_FALSE(f.Keep("kvp"));
    EXPECT_FALSE(f.Keep("NoSuchVar"));
  }
  // The filter serves the catalogue's user parameter selection.
  auto all = velmo::catalogue::Cat().UserNvParams();
  auto kept = velmo::catalogue::Cat().UserNvParams(FilterByVersion(0).AsDescriptorFilter());
  EXPECT_LT(kept.size(), all.size());
  for (const auto* d : kept) EXPECT_TRUE(FilterByVersion(0).Keep(d->name)) << d->name;
  EXPECT_EQ(velmo::catalogue::Cat().UserNvParams(FilterByVersion(3).AsDescriptorFilter()).size(),
            all.size());
}

}  // namespace
