// The catalogue held against the drive's variable tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "velmo/catalogue/catalogue.h"
#include "velmo/library.h"

namespace velmo::catalogue {
namespace {

// The variables in catalogue order: variable number n is entry n - 1.
const std::vector<std::string> kOrder = {
    "AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBMitEn", "AFBSrc", "ARF0",
    "ARF1", "AuxFBComAng", "AuxFBDivisor", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm",
    "AuxFBMitFlt", "AuxFBPTCFlt", "AuxFBSCDFlt", "AuxFBType", "BatFDis", "BQ0B2",
    "BQ0K1", "BQ0B1", "BQ0K2", "BQ1B2", "BQ1K1", "BQ1B1",
    "BQ1K2", "BQ2B2", "BQ2K1", "BQ2B1", "BQ2K2", "BQ3B2",
    "BQ3K1", "BQ3B1", "BQ3K2", "CmdF0", "CmdGain", "CmdIn",
    "CmdInNullEnb", "CmdOffset", "CmdSrc", "Command", "CommMode", "CommOff",
    "DeadBand", "DInp1", "DInp1 (EnbHWInp)", "DInp1Pol", "DInp2", "DInp2 (InhibitCW)",
    "DInp2Pol", "DInp3", "DInp3 (InhibitCCW)", "DInp3Pol", "DInp4", "DInp4 (MSInp1)",
    "DInp4Pol", "DM1Map", "DM2Map", "DPoles", "DriveOK", "EEData",
    "EEFuncDone", "EMUAI", "EMUBI", "EMUFunc", "Enabled", "EnbHWInp",
    "EncOut", "EncOutPPR", "EncOutZOffset", "EnDatDistMT", "EnDatNumClks", "EnDatPPR",
    "EnInhibitCCW", "EnInhibitCW", "ExtFaults", "FaultCode", "FAULTHISPNTR", "FaultHistory",
    "FBDivisor", "FBSrc", "FbType", "FilterType", "FltDiag", "FltRstMode",
    "FoldBack", "FTFail", "FTPass", "GearIn", "GearOut", "HallInp",
    "HSInp1", "HSInp1Pol", "HSOT", "HSTemp", "HstSet", "I2TF0",
    "I2TTrip", "IdCmd", "IdFB", "IFB", "ILmtMinus", "ILmtPlus",
    "InhibitCCW", "InhibitCW", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram",
    "ISPVerify", "ITF0", "ITMode", "IUOffset", "IVOffset", "KII",
    "KIP", "KPP", "KVFF", "KVI", "KVP", "LogicVer",
    "Model", "MSInp1", "MTemp", "MTempLimit", "MTempLimitPol", "MTRAddress",
    "MTRData", "OpMode", "PosCmdSrc", "PosErrorMax", "PosFB", "PosFBMTrn",
    "PWMFreq", "PWMLo", "PWMMinus", "PWMPlus", "SelTQKParam", "SerialNum",
    "SetupS1", "SetupS2", "SetupS2-1", "SetupS2-2", "TQKDiag", "TQKDiagEnb",
    "TQKExtFaults", "TQKPosMT", "TQKRcv", "TQKRdy", "TQKSpan", "SixStep",
    "SWClrFlt", "SWEnable", "VBus", "VBusOV", "VBusRG", "VBusUV",
    "VelFB", "Velocity", "VerLW",
};

// Searching backwards from position 0 can match at the very start and nowhere else, so this is a
// prefix test. It picks out the 16 names from BQ0B2 to BQ3K2, which several tests handle as one
// group.
bool IsBiquad(const std::string& name) { return name.rfind("BQ", 0) == 0; }

// Flags set, as index ranges ("1-5, 10-13"), with the number of variables
// that carry exactly that pattern and their names.
struct FlagPattern {
  const char* flagsSet;
  // Stated separately from the list so that it can be checked twice: against the number of names
  // below, and against how many catalogue variables carry the pattern.
  int count;
  std::vector<std::string> names;
};

// The counts add up to 159, one row per variable. Giving a variable other flags means moving its
// name to another row and adjusting both counts, or adding a row if no other variable has that
// pattern.
const std::vector<FlagPattern> kFlagPatterns = {
    {"1-5, 10-13", 33, {"ARF0", "ARF1", "BatFDis", "CmdF0", "CmdInNullEnb", "CmdSrc", "Command", "CommMode", "CommOff", "DInp1Pol", "DInp2Pol", "DInp3Pol", "DInp4Pol", "DM1Map", "DM2Map", "EncOut", "EncOutPPR", "EncOutZOffset", "FBDivisor", "FBSrc", "FbType", "FilterType", "FltDiag", "FltRstMode", "HSInp1Pol", "ITMode", "KPP", "KVFF", "KVI", "OpMode", "PosCmdSrc", "PosErrorMax", "TQKSpan"}},
    {"0, 1, 3-6, 10-13", 33, {"CmdIn", "DInp1 (EnbHWInp)", "DInp2 (InhibitCW)", "DInp3 (InhibitCCW)", "DInp4 (MSInp1)", "DriveOK", "EMUAI", "EMUBI", "Enabled", "EnbHWInp", "FaultCode", "FoldBack", "HallInp", "HSInp1", "HSTemp", "IdFB", "IFB", "InhibitCCW", "InhibitCW", "MSInp1", "MTemp", "PosFB", "PosFBMTrn", "PWMLo", "SetupS1", "SetupS2", "SetupS2-1", "SetupS2-2", "TQKPosMT", "SixStep", "VBus", "VelFB", "Velocity"}},
    {"1-3, 10-13", 16, {"BQ0B2", "BQ0K1", "BQ0B1", "BQ0K2", "BQ1B2", "BQ1K1", "BQ1B1", "BQ1K2", "BQ2B2", "BQ2K1", "BQ2B1", "BQ2K2", "BQ3B2", "BQ3K1", "BQ3B1", "BQ3K2"}},
    {"0, 3-6, 10-13", 14, {"DInp1", "DInp2", "DInp3", "DInp4", "EEData", "EEFuncDone", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify", "TQKDiagEnb", "TQKRcv", "TQKRdy"}},
    {"2-5, 10-13", 11, {"DeadBand", "EMUFunc", "HstSet", "IdCmd", "ITF0", "IUOffset", "IVOffset", "TQKDiag", "VBusOV", "VBusRG", "VBusUV"}},
    {"0, 1, 3, 5, 6, 11-13", 9, {"AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm", "AuxFBMitFlt", "AuxFBPTCFlt", "AuxFBSCDFlt", "EnDatDistMT", "EnDatPPR"}},
    {"1-5, 7, 10-13", 7, {"DPoles", "I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "KIP", "KVP"}},
    {"1-3, 5, 10, 11, 13", 5, {"AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBMitEn", "AFBSrc"}},
    {"0, 1, 3-5, 10-13", 4, {"LogicVer", "Model", "SerialNum", "VerLW"}},
    {"3-5, 10-13", 3, {"FAULTHISPNTR", "KII", "MTRAddress"}},
    {"1-5, 10-12", 2, {"CmdGain", "CmdOffset"}},
    {"1, 2, 4, 5, 10-13", 2, {"EnInhibitCCW", "EnInhibitCW"}},
    {"0, 1, 3-6, 10-12", 2, {"ExtFaults", "TQKExtFaults"}},
    {"0, 2-5, 10, 11", 2, {"FTFail", "FTPass"}},
    {"1, 2, 4, 10-13", 2, {"GearIn", "GearOut"}},
    {"2-5, 7, 10-13", 2, {"MTempLimit", "MTempLimitPol"}},
    {"1-5, 10, 11, 13", 2, {"PWMMinus", "PWMPlus"}},
    {"1, 3-5, 10-13", 2, {"SWClrFlt", "SWEnable"}},
    {"1-3, 5, 10-13", 1, {"AuxFBDivisor"}},
    {"1-3, 5, 10-12", 1, {"AuxFBType"}},
    {"0, 3, 5, 11, 13", 1, {"EnDatNumClks"}},
    {"1, 3, 4, 6, 11, 13", 1, {"FaultHistory"}},
    {"0, 1, 3-5, 10-12", 1, {"HSOT"}},
    {"0, 3-5, 10-13", 1, {"MTRData"}},
    {"2-5, 9-13", 1, {"PWMFreq"}},
    {"1-5, 8, 10-13", 1, {"SelTQKParam"}},
};

// Turns the index text into an array of 0 and 1 that can be compared directly with a descriptor's
// flags. "0, 3-5" splits into "0" and " 3-5" and sets indices 0, 3, 4 and 5, both ends of a range
// included. Indices must stay below kFlagCount because they address the array directly.
std::array<std::uint8_t, kFlagCount> ParseFlags(const std::string& text) {
  std::array<std::uint8_t, kFlagCount> flags{};
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto dash = part.find('-');
    // Without a dash, find gives npos and substr(0, npos) is the whole part, so a single index and
    // the start of a range are read the same way. stoi skips the blank that follows a comma.
    const int from = std::stoi(part.substr(0, dash));
    const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
    for (int i = from; i <= to; ++i) flags[static_cast<std::size_t>(i)] = 1;
  }
  return flags;
}

// Resets the library around each test because the catalogue can be rewritten at run time, and a
// changed data type would otherwise show up in later tests.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLibrary(); }
  void TearDown() override { ResetLibrary(); }
  // Hands out the catalogue as const, so tests that just read it cannot rewrite it by accident.
  // The rewrite test calls catalogue::Cat() itself to get a mutable reference.
  static const Catalogue& cat() { return catalogue::Cat(); }
  // A missing name is recorded as a failure but does not end the test: the end marker stands in,
  // so callers can still read fields and later names are still checked. The result refers to the
  // library's own entry, so a call made after a rewrite shows the new value.
  static const Descriptor& Var(const std::string& name) {
    const Descriptor* d = cat().FindVar(name);
    EXPECT_NE(d, nullptr) << name;
    return d != nullptr ? *d : cat().EndMarker();
  }
};

// Ties the three ways of reaching a variable together: by number, by name and back from descriptor
// to number must all agree with kOrder. Inserting a name in the middle of the catalogue would
// shift the numbers of the names after it and fail here.
TEST_F(CatalogueTest, OrderGivesTheVariableNumbers) {
  ASSERT_EQ(kOrder.size(), 159u);
  EXPECT_EQ(cat().VariableCount(), 159);
  // One more than the variable count, because the end marker is an entry too.
  EXPECT_EQ(cat().EntryCount(), 160);
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    const auto number = static_cast<std::int32_t>(i + 1);
    const Descriptor* d = cat().ByNumber(number);
    // Fatal, unlike the checks around it, since the next line dereferences the pointer.
    ASSERT_NE(d, nullptr) << number;
    EXPECT_STREQ(d->name, kOrder[i].c_str()) << number;
    EXPECT_EQ(cat().NumberOf(*d), number);
    // Compares pointers, so lookup by name must return the same entry as lookup by number and not
    // merely an equal one.
    EXPECT_EQ(cat().FindVar(kOrder[i]), d) << kOrder[i];
  }
  // 160 is where the end marker sits, one past the last variable. It must give null like other
  // numbers out of range, not the marker.
  for (std::int32_t outside : {0, -1, 160, 161, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(cat().ByNumber(outside), nullptr) << outside;
  }
}

TEST_F(CatalogueTest, EndMarkerHasNoNameAndIsNeverFound) {
  const Descriptor& marker = cat().EndMarker();
  EXPECT_TRUE(marker.IsEndMarker());
  EXPECT_EQ(marker.refNumber, -1);
  EXPECT_STREQ(marker.description, "Table terminator");
  // 0 is free to mean "no number" because variable numbers start at 1.
  EXPECT_EQ(cat().NumberOf(marker), 0);
  EXPECT_EQ(kDescriptorTable.size(), 160u);
  EXPECT_EQ(kDescriptorTable.back().name, nullptr);
  for (const Descriptor& d : cat().Variables()) EXPECT_FALSE(d.IsEndMarker());
  // A descriptor from outside the catalogue has no number.
  const Descriptor copy = *cat().FindVar("KVP");
  // The copy has the same name and fields as KVP, so the 0 shows that NumberOf goes by where a
  // descriptor lies and not by what it contains.
  EXPECT_EQ(cat().NumberOf(copy), 0);
}

// Checks the patterns from both sides: each listed name must carry its row's flags, and no
// unlisted variable may carry them. The set of seen names catches a name given in two rows, and
// its final size of 159 catches one that was left out.
TEST_F(CatalogueTest, EveryVariableHasExactlyItsFlagPattern) {
  std::set<std::string> seen;
  for (const FlagPattern& p : kFlagPatterns) {
    const auto expected = ParseFlags(p.flagsSet);
    EXPECT_EQ(static_cast<int>(p.names.size()), p.count) << p.flagsSet;
    for (const std::string& name : p.names) {
      EXPECT_TRUE(seen.insert(name).second) << name << " in two patterns";
      EXPECT_EQ(Var(name).flags, expected) << name << " should have flags " << p.flagsSet;
    }
    int carrying = 0;
    // Compares the whole array, so a variable with one extra flag does not count as carrying the
    // pattern.
    for (const Descriptor& d : cat().Variables()) carrying += d.flags == expected ? 1 : 0;
    EXPECT_EQ(carrying, p.count) << p.flagsSet;
  }
  EXPECT_EQ(seen.size(), 159u);
}

// Looks at the same flags as the pattern test, but through the Flag enumerators. It therefore also
// holds each enumerator to its position: renumbering one would fail here even with the table
// unchanged.
TEST_F(CatalogueTest, SingleFlagsNamedInTheFlagTable) {
  struct Case {
    Flag flag;
    bool setOnListed;  // true: set exactly on these; false: clear exactly on these
    std::set<std::string> names;
  };
  // With an empty name set the boolean decides for the whole catalogue: false means set on all
  // variables, as for standard, and true means set on none, as for reserved14.
  const std::vector<Case> cases = {
      {Flag::tqkSelectable, true,
       {"DPoles", "I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "KIP", "KVP", "MTempLimit", "MTempLimitPol"}},
      {Flag::tqkSelector, true, {"SelTQKParam"}},
      {Flag::enabledUnchangeable, true, {"PWMFreq"}},
      {Flag::flag10, false,
       {"AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm", "AuxFBMitFlt", "AuxFBPTCFlt",
        "AuxFBSCDFlt", "EnDatDistMT", "EnDatNumClks", "EnDatPPR", "FaultHistory"}},
      {Flag::standard, false, {}},
      {Flag::driveTransfer, false,
       {"AuxFBType", "CmdGain", "CmdOffset", "ExtFaults", "HSOT", "TQKExtFaults", "FTFail", "FTPass"}},
      {Flag::reserved14, true, {}},
      {Flag::reserved15, true, {}},
  };
  for (const Case& c : cases) {
    for (const Descriptor& d : cat().Variables()) {
      const bool listed = c.names.count(d.name) != 0;
      // For tqkSelector, SelTQKParam is listed and must have the flag. For driveTransfer, CmdGain
      // is listed and must lack it, while KVP is not listed and must have it.
      EXPECT_EQ(d.Has(c.flag), c.setOnListed ? listed : !listed)
          << d.name << " flag " << static_cast<int>(c.flag);
    }
  }
  // Among user parameters, only these four are not written over the fieldbus.
  const std::set<std::string> notOnFieldbus = {"EnInhibitCCW", "EnInhibitCW", "GearIn", "GearOut"};
  for (const Descriptor& d : cat().Variables()) {
    // Variables that are not user parameters are skipped, so this loop says nothing about their
    // fieldbus flag.
    if (!d.Has(Flag::userParam)) continue;
    EXPECT_EQ(d.Has(Flag::fieldbusWrite), notOnFieldbus.count(d.name) == 0) << d.name;
  }
}

TEST_F(CatalogueTest, MinimumLogicVersions) {
  const std::set<std::string> four = {"FbType", "FilterType"};
  const std::set<std::string> three = {
      "AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBMitEn", "AFBSrc", "AuxFBComAng", "AuxFBDivisor", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm", "AuxFBMitFlt", "AuxFBPTCFlt", "AuxFBSCDFlt", "AuxFBType", "DInp1Pol", "DInp2Pol", "DInp3Pol", "DInp4Pol", "EnDatDistMT", "EnDatNumClks", "EnDatPPR", "FaultHistory", "FBDivisor", "FBSrc", "FltRstMode", "HSInp1Pol", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify", "SerialNum", "TQKPosMT", "SWClrFlt", "VerLW",
  };
  for (const Descriptor& d : cat().Variables()) {
    // The lists are tried from the highest version down, and 2 is what remains. FbType gives 4,
    // BQ0B2 gives 3 through its prefix, and KVP gives 2. A new variable that needs a later version
    // must be added to a list, or 2 is expected of it.
    const int expected = four.count(d.name) ? 4 : (three.count(d.name) || IsBiquad(d.name)) ? 3 : 2;
    EXPECT_EQ(d.minLogicVersion, expected) << d.name;
  }
}

// The biquad variables are missing from the map because they share one type, which the second loop
// checks and then adds to the seen names. Only together do the two loops reach 159, so a variable
// without an expected type fails the last check.
TEST_F(CatalogueTest, DataTypes) {
  const std::map<std::int32_t, std::vector<std::string>> byType = {
      {0, {"AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBMitEn", "AFBSrc", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBPTCFlt", "AuxFBSCDFlt", "BatFDis", "CmdInNullEnb", "DInp1", "DInp1 (EnbHWInp)", "DInp1Pol", "DInp2", "DInp2 (InhibitCW)", "DInp2Pol", "DInp3", "DInp3 (InhibitCCW)", "DInp3Pol", "DInp4", "DInp4 (MSInp1)", "DInp4Pol", "DriveOK", "EEFuncDone", "EMUAI", "EMUBI", "Enabled", "EnbHWInp", "EnInhibitCCW", "EnInhibitCW", "FBSrc", "FltDiag", "FltRstMode", "FoldBack", "HSInp1", "HSInp1Pol", "InhibitCCW", "InhibitCW", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify", "ITMode", "KII", "MSInp1", "MTempLimitPol", "PWMLo", "SelTQKParam", "SetupS2-1", "SetupS2-2", "TQKDiag", "TQKDiagEnb", "TQKRcv", "TQKRdy", "TQKSpan", "SixStep", "SWClrFlt", "SWEnable"}},
      {1, {"AuxFBMitFlt", "CmdSrc", "CommMode", "DM1Map", "DM2Map", "DPoles", "EMUFunc", "EncOut", "FaultCode", "FbType", "FilterType", "OpMode", "PosCmdSrc", "TQKExtFaults"}},
      {2, {"Model"}},
      {3, {"AuxFBType"}},
      {11, {"CmdIn", "Command"}},
      {12, {"CommOff"}},
      {13, {"IdCmd"}},
      {14, {"DeadBand"}},
      {15, {"PWMFreq"}},
      {16, {"VelFB", "Velocity"}},
      {17, {"LogicVer"}},
      {18, {"VBusOV", "VBusRG", "VBusUV"}},
      {19, {"KVFF"}},
      {20, {"PosFB"}},
      {21, {"I2TTrip"}},
      {22, {"IdFB", "IFB"}},
      {24, {"EEData", "FTFail", "FTPass", "MTRAddress", "MTRData", "PosFBMTrn", "SetupS1", "SetupS2", "TQKPosMT"}},
      {25, {"KIP"}},
      {26, {"KVI"}},
      {27, {"KVP"}},
      {28, {"ARF0", "ARF1"}},
      {29, {"I2TF0"}},
      {30, {"ITF0"}},
      {31, {"KPP"}},
      {32, {"CmdF0"}},
      {33, {"SerialNum", "VerLW"}},
      {34, {"GearOut"}},
      {42, {"VBus"}},
      {43, {"ILmtMinus"}},
      {44, {"ILmtPlus"}},
      {51, {"HstSet"}},
      {52, {"IUOffset", "IVOffset"}},
      {53, {"MTemp", "MTempLimit"}},
      {54, {"HSTemp"}},
      {99, {"AuxFBMitAlrm", "FAULTHISPNTR", "FaultHistory"}},
      {241, {"HallInp"}},
      {242, {"GearIn"}},
      {243, {"AuxFBDivisor"}},
      {244, {"AuxFBComAng"}},
      {245, {"EncOutPPR", "EncOutZOffset", "EnDatDistMT"}},
      {246, {"EnDatPPR", "FBDivisor"}},
      {247, {"EnDatNumClks"}},
      {248, {"PosErrorMax"}},
      {601, {"CmdGain"}},
      {602, {"CmdOffset"}},
      {603, {"PWMMinus"}},
      {604, {"PWMPlus"}},
      {701, {"ExtFaults"}},
      {751, {"HSOT"}},
  };
  std::set<std::string> seen;
  for (const auto& [type, names] : byType) {
    for (const std::string& name : names) {
      EXPECT_TRUE(seen.insert(name).second) << name;
      EXPECT_EQ(Var(name).datatype, type) << name;
      // Reads the type a second time through the lookup by name, which must agree with the field
      // in the descriptor.
      EXPECT_EQ(cat().DataTypeOf(name), type) << name;
    }
  }
  for (const Descriptor& d : cat().Variables()) {
    if (IsBiquad(d.name)) {
      EXPECT_EQ(d.datatype, 752) << d.name;
      seen.insert(d.name);
    }
  }
  EXPECT_EQ(seen.size(), 159u);
}

// No variable in the type table has type 9, so the value can be told apart from a real answer.
// "BQ" and "BQ4B1" check that something which merely looks like a biquad name is not given the
// biquad type.
TEST_F(CatalogueTest, DataTypeOfUnknownNameIsNine) {
  for (const char* name : {"", "NoSuchVar", "KVP ", "BQ", "BQ4B1", "DInp1(EnbHWInp)"}) {
    EXPECT_EQ(cat().DataTypeOf(name), 9) << name;
  }
}

// "_" stands for a blank entry: a run of two to five blanks.
TEST_F(CatalogueTest, UnitSets) {
  struct Set {
    std::array<const char*, 4> units;
    std::vector<std::string> names;
  };
  // Units are compared character for character, including the leading blank or tab. PWMMinus needs
  // a row of its own because its second unit starts with a tab where PWMPlus has a blank.
  const std::vector<Set> sets = {
      {{" kRPM/V", " Arms/V", " kRPM/%", " Arms/%"}, {"CmdGain"}},
      {{" V", " V", " %", " %"}, {"CmdOffset"}},
      {{" RPM", " Arms", " RPM", " Arms"}, {"CmdIn", "Command", "PWMPlus"}},
      {{" RPM", "\tArms", " RPM", " Arms"}, {"PWMMinus"}},
      {{" RPM", " RPM", " RPM", " RPM"}, {"VelFB", "Velocity"}},
      {{" Arms", " Arms", " Arms", " Arms"}, {"I2TTrip", "IdCmd", "IdFB", "IFB"}},
      {{" Hz", " Hz", " Hz", " Hz"}, {"ARF0", "ARF1", "CmdF0", "I2TF0", "ITF0", "KPP", "KVI"}},
      {{" %", " %", " %", " %"}, {"ILmtMinus", "ILmtPlus", "KVFF"}},
      {{" degree", " degree", " degree", " degree"}, {"CommOff"}},
      {{" usec", " usec", " usec", " usec"}, {"DeadBand"}},
      {{" Poles", " Poles", " Poles", " Poles"}, {"DPoles"}},
      {{" degrees C", " degrees C", " degrees C", " degrees C"}, {"HSOT", "HSTemp", "HstSet"}},
      {{" milliamp", " milliamp", " milliamp", " milliamp"}, {"IUOffset", "IVOffset"}},
      {{" V/A(Nom)", " V/A(Nom)", " V/A(Nom)", " V/A(Nom)"}, {"KIP"}},
      {{" Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec"}, {"KVP"}},
      {{" Version", " Version", " Version", " Version"}, {"LogicVer", "VerLW"}},
      {{" Ohm", " Ohm", " Ohm", " Ohm"}, {"MTemp", "MTempLimit"}},
      {{" Revs", " Revs", " Revs", " Revs"}, {"PosErrorMax"}},
      {{" Turns", " Turns", " Turns", " Turns"}, {"PosFBMTrn", "TQKPosMT"}},
      {{" KHz", " KHz", " KHz", " KHz"}, {"PWMFreq"}},
      {{" Volts", " Volts", " Volts", " Volts"}, {"VBus", "VBusOV", "VBusRG", "VBusUV"}},
      {{"\t", "_", "_", "_"}, {"ExtFaults", "TQKExtFaults"}},
      {{"_", "\t  ", "_", "_"},
       {"AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm", "AuxFBMitFlt", "AuxFBPTCFlt",
        "AuxFBSCDFlt", "EnDatDistMT", "EnDatNumClks", "EnDatPPR"}},
  };
  // Any expected text but "_" must match exactly. For "_", strspn counts the leading blanks and
  // must cover the full length: three blanks pass, a single blank is too short, and a tab followed
  // by two blanks fails because the tab is not a blank.
  auto matches = [](const char* expected, const char* actual) {
    if (std::strcmp(expected, "_") != 0) return std::strcmp(expected, actual) == 0;
    const std::size_t n = std::strlen(actual);
    return n >= 2 && n <= 5 && std::strspn(actual, " ") == n;
  };
  std::set<std::string> listed;
  for (const Set& s : sets) {
    for (const std::string& name : s.names) {
      EXPECT_TRUE(listed.insert(name).second) << name;
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(matches(s.units[i], Var(name).units[i]))
            << name << " unit " << i << ": '" << Var(name).units[i] << "'";
      }
    }
  }
  // Variables in none of the sets, such as Model or MTRData, must have blanks in all four places.
  // A unit added to one of them needs a row above.
  for (const Descriptor& d : cat().Variables()) {
    if (listed.count(d.name)) continue;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(matches("_", d.units[i])) << d.name << " unit " << i << ": '" << d.units[i] << "'";
    }
  }
}

// Sorts each variable into one of three groups: an exact text, a bare "...", or any other text
// that is not empty and stays on one line. The exact texts are tried first, which is what lets
// GearIn and GearOut have an empty description.
TEST_F(CatalogueTest, Descriptions) {
  const std::map<std::string, std::string> quoted = {
      {"AuxFBSCDFlt",
       "Indicates that the amplitude of the sum of the sine and cosine signals is not with in +/-30% of "
       "the nominal 1.0 Vp-p"},
      {"OpMode", "Select between Torque, Velocity, or Position control modes"},
      {"SelTQKParam", "Determines whether the TQK motor parameters or drive parameters"},
      {"PWMFreq", "Set the value of the PWM frequency"},
      {"PosErrorMax",
       "Set the limit in revolutions for position following error when OpMode is set to Position"},
      {"FBSrc", "Selects whether feedback will be closed within the Base Unit or the Option Card"},
      {"FilterType", "Selects filter type default Anti-Resonance (ARfx) filters or BiQuad filters"},
      {"EncOutPPR",
       "Sets an arbitrary emulated encoder output's line count when EncOut variable is set to "
       "Programmable"},
      {"PWMLo", "Indicates whether the drive has switch to 5KHz"},
      {"TQKSpan", "Set whether the drive faults on any TQK error"},
      {"GearIn", ""},
      {"GearOut", ""},
  };
  const std::set<std::string> ellipsis = {"CmdGain", "CmdOffset", "CommMode", "I2TF0",  "I2TTrip",  "IdFB",
                                          "IFB",     "ITF0",      "ITMode",   "KVFF",   "PosCmdSrc"};
  for (const Descriptor& d : cat().Variables()) {
    // Must be fatal and come before the conversion, because building a std::string from a null
    // pointer is undefined behaviour.
    ASSERT_NE(d.description, nullptr) << d.name;
    const std::string text = d.description;
    if (auto it = quoted.find(d.name); it != quoted.end()) {
      EXPECT_EQ(text, it->second) << d.name;
    } else if (ellipsis.count(d.name)) {
      EXPECT_EQ(text, "...") << d.name;
    } else {
      EXPECT_FALSE(text.empty()) << d.name;
      EXPECT_NE(text, "...") << d.name;
      EXPECT_EQ(text.find('\n'), std::string::npos) << d.name;
    }
  }
}

// Groups the names by reference number and expects groups of one, apart from two numbers that are
// shared by a known pair. The biquad variables all have 0 and are kept out, since they would
// otherwise form one large group.
TEST_F(CatalogueTest, ReferenceNumbers) {
  std::map<std::int32_t, std::vector<std::string>> byRef;
  for (const Descriptor& d : cat().Variables()) {
    if (IsBiquad(d.name)) {
      EXPECT_EQ(d.refNumber, 0) << d.name;
    } else {
      byRef[d.refNumber].push_back(d.name);
    }
  }
  // The names were added while walking the catalogue, so their order counts: FaultHistory is
  // number 78 and FbType number 81. If the reference were missing, the subscript would create an
  // empty list and the comparison would fail.
  EXPECT_EQ(byRef[140], (std::vector<std::string>{"FaultHistory", "FbType"}));
  EXPECT_EQ(byRef[141], (std::vector<std::string>{"FBDivisor", "FilterType"}));
  for (const auto& [ref, names] : byRef) {
    if (ref != 140 && ref != 141) {
      EXPECT_EQ(names.size(), 1u) << "reference " << ref << " shared";
    }
  }
}

TEST_F(CatalogueTest, NamesFitTheNameArea) {
  // 18 characters and the NUL take 19 bytes, which fits the 24-byte areas used in the exported API
  // tests. "DInp3 (InhibitCCW)" reaches the limit exactly.
  for (const Descriptor& d : cat().Variables()) EXPECT_LE(std::strlen(d.name), 18u) << d.name;
}

// Works on the ASCII range alone instead of using tolower, so the result does not depend on the
// locale, and digits, blanks and bytes above 127 pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Letters alternating in case, starting with `upperFirst`.
std::string Alternating(const std::string& s, bool upperFirst) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::string one(1, s[i]);
    // Position decides, and digits and blanks use up a position as well. "KVP" becomes "KvP" when
    // upperFirst is true and "kVp" when it is false.
    out += ((i % 2 == 0) == upperFirst ? Upper(one) : Lower(one));
  }
  return out;
}

// Respells each name in four ways and expects the same entry back, compared by pointer. If two
// names differed in letter case alone, one of them would fail here, so this also guards against
// such a pair entering the catalogue.
TEST_F(CatalogueTest, LookupIgnoresLetterCaseOnly) {
  for (const std::string& name : kOrder) {
    const Descriptor* d = cat().FindVar(name);
    ASSERT_NE(d, nullptr) << name;
    for (const std::string& spelling :
         {Lower(name), Upper(name), Alternating(name, true), Alternating(name, false)}) {
      EXPECT_EQ(cat().FindVar(spelling), d) << spelling;
    }
  }
  struct Miss {
    std::string name;
    const char* why;
  };
  // The length 5 in the last entry is needed: built from the bare literal, the string would end at
  // the NUL and become "KVP", which is found. Lookup therefore has to compare the full length and
  // not stop at a NUL.
  const std::vector<Miss> misses = {
      {"dinp1(enbhwinp)", "the blank before the parenthesis is part of the name"},
      {"DInp1  (EnbHWInp)", "blanks are not collapsed"},
      {" KVP", "no trimming"},
      {"KVP ", "no trimming"},
      {"", "empty"},
      {"Velocities", "no prefix match"},
      {"VelocitY\xc3", "no extra bytes"},
      {std::string("KVP\0X", 5), "an embedded NUL is part of the name"},
  };
  for (const Miss& m : misses) EXPECT_EQ(cat().FindVar(m.name), nullptr) << m.name << ": " << m.why;
  // Whatever spelling was asked for, the entry carries the catalogue's own. With its inner blank
  // kept this name is found, while the same letters without the blank are among the misses above.
  EXPECT_STREQ(cat().FindVar("dinp1 (enbhwinp)")->name, "DInp1 (EnbHWInp)");
  EXPECT_STREQ(cat().FindVar("setups2-1")->name, "SetupS2-1");
  EXPECT_STREQ(cat().FindVar("faulthispntr")->name, "FAULTHISPNTR");
}

TEST_F(CatalogueTest, UpperKeyConvertsAsciiLettersOnly) {
  // The byte 0xE9 stays as it is, while the z after it is converted. The escape ends before the z
  // because z is not a hexadecimal digit.
  EXPECT_EQ(UpperKey("aZ09-( )\xe9z"), "AZ09-( )\xe9Z");
}

// Follows rewritable values through their whole life: the built value, a rewrite, refusals for
// other variables, a rewrite back, and the return to the built value on reset.
TEST_F(CatalogueTest, RewritesChangeOnlyTheLibraryCopy) {
  Catalogue& c = catalogue::Cat();
  EXPECT_EQ(c.DataTypeOf("ILmtMinus"), 43);
  EXPECT_EQ(c.DataTypeOf("ILmtPlus"), 44);
  EXPECT_FALSE(Var("Command").Has(Flag::readOnly));

  // The names are spelled in other letter cases on purpose, since rewriting has to find variables
  // by the same rule as FindVar.
  EXPECT_TRUE(c.SetDatatype("ilmtminus", 1));
  EXPECT_TRUE(c.SetDatatype("ILMTPLUS", 1));
  EXPECT_TRUE(c.SetReadOnly("command", true));
  EXPECT_EQ(c.DataTypeOf("ILmtMinus"), 1);
  EXPECT_EQ(Var("ILmtPlus").datatype, 1);
  EXPECT_TRUE(Var("Command").Has(Flag::readOnly));
  // The constant table stays as built.
  EXPECT_STREQ(kDescriptorTable[100].name, "ILmtMinus");
  // Table indices are one less than variable numbers: ILmtMinus is number 101 and Command is
  // number 40, hence 100 and 39.
  EXPECT_EQ(kDescriptorTable[100].datatype, 43);
  EXPECT_EQ(kDescriptorTable[101].datatype, 44);
  EXPECT_FALSE(kDescriptorTable[39].Has(Flag::readOnly));

  // Nothing else can be rewritten.
  EXPECT_FALSE(c.SetDatatype("KVP", 1));
  // Permission depends on the field as well as the variable. Command accepts a new read-only flag
  // but no new type, and ILmtMinus the reverse. A refusal returns false and must leave the old
  // value in place, which the checks below confirm.
  EXPECT_FALSE(c.SetDatatype("Command", 1));
  EXPECT_FALSE(c.SetReadOnly("Velocity", false));
  EXPECT_FALSE(c.SetReadOnly("ILmtMinus", true));
  EXPECT_EQ(c.DataTypeOf("KVP"), 27);
  EXPECT_EQ(c.DataTypeOf("Command"), 11);
  EXPECT_TRUE(Var("Velocity").Has(Flag::readOnly));
  EXPECT_FALSE(Var("ILmtMinus").Has(Flag::readOnly));

  // A value stays until it is rewritten again.
  EXPECT_TRUE(c.SetDatatype("ILmtMinus", 43));
  EXPECT_TRUE(c.SetReadOnly("Command", false));
  EXPECT_EQ(c.DataTypeOf("ILmtMinus"), 43);
  // ILmtPlus keeps its rewritten 1 although ILmtMinus went back to 43, so the two are changed
  // independently.
  EXPECT_EQ(c.DataTypeOf("ILmtPlus"), 1);
  EXPECT_FALSE(Var("Command").Has(Flag::readOnly));

  EXPECT_TRUE(c.SetDatatype("ILmtPlus", 1));
  ResetLibrary();
  // Fetches the catalogue again after the reset, so the check does not rely on the reference taken
  // before it.
  EXPECT_EQ(catalogue::Cat().DataTypeOf("ILmtPlus"), 44);
}

// Copies the names in selection order, so that comparing the result also checks the order and a
// mismatch prints readable names instead of pointers.
std::vector<std::string> Names(const Selection& s) {
  std::vector<std::string> out;
  for (const Descriptor* d : s) out.push_back(d->name);
  return out;
}

// A std::set iterates in its own sorted order, so the names are picked out by walking kOrder to
// get the catalogue order that selections use. A name that is not in kOrder drops out of the
// result.
std::vector<std::string> InOrder(const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : kOrder) {
    if (names.count(n)) out.push_back(n);
  }
  return out;
}

// The complement of InOrder, for selections that are easier to describe by what they leave out. A
// variable added to kOrder is expected in those selections until it is put in an exclusion set.
std::vector<std::string> OrderWithout(const std::set<std::string>& excluded) {
  std::vector<std::string> out;
  for (const std::string& n : kOrder) {
    if (!excluded.count(n)) out.push_back(n);
  }
  return out;
}

// Variables of no stored parameter set.
const std::set<std::string> kNotInParamSet = {
    "AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBMitAlrm", "AuxFBMitFlt", "AuxFBPTCFlt",
    "AuxFBSCDFlt", "CmdIn", "DInp1", "DInp1 (EnbHWInp)", "DInp2", "DInp2 (InhibitCW)", "DInp3",
    "DInp3 (InhibitCCW)", "DInp4", "DInp4 (MSInp1)", "DriveOK", "EEData", "EEFuncDone", "EMUAI", "EMUBI",
    "Enabled", "EnbHWInp", "EnDatDistMT", "EnDatNumClks", "EnDatPPR", "ExtFaults", "FaultCode",
    "FAULTHISPNTR", "FaultHistory", "FoldBack", "HallInp", "HSInp1", "HSOT", "HSTemp", "IdFB", "IFB",
    "InhibitCCW", "InhibitCW", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify", "KII",
    "LogicVer", "Model", "MSInp1", "MTemp", "MTRAddress", "MTRData", "PosFB", "PosFBMTrn", "PWMLo",
    "SerialNum", "SetupS1", "SetupS2", "SetupS2-1", "SetupS2-2", "SWClrFlt", "SWEnable", "TQKDiagEnb",
    "TQKExtFaults", "TQKPosMT", "TQKRcv", "TQKRdy", "SixStep", "VBus", "VelFB", "Velocity", "VerLW"};

// Manufacturing variables of the stored sets.
const std::set<std::string> kMfgParams = {"DeadBand", "EMUFunc",  "HstSet",     "IdCmd",         "ITF0",
                                          "IUOffset", "IVOffset", "TQKDiag",    "VBusOV",        "VBusRG",
                                          "VBusUV",   "MTempLimit", "MTempLimitPol", "PWMFreq", "FTFail",
                                          "FTPass"};

TEST_F(CatalogueTest, Selections) {
  // The first three exclusion sets build on one another: all parameters, then without the
  // manufacturing ones, then without the four user parameters that are not written over the
  // fieldbus. An addition to an earlier set carries on into the later ones, so the order of these
  // statements matters.
  std::set<std::string> noTransfer = kNotInParamSet;
  noTransfer.insert({"AuxFBType", "CmdGain", "CmdOffset", "FTFail", "FTPass"});
  std::set<std::string> noUserTransfer = noTransfer;
  noUserTransfer.insert(kMfgParams.begin(), kMfgParams.end());
  std::set<std::string> noFieldbus = noUserTransfer;
  noFieldbus.insert({"EnInhibitCCW", "EnInhibitCW", "GearIn", "GearOut"});
  // Leaves 14 of the 16 manufacturing names, and both manufacturing selections are expected to
  // return that same list.
  std::set<std::string> mfg = kMfgParams;
  mfg.erase("FTFail");  // neither moved with the working registers nor kept in NV memory
  mfg.erase("FTPass");
  // Starts again from the base set because being transferred and being kept in NV memory are
  // separate properties. CmdGain is kept but not transferred, so it must not be excluded here,
  // while PWMPlus is transferred but not kept and is excluded below.
  std::set<std::string> noUserNv = kNotInParamSet;
  noUserNv.insert(kMfgParams.begin(), kMfgParams.end());
  noUserNv.insert({"AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBMitEn", "AFBSrc", "PWMMinus", "PWMPlus"});

  struct Case {
    const char* selection;
    Selection actual;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"all drive parameters", cat().AllDriveParams(), OrderWithout(noTransfer)},
      {"user drive parameters", cat().UserDriveParams(), OrderWithout(noUserTransfer)},
      {"user drive parameters for the fieldbus", cat().UserDriveParamsForFieldbus(), OrderWithout(noFieldbus)},
      {"manufacturing drive parameters", cat().MfgDriveParams(), InOrder(mfg)},
      {"manufacturing NV parameters", cat().MfgNvParams(), InOrder(mfg)},
      {"user NV parameters", cat().UserNvParams(), OrderWithout(noUserNv)},
  };
  // The name lists are compared as vectors, so a selection with the right variables in the wrong
  // order fails too.
  for (const Case& c : cases) EXPECT_EQ(Names(c.actual), c.expected) << c.selection;
}

