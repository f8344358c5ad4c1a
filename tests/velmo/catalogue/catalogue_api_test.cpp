// The exported catalogue queries.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "velmo.h"
#include "velmo/library.h"

namespace {

// Calls the exported C-style queries with plain numbers, names and buffers, and checks two things
// per call: the 0 or 1 it returns and what it did to the caller's memory. A return of 1 goes with
// a filled buffer, and a return of 0 with a buffer that still holds its starting value. The
// library is reset before and after each test, so state left by one test does not reach the next.
class CatalogueApiTest : public ::testing::Test {
 protected:
  void SetUp() override { velmo::ResetLibrary(); }
  void TearDown() override { velmo::ResetLibrary(); }
};

// A 24-byte name area with a recognisable fill.
struct NameArea {
  char bytes[24];
  // None of the expected names contains '#', so a surviving '#' marks a byte that was not written.
  // The fill also leaves the area without a NUL, so the string comparisons depend on the query
  // writing its own.
  NameArea() { std::memset(bytes, '#', sizeof bytes); }
  bool Untouched() const {
    for (char c : bytes) {
      if (c != '#') return false;
    }
    return true;
  }
};

TEST_F(CatalogueApiTest, VariableNames) {
  EXPECT_EQ(GetVarNum_Velmo(), 159);
  struct Case {
    int32_t number;
    const char* name;  // nullptr: no variable
  };
  const Case cases[] = {
      {1, "AFBDivisorSrc"}, {5, "AFBSrc"},      {45, "DInp1 (EnbHWInp)"}, {51, "DInp3 (InhibitCCW)"},
      {77, "FAULTHISPNTR"}, {159, "VerLW"},     {0, nullptr},             {160, nullptr},
      {-1, nullptr},        {INT32_MIN, nullptr}, {INT32_MAX, nullptr},
  };
  for (const Case& c : cases) {
    NameArea area;
    const uint8_t found = GetVarName_Velmo(c.number, area.bytes);
    if (c.name == nullptr) {
      EXPECT_EQ(found, 0) << c.number;
      EXPECT_TRUE(area.Untouched()) << c.number;
    } else {
      EXPECT_EQ(found, 1) << c.number;
      EXPECT_STREQ(area.bytes, c.name);
      // Nothing past the NUL is written.
      EXPECT_EQ(area.bytes[std::strlen(c.name) + 1], '#') << c.number;
    }
  }
}

TEST_F(CatalogueApiTest, StandardNames) {
  struct Case {
    const char* given;
    const char* standard;  // nullptr: unknown
  };
  // Letter case is the one difference a lookup forgives. A dropped inner blank or an added
  // trailing blank makes the name unknown.
  const Case cases[] = {
      {"kvp", "KVP"},
      {"tqkspan", "TQKSpan"},
      {"DINP2 (INHIBITCW)", "DInp2 (InhibitCW)"},
      {"Setups2-2", "SetupS2-2"},
      {"dinp2(inhibitcw)", nullptr},
      {"kvp ", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    NameArea area;
    const uint8_t found = GetStdVarName_Velmo(c.given, area.bytes);
    if (c.standard == nullptr) {
      EXPECT_EQ(found, 0) << c.given;
      EXPECT_TRUE(area.Untouched()) << c.given;
    } else {
      EXPECT_EQ(found, 1) << c.given;
      EXPECT_STREQ(area.bytes, c.standard);
    }
  }
}

// Output of the number query must be accepted by the name query and come back unchanged, which
// ties the two lookups together for the whole catalogue.
TEST_F(CatalogueApiTest, EveryNumberedNameRoundTrips) {
  for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
    char name[24] = {};
    char standard[24] = {};
    ASSERT_EQ(GetVarName_Velmo(n, name), 1) << n;
    EXPECT_EQ(GetStdVarName_Velmo(name, standard), 1) << name;
    EXPECT_STREQ(standard, name);
  }
}

using FlagQuery = uint8_t (*)(const char*, uint8_t*);

// Each flag query over the whole catalogue: set exactly on the listed names.
TEST_F(CatalogueApiTest, FlagQueriesAnswerTheirFlag) {
  struct Case {
    const char* query;
    FlagQuery fn;
    std::set<std::string> setOn;
  };
  const Case cases[] = {
      {"EnabledUnchange_Velmo", EnabledUnchange_Velmo, {"PWMFreq"}},
      {"TQKSelect_Velmo",
       TQKSelect_Velmo,
       {"DPoles", "I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "KIP", "KVP", "MTempLimit", "MTempLimitPol"}},
  };
  for (const Case& c : cases) {
    for (int32_t n = 1; n <= 159; ++n) {
      char name[24] = {};
      ASSERT_EQ(GetVarName_Velmo(n, name), 1);
      // Starting at 7, neither 0 nor 1, shows that the query stored its answer even when that
      // answer is 0.
      uint8_t value = 7;
      EXPECT_EQ(c.fn(name, &value), 1) << c.query << " " << name;
      EXPECT_EQ(value, c.setOn.count(name) ? 1 : 0) << c.query << " " << name;
    }
  }
}

TEST_F(CatalogueApiTest, StatusVariables) {
  struct Case {
    const char* name;
    uint8_t status;
  };
  // The answers agree with index 6 of the flag patterns in catalogue_test.cpp. FaultHistory has
  // index 6 without index 0 and gives 1, while HSOT has index 0 without index 6 and gives 0.
  const Case cases[] = {
      {"velfb", 1},        {"DInp1 (EnbHWInp)", 1}, {"FaultHistory", 1}, {"AuxFBComAng", 1},
      {"TQKExtFaults", 1}, {"DInp1", 1},            {"KVP", 0},          {"LogicVer", 0},
      {"Model", 0},        {"FAULTHISPNTR", 0},     {"HSOT", 0},
  };
  for (const Case& c : cases) {
    uint8_t value = 7;
    EXPECT_EQ(StatVar_Velmo(c.name, &value), 1) << c.name;
    EXPECT_EQ(value, c.status) << c.name;
  }
}

TEST_F(CatalogueApiTest, UnknownNamesAndMissingAreasAnswerFalse) {
  const FlagQuery queries[] = {StatVar_Velmo, TQKSelect_Velmo, EnabledUnchange_Velmo};
  for (FlagQuery q : queries) {
    for (const char* name : {"", "NoSuchVar", "pwmfreq ", "dinp1(enbhwinp)"}) {
      uint8_t value = 7;
      EXPECT_EQ(q(name, &value), 0) << name;
      EXPECT_EQ(value, 7) << name;
    }
    uint8_t value = 7;
    EXPECT_EQ(q(nullptr, &value), 0);
    EXPECT_EQ(value, 7);
    // PWMFreq is a known name, so the null area alone must cause the 0.
    EXPECT_EQ(q("PWMFreq", nullptr), 0);
  }
  char name[24] = {};
  EXPECT_EQ(GetVarName_Velmo(1, nullptr), 0);
  EXPECT_EQ(GetStdVarName_Velmo(nullptr, name), 0);
  EXPECT_EQ(GetStdVarName_Velmo("KVP", nullptr), 0);
}

}  // namespace