TEST_F(CatalogueTest, UserNvParametersTakeTheCallersFilter) {
  const Selection all = cat().UserNvParams();
  // The limit of 2 separates the variables by minimum logic version: KVP, with 2, stays in, and
  // FbType, with 4, drops out.
  const Selection old = cat().UserNvParams([](const Descriptor& d) { return d.minLogicVersion <= 2; });
  EXPECT_TRUE(cat().UserNvParams([](const Descriptor&) { return false; }).empty());
  std::vector<std::string> expected;
  // Applies the same condition by hand to the unfiltered selection, so the filter may remove
  // entries but not reorder or add them.
  for (const Descriptor* d : all) {
    if (d->minLogicVersion <= 2) expected.push_back(d->name);
  }
  EXPECT_EQ(Names(old), expected);
  const auto names = Names(old);
  EXPECT_EQ(std::find(names.begin(), names.end(), "FbType"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "KVP"), names.end());
  // The filter sees only variables the flags already selected.
  std::vector<std::string> offered;
  // The returned selection is ignored, as the call is made for what the filter records. Equality
  // with the unfiltered list then shows that the filter is called once per selected variable, in
  // catalogue order.
  cat().UserNvParams([&offered](const Descriptor& d) {
    offered.push_back(d.name);
    return true;
  });
  EXPECT_EQ(offered, Names(all));
}

}  // namespace
}  // namespace velmo::catalogue
