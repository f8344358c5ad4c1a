// Register map and codec against the virtual drive on the in-process link:
// the values decoded and encoded and the register traffic of every path.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "tests/velmo/image_drive_fixture.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace velmo::online {
namespace {

using Exchange = sim::InProcessLink::Exchange;
using RegValues = std::vector<std::pair<int, uint8_t>>;

Exchange Rd(uint8_t reg, uint8_t value) { return {Exchange::Read, reg, value}; }
Exchange Wr(uint8_t reg, uint8_t value) { return {Exchange::Write, reg, value}; }

// Values print in decimal, so a logged 0xA8 in register 39 shows as R39=168; an exchange that is
// neither a read nor a write is marked X.
std::string Describe(const std::vector<Exchange>& log) {
  std::string text;
  for (const Exchange& e : log) {
    text += (e.kind == Exchange::Read ? "R" : e.kind == Exchange::Write ? "W" : "X") +
            std::to_string(e.reg) + "=" + std::to_string(e.value) + " ";
  }
  return text;
}

// An EEPROM operation as seen on the wire: a cell read, or a cell write of a
// tag and data byte.
struct CellOp {
  char op;  // 'r' or 'w'
  int cell;
  int tag;
  int data;
  bool operator==(const CellOp&) const = default;
};

// Rebuilds the operations from register writes: 17 holds the data, 18 the tag shifted left by one,
// 19 the cell, and 20 starts a read with 2 or a write with 1. The last values seen are kept until
// the start, so 17=0xD3, 18=4, 19=1, 20=1 becomes a write of tag 2 and data 0xD3 to cell 1.
std::vector<CellOp> CellOps(const std::vector<Exchange>& log) {
  std::vector<CellOp> ops;
  int r17 = -1, r18 = -1, r19 = -1;
  for (const Exchange& e : log) {
    if (e.kind != Exchange::Write) continue;
    if (e.reg == 17) r17 = e.value;
    if (e.reg == 18) r18 = e.value;
    if (e.reg == 19) r19 = e.value;
    if (e.reg == 20 && e.value == 2) ops.push_back({'r', r19, -1, -1});
    if (e.reg == 20 && e.value == 1) ops.push_back({'w', r19, r18 >> 1, r17});
  }
  return ops;
}

std::string Describe(const std::vector<CellOp>& ops) {
  std::string text;
  for (const CellOp& o : ops) {
    text += std::string(1, o.op) + std::to_string(o.cell);
    if (o.op == 'w') text += "(" + std::to_string(o.tag) + "," + std::to_string(o.data) + ")";
    text += " ";
  }
  return text;
}

// Each test, and each connection within one, starts from the library's state
// right after loading.
class RegisterMapTest : public velmo::testing::ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    Connect(sim::DriveConfig{});
  }

  // Hides the fixture's Connect so that SetUp and ConnectLogic both pass through the resets. The
  // old link goes first, and the resets undo layouts and slots an earlier connection changed; the
  // call at the end must be qualified, or the method would call itself.
  void Connect(const sim::DriveConfig& config) {
    Disconnect();
    ResetLibrary();
    comm::ResetCommState();
    ImageDriveTest::Connect(config);
  }

  void ConnectLogic(int logic) {
    sim::DriveConfig config;
    config.logic = logic;
    Connect(config);
  }

  void SetRegs(const RegValues& regs) {
    for (const auto& [reg, value] : regs) drive().SetReg(reg, value);
    link().ClearLog();
  }

  const std::vector<Exchange>& Log() { return link().Log(); }
};

// --- the map itself ---

TEST_F(RegisterMapTest, LookupIgnoresCaseAndKnowsTheFirstCoefficient) {
  RegEntry* e = FindRegEntry("pwmfreq");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "PWMFreq");
  EXPECT_EQ(FindRegEntry("dinp1 (enbhwinp)"), FindRegEntry("DInp1 (EnbHWInp)"));
  EXPECT_EQ(FindRegEntry("AuxFBType"), nullptr);  // composed, no entry
  EXPECT_EQ(FindRegEntry(""), nullptr);
  ASSERT_EQ(Map().Entries().size(), 158u);
  EXPECT_EQ(Map().FirstBiQuad(), 16u);
  EXPECT_EQ(Map().Entries()[Map().FirstBiQuad()].name, "BQ0B2");
}

// Layout invariants the codec relies on: a wide value's lower bytes exist,
// the BiQuad coefficients sit at indexes 0, 2, ... 30 with four cells each, and
// each field fits its byte.
TEST_F(RegisterMapTest, TableLayoutIsConsistent) {
  const auto& entries = Map().Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RegEntry& e = entries[i];
    SCOPED_TRACE(std::string(e.name));
    if (e.convCode == kCodeBiQuad) {
      // k counts coefficients from BQ0B2. Here reg is an index into the coefficient memory, not a
      // register: BQ1K1 has k = 5, so index 10 and cells 93 to 96.
      const auto k = static_cast<int32_t>(i - Map().FirstBiQuad());
      EXPECT_EQ(e.reg, 2 * k);
      EXPECT_EQ(e.cell, 73 + 4 * k);
      continue;
    }
    EXPECT_GE(e.bitWidth, 1);
    EXPECT_LE(e.highBit, 7);
    // highBit is the top bit of the field, so this is its lowest bit: OpMode, two bits from bit 7,
    // ends at bit 6.
    EXPECT_GE(e.highBit - e.bitWidth + 1, 0);
    // Values of two to four bytes are left-aligned, so they start at bit 7 of the top byte and any
    // spare bits lie at the low end.
    if (e.byteCount >= 2 && e.byteCount <= 4) {
      EXPECT_EQ(e.highBit, 7);
    }
    // reg and cell name the most significant byte and the others follow downwards: FBDivisor
    // starts at register 102 and ends at 99. The last index, reg - (n - 1), must therefore not
    // fall below 0.
    const int32_t n = ByteSpan(e);
    if (e.reg != kNone && n > 0) {
      EXPECT_GE(e.reg - (n - 1), 0);
    }
    if (e.cell != kNone && n > 0) {
      EXPECT_GE(e.cell - (n - 1), 0);
    }
  }
}

TEST_F(RegisterMapTest, RawLimitsByControlMode) {
  int32_t lower = 0, upper = 0, slot0 = 0;
  ASSERT_TRUE(GetRawLimits("Command", 0, &lower, &upper, &slot0));
  EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(-19336, 19336));
  ASSERT_TRUE(GetRawLimits("command", 1, &lower, &upper, &slot0));
  EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(-32767, 32767));
  ASSERT_TRUE(GetRawLimits("VBusUV", 1, &lower, &upper, &slot0));
  EXPECT_EQ(slot0, 5);
  EXPECT_FALSE(GetRawLimits("CmdGain", 0, &lower, &upper, &slot0));
  EXPECT_TRUE(link().Log().empty());  // no layout refresh, no traffic
}

// --- live reads ---

struct ReadCase {
  const char* name;
  RegValues regs;
  int32_t raw;
  std::vector<Exchange> log;
};

TEST_F(RegisterMapTest, ReadLiveDecodesAndReadsSettingsTwice) {
  // KVI: 0xA8 with its nibbles exchanged is 0x8A = 138. KIP: the low six bits of 0xD3, 010 011,
  // become 011 010 = 26. VBusOV: 0xBB80 as a signed 16-bit number is -17536, and shifted right by
  // 6 gives -274. CommOff drops its four low bits, so 0xFFF5 gives -1. PosErrorMax differs from
  // EnDatDistMT in not taking the top bit as a sign.
  const std::vector<ReadCase> cases = {
      // sign by code 50-59
      {"HstSet", {{39, 0xA8}}, -88, {Rd(39, 0xA8), Rd(39, 0xA8)}},
      {"IUOffset", {{40, 0x81}}, -127, {Rd(40, 0x81), Rd(40, 0x81)}},
      // nibbles exchanged, 3-bit halves exchanged
      {"KVI", {{52, 0xA8}}, 138, {Rd(52, 0xA8), Rd(52, 0xA8)}},
      {"KIP", {{2, 0xD3}}, 26, {Rd(2, 0xD3), Rd(2, 0xD3)}},
      // a field among neighbours
      {"DPoles", {{3, 0x2B}}, 5, {Rd(3, 0x2B), Rd(3, 0x2B)}},
      {"CmdSrc", {{1, 0xE7}}, 2, {Rd(1, 0xE7), Rd(1, 0xE7)}},
      // left-aligned two-byte fields, sign-extended
      {"VBusOV", {{33, 0xBB}, {32, 0x80}}, -274,
       {Rd(33, 0xBB), Rd(32, 0x80), Rd(33, 0xBB), Rd(32, 0x80)}},
      {"CommOff", {{15, 0xFF}, {14, 0xF5}}, -1,
       {Rd(15, 0xFF), Rd(14, 0xF5), Rd(15, 0xFF), Rd(14, 0xF5)}},
      {"EnDatDistMT", {{114, 0x9C}, {113, 0x40}}, -25536,
       {Rd(114, 0x9C), Rd(113, 0x40), Rd(114, 0x9C), Rd(113, 0x40)}},
      // code 242: unsigned
      {"PosErrorMax", {{89, 0x80}, {88, 0x00}}, 32768,
       {Rd(89, 0x80), Rd(88, 0x00), Rd(89, 0x80), Rd(88, 0x00)}},
      // three bytes, live: read once
      {"PosFB", {{47, 0x12}, {46, 0x34}, {45, 0x56}}, 0x123456,
       {Rd(47, 0x12), Rd(46, 0x34), Rd(45, 0x56)}},
      // four bytes, most significant first
      {"FBDivisor", {{102, 0xFF}, {101, 0xFF}, {100, 0xFF}, {99, 0xFE}}, -2,
       {Rd(102, 0xFF), Rd(101, 0xFF), Rd(100, 0xFF), Rd(99, 0xFE), Rd(102, 0xFF),
        Rd(101, 0xFF), Rd(100, 0xFF), Rd(99, 0xFE)}},
      {"SetupS2-1", {{25, 0x01}}, 1, {Rd(25, 0x01)}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [reg, value] : c.regs) drive().Pin(reg, value);
    link().ClearLog();
    int32_t raw = 12345;
    ASSERT_EQ(ReadLiveRaw(c.name, &raw), 1);
    EXPECT_EQ(raw, c.raw);
    EXPECT_EQ(Log(), c.log) << Describe(Log());
    drive().UnpinAll();
  }
}

TEST_F(RegisterMapTest, DifferingReadsFailExceptForCommand) {
  // The setting is read twice; 1 and then 2 differ, so the read gives 10 and the caller's 7 is
  // left as it was.
  drive().Alternate(16, 0x01, 0x02);
  int32_t raw = 7;
  EXPECT_EQ(ReadLiveRaw("KVP", &raw), 10);
  EXPECT_EQ(raw, 7);

  drive().ClearFaults();
  drive().SetReg(9, 0x00);
  // Register 10 is the high byte, so the two readings are 0x0100 and 0x0200. Command is not
  // compared, and the later one is returned.
  drive().Alternate(10, 0x01, 0x02);
  ASSERT_EQ(ReadLiveRaw("Command", &raw), 1);
  EXPECT_EQ(raw, 0x0200);  // the second reading

  // A live value changes between reads by nature: read once.
  drive().ClearFaults();
  drive().Alternate(38, 40, 41);
  ASSERT_EQ(ReadLiveRaw("HSTemp", &raw), 1);
  EXPECT_EQ(raw, 40);
}

TEST_F(RegisterMapTest, ReadFailuresPassThrough) {
  int32_t raw = 0;
  // The refusals differ: 8 for a name that is not in the map, 99 for an entry that has no number
  // to read live. Both come before the link is used, as the empty log shows.
  EXPECT_EQ(ReadLiveRaw("NoSuchVariable", &raw), 8);
  EXPECT_EQ(ReadLiveRaw("SerialNum", &raw), 99);  // text only
  EXPECT_EQ(ReadLiveRaw("VerLW", &raw), 99);      // no register
  EXPECT_TRUE(Log().empty());
  InitComPort(0, 19200);
  EXPECT_EQ(ReadLiveRaw("KVP", &raw), 3);  // no port: the send fails
}

TEST_F(RegisterMapTest, MitutoyoFlagReadsAsOneWithoutFieldbusSupport) {
  // On this link the flag's bit in register 121 is 0 yet the read gives 1, so the 1 comes from the
  // rule and not from the drive.
  EXPECT_FALSE(MitutoyoSupported());
  drive().SetReg(121, 0x00);
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("AFBMitEn", &raw), 1);
  EXPECT_EQ(raw, 1);
  ASSERT_EQ(ReadLiveRaw("afbmiten", &raw), 1);  // the rule takes the exact name
  EXPECT_EQ(raw, 0);
  ASSERT_EQ(ReadLiveRaw("AFBSrc", &raw), 1);  // its neighbours are not affected
  EXPECT_EQ(raw, 0);
}

// --- live writes ---

struct WriteCase {
  const char* name;
  RegValues before;
  int32_t raw;
  RegValues after;
  std::vector<Exchange> log;
};

TEST_F(RegisterMapTest, WriteLiveEncodesKeepsNeighboursAndReadsBack) {
  // A write reads the byte it shares with neighbours, merges the field, sends the lowest register
  // first and reads back from the top down. For OpMode, 3 shifted left by 6 is 0xC0, and with the
  // kept 0x27 makes 0xE7. For PWMMinus, -5174 is 0xEBCA: 0xCA goes to register 5, then 0xEB to
  // register 6.
  const std::vector<WriteCase> cases = {
      {"HstSet", {{39, 0x00}}, -88, {{39, 0xA8}}, {Rd(39, 0x00), Wr(39, 0xA8), Rd(39, 0xA8)}},
      {"KVI", {{52, 0x00}}, 138, {{52, 0xA8}}, {Rd(52, 0x00), Wr(52, 0xA8), Rd(52, 0xA8)}},
      // KII and BatFDis (bits 7, 6) stay
      {"KIP", {{2, 0xC0}}, 26, {{2, 0xD3}}, {Rd(2, 0xC0), Wr(2, 0xD3), Rd(2, 0xD3)}},
      // DM1Map (bits 2-0) stays
      {"DPoles", {{3, 0x03}}, 5, {{3, 0x2B}}, {Rd(3, 0x03), Wr(3, 0x2B), Rd(3, 0x2B)}},
      // OpMode bits 7-6 among CmdSrc, CommMode, EMUFunc
      {"OpMode", {{1, 0x27}}, 3, {{1, 0xE7}}, {Rd(1, 0x27), Wr(1, 0xE7), Rd(1, 0xE7)}},
      // DeadBand (bits 4-0 of 32) stays under VBusOV's low bits
      {"VBusOV", {{33, 0x00}, {32, 0x09}}, -274, {{33, 0xBB}, {32, 0x89}},
       {Rd(32, 0x09), Wr(32, 0x89), Wr(33, 0xBB), Rd(33, 0xBB), Rd(32, 0x89)}},
      // EncOut (bits 3-0 of 14) stays under CommOff's low bits
      {"CommOff", {{15, 0x00}, {14, 0x05}}, -1, {{15, 0xFF}, {14, 0xF5}},
       {Rd(14, 0x05), Wr(14, 0xF5), Wr(15, 0xFF), Rd(15, 0xFF), Rd(14, 0xF5)}},
      {"PosErrorMax", {{89, 0x00}, {88, 0x11}}, 32768, {{89, 0x80}, {88, 0x00}},
       {Rd(88, 0x11), Wr(88, 0x00), Wr(89, 0x80), Rd(89, 0x80), Rd(88, 0x00)}},
      // four bytes: lowest register first, no old byte needed
      {"AuxFBDivisor", {}, 0x01020304, {{83, 0x01}, {82, 0x02}, {81, 0x03}, {80, 0x04}},
       {Wr(80, 0x04), Wr(81, 0x03), Wr(82, 0x02), Wr(83, 0x01), Rd(83, 0x01), Rd(82, 0x02),
        Rd(81, 0x03), Rd(80, 0x04)}},
      // PWMMinus is written without read-back
      {"PWMMinus", {{5, 0x00}}, -5174, {{6, 0xEB}, {5, 0xCA}},
       {Rd(5, 0x00), Wr(5, 0xCA), Wr(6, 0xEB)}},
      {"PWMPlus", {{7, 0x00}}, 5174, {{8, 0x14}, {7, 0x36}},
       {Rd(7, 0x00), Wr(7, 0x36), Wr(8, 0x14), Rd(8, 0x14), Rd(7, 0x36)}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegs(c.before);
    ASSERT_EQ(WriteLiveRaw(c.name, c.raw), 1);
    for (const auto& [reg, value] : c.after) EXPECT_EQ(drive().Reg(reg), value) << reg;
    EXPECT_EQ(Log(), c.log) << Describe(Log());
  }
}

TEST_F(RegisterMapTest, WriteThatDoesNotStickIsRetriedOnceThenFails) {
  SetRegs({{16, 0x00}});
  drive().IgnoreWrites(16);
  EXPECT_EQ(WriteLiveRaw("KVP", 0x21), 10);
  const std::vector<Exchange> twice = {Rd(16, 0), Wr(16, 0x12), Rd(16, 0),
                                       Rd(16, 0), Wr(16, 0x12), Rd(16, 0)};
  EXPECT_EQ(Log(), twice) << Describe(Log());

  // PWMMinus is not read back, so a lost write goes unnoticed; PWMPlus is.
  drive().IgnoreWrites(6);
  drive().IgnoreWrites(8);
  EXPECT_EQ(WriteLiveRaw("PWMMinus", -5174), 1);
  EXPECT_EQ(WriteLiveRaw("PWMPlus", 5174), 10);
}

TEST_F(RegisterMapTest, MitutoyoFlagWriteSucceedsAfterRetryWithoutSupport) {
  SetRegs({{121, 0x80}});
  // With writes ignored, register 121 stays at 0x80, so the flag, bit 7, reads back as 1 against
  // the 0 asked for; the status is still 1.
  drive().IgnoreWrites(121);
  EXPECT_EQ(WriteLiveRaw("AFBMitEn", 0), 1);
  // Both attempts are made and read back; only the comparison is skipped.
  const std::vector<Exchange> log = {Rd(121, 0x80), Wr(121, 0x00), Rd(121, 0x80),
                                     Rd(121, 0x80), Wr(121, 0x00), Rd(121, 0x80)};
  EXPECT_EQ(Log(), log) << Describe(Log());
  EXPECT_EQ(WriteLiveRaw("AFBSrc", 1), 10);  // the others still fail
}

TEST_F(RegisterMapTest, WriteCheckedTestsTheLimitsFirst) {
  struct Case {
    const char* name;
    int32_t raw;
    int32_t mode;
    int32_t status;
  };
  // FBDivisor's limits run from 1 to -1, a range that a plain signed test finds empty. The exact
  // name gets a rule of its own, under which 0 is refused while -1 and 5 pass; the lower-case
  // spelling has 5 refused. ILmtMinus takes 0 here, the low byte of its limit 256, but 104 lies
  // just under its other limit, 105.
  const std::vector<Case> cases = {
      {"FBDivisor", 0, 1, 23},   {"FBDivisor", -1, 1, 1},     {"FBDivisor", 5, 0, 1},
      // only the exact name escapes the signed test of 1...-1
      {"fbdivisor", 5, 1, 23},
      {"Command", 19337, 0, 23}, {"Command", 19337, 1, 1},    {"Command", -19336, 0, 1},
      {"HstSet", 1, 1, 23},      {"HstSet", -127, 1, 1},      {"OpMode", 4, 1, 23},
      {"ILmtMinus", 0, 1, 1},    {"ILmtMinus", 104, 1, 23},   {"ILmtMinus", 200, 0, 1},
      {"ILmtPlus", 152, 1, 23},  {"NoSuchVariable", 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.raw));
    link().ClearLog();
    EXPECT_EQ(WriteLiveChecked(c.name, c.raw, c.mode), c.status);
    bool wrote = false;
    // Status 1 and at least one write must go together: a refused value may still cause reads,
    // such as that of the logic version, but no write.
    for (const Exchange& e : Log()) wrote = wrote || e.kind == Exchange::Write;
    EXPECT_EQ(wrote, c.status == 1) << Describe(Log());
  }
}

// --- current-limit layouts ---

TEST_F(RegisterMapTest, CurrentLimitFollowsTheDriveLogicVersion) {
  ConnectLogic(2);
  SetRegs({{30, 0x02}, {13, 0xC9}});  // PosCmdSrc, FltDiag set; ILmtPlus 2, ILmtMinus 1
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("ILmtPlus", &raw), 1);
  EXPECT_EQ(raw, 2);
  // LogicVer twice before the work, twice for the layout, then the field twice.
  const std::vector<Exchange> log = {Rd(30, 2), Rd(30, 2), Rd(30, 2), Rd(30, 2),
                                     Rd(13, 0xC9), Rd(13, 0xC9)};
  EXPECT_EQ(Log(), log) << Describe(Log());
  // The pointer stays good across layout changes because the entry is altered in place; the fields
  // checked below follow SetILmtPlusLayout without a new lookup.
  const RegEntry* plus = FindRegEntry("ILmtPlus");
  EXPECT_EQ(plus->reg, 13);
  EXPECT_EQ(plus->convCode, 1);
  SetILmtPlusLayout(3);
  EXPECT_EQ(plus->reg, 85);
  EXPECT_EQ(plus->cell, 45);
  EXPECT_EQ(plus->convCode, 44);

  // Written in its 2-bit field, the other bits of register 13 kept.
  ASSERT_EQ(WriteLiveChecked("ILmtMinus", 3, 1), 1);
  EXPECT_EQ(drive().Reg(13), 0xCB);
  EXPECT_EQ(WriteLiveChecked("ILmtMinus", 4, 1), 23);

  // A name not spelled exactly does not refresh the layout.
  SetCurrentLimitLayouts(3);
  // The drive still reports version 2, so a refresh would have led to register 13; the log below
  // holds register 85 alone.
  SetRegs({{85, 0x50}});
  ASSERT_EQ(ReadLiveRaw("ilmtplus", &raw), 1);
  EXPECT_EQ(raw, 0x50);
  EXPECT_EQ(Log(), (std::vector<Exchange>{Rd(85, 0x50), Rd(85, 0x50)})) << Describe(Log());
}

TEST_F(RegisterMapTest, CurrentLimitLayoutReturnsWhenTheDriveIsNewer) {
  ConnectLogic(2);
  drive().SetReg(30, 0x02);
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("ILmtMinus", &raw), 1);
  EXPECT_EQ(FindRegEntry("ILmtMinus")->reg, 13);
  drive().Pin(30, 0x03);  // the drive now reports logic version 3
  SetRegs({{84, 0x90}});
  ASSERT_EQ(ReadLiveRaw("ILmtMinus", &raw), 1);
  EXPECT_EQ(raw, 0x90);
  const RegEntry* minus = FindRegEntry("ILmtMinus");
  EXPECT_EQ(minus->reg, 84);
  EXPECT_EQ(minus->convCode, 43);
  int32_t lower = 0, upper = 0, slot0 = 0;
  // The lower limit is the greater number here: ILmtMinus runs from 256 down to 105.
  ASSERT_TRUE(GetRawLimits("ILmtMinus", 1, &lower, &upper, &slot0));
  EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(256, 105));
}

TEST_F(RegisterMapTest, DeadBandWidths) {
  // 0x2A is 101010: with five bits the field is 01010, 0x0A, and with six it is the whole 0x2A.
  SetRegs({{32, 0x2A}});
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("DeadBand", &raw), 1);
  EXPECT_EQ(raw, 0x0A);
  ASSERT_TRUE(SetDeadBandWidth(2));
  ASSERT_EQ(ReadLiveRaw("DeadBand", &raw), 1);
  EXPECT_EQ(raw, 0x2A);
  int32_t lower = 0, upper = 0, slot0 = 0;
  GetRawLimits("DeadBand", 0, &lower, &upper, &slot0);
  EXPECT_EQ(upper, 63);
  EXPECT_FALSE(SetDeadBandWidth(3));
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 6);  // unchanged by the refusal
  ASSERT_TRUE(SetDeadBandWidth(1));
  GetRawLimits("DeadBand", 1, &lower, &upper, &slot0);
  EXPECT_EQ(upper, 31);
}

// --- EEPROM ---

TEST_F(RegisterMapTest, ReadNVChecksTheTagOfTheTopCellOnly) {
  drive().SetCell(21, 0xA8, 39);
  int32_t raw = 0;
  ASSERT_EQ(ReadNVRaw("HstSet", &raw), 1);
  EXPECT_EQ(raw, -88);
  EXPECT_EQ(CellOps(Log()), (std::vector<CellOp>{{'r', 21, -1, -1}, {'r', 21, -1, -1}}))
      << Describe(CellOps(Log()));

  drive().SetCell(16, 0xBB, 33);
  drive().SetCell(15, 0x80, 0);  // lower cell's tag is not compared
  ASSERT_EQ(ReadNVRaw("VBusOV", &raw), 1);
  EXPECT_EQ(raw, -274);

  // The tag names the register a cell belongs to. HstSet is register 39, so tag 38 gives 7 and the
  // caller's value is kept.
  drive().SetCell(21, 0xA8, 38);
  raw = 5;
  EXPECT_EQ(ReadNVRaw("HstSet", &raw), 7);
  EXPECT_EQ(raw, 5);
  EXPECT_EQ(ReadNVRaw("Enabled", &raw), 99);  // no cell
}

TEST_F(RegisterMapTest, WriteNVEncodesIntoTaggedCells) {
  struct Case {
    const char* name;
    // This is SetCell's order, data before tag; CellOp has the tag before the data.
    std::vector<std::tuple<int, uint8_t, uint8_t>> before;  // cell, data, tag
    int32_t raw;
    std::vector<CellOp> ops;
  };
  // The sequence is that of a live write with cells for registers: the shared low cell is read
  // first, cells are written upwards and read back downwards. Each written tag is the register
  // number, so VBusOV puts tag 32 in cell 15 and tag 33 in cell 16.
  const std::vector<Case> cases = {
      {"KIP", {{1, 0xC0, 2}}, 26, {{'r', 1, -1, -1}, {'w', 1, 2, 0xD3}, {'r', 1, -1, -1}}},
      {"VBusOV", {{15, 0x09, 32}}, -274,
       {{'r', 15, -1, -1}, {'w', 15, 32, 0x89}, {'w', 16, 33, 0xBB}, {'r', 16, -1, -1},
        {'r', 15, -1, -1}}},
      {"AuxFBDivisor", {}, 0x01020304,
       {{'w', 38, 80, 4}, {'w', 39, 81, 3}, {'w', 40, 82, 2}, {'w', 41, 83, 1},
        {'r', 41, -1, -1}, {'r', 40, -1, -1}, {'r', 39, -1, -1}, {'r', 38, -1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [cell, data, tag] : c.before) drive().SetCell(cell, data, tag);
    link().ClearLog();
    ASSERT_EQ(WriteNVRaw(c.name, c.raw), 1);
    EXPECT_EQ(CellOps(Log()), c.ops) << Describe(CellOps(Log()));
    for (const CellOp& op : c.ops) {
      if (op.op != 'w') continue;
      EXPECT_EQ(drive().Cell(op.cell).data, op.data) << op.cell;
      EXPECT_EQ(drive().Cell(op.cell).tag, op.tag) << op.cell;
    }
  }
}

// The EEPROM data register (26) made to disagree: two differing reads of a
// cell give 10, and a write that reads back wrong is made twice, then 10.
TEST_F(RegisterMapTest, EepromReadsAndWritesThatDisagree) {
  drive().SetCell(23, 0x12, 16);
  // Cell contents come back through register 26, so alternating it makes the two reads of one cell
  // differ, 0x12 against 0x13.
  drive().Alternate(26, 0x12, 0x13);
  int32_t raw = 7;
  EXPECT_EQ(ReadNVRaw("KVP", &raw), 10);
  EXPECT_EQ(raw, 7);
  drive().ClearFaults();

  // Register 26 now reads as 0, so the 0x12 written does not compare equal; the operations show
  // two full attempts and no third.
  drive().Pin(26, 0x00);
  link().ClearLog();
  EXPECT_EQ(WriteNVRaw("KVP", 0x21), 10);
  const std::vector<CellOp> ops = {{'r', 23, -1, -1}, {'w', 23, 16, 0x12}, {'r', 23, -1, -1},
                                   {'r', 23, -1, -1}, {'w', 23, 16, 0x12}, {'r', 23, -1, -1}};
  EXPECT_EQ(CellOps(Log()), ops) << Describe(CellOps(Log()));
  drive().UnpinAll();
}

TEST_F(RegisterMapTest, WriteNVPassesAnUnconfirmedWriteThrough) {
  // The drive does not report the write as finished. Status 6 comes straight back, unlike for the
  // BiQuad cells, where the same fault gives 99.
  drive().NeverComplete(true);
  EXPECT_EQ(WriteNVRaw("HstSet", -88), 6);
}

// --- BiQuad coefficients ---

TEST_F(RegisterMapTest, BiQuadLiveReadSelectsLowThenHighByte) {
  // Coefficient bytes lie low first: index 10 holds 0x34 and 11 holds 0x12, together 0x1234.
  // Register 42 selects the index and 108 carries the byte, so each read needs its select before
  // it.
  drive().SetCoefficient(10, 0x34);
  drive().SetCoefficient(11, 0x12);
  link().ClearLog();
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("BQ1K1", &raw), 1);
  EXPECT_EQ(raw, 0x1234);
  const std::vector<Exchange> log = {Wr(42, 10), Rd(108, 0x34), Wr(42, 11), Rd(108, 0x12)};
  EXPECT_EQ(Log(), log) << Describe(Log());
}

TEST_F(RegisterMapTest, BiQuadLiveWriteSendsTheWholeSet) {
  // Writing one coefficient sends the set of 16 in table order, 16 x 4 = 64 exchanges. The other
  // 15 come from their slot 0, so whatever those slots hold replaces what the drive had.
  ASSERT_EQ(WriteLiveRaw("bq0k1", 0xBEEF), 1);
  const auto& entries = Map().Entries();
  std::vector<Exchange> expected;
  for (std::size_t k = 0; k < 16; ++k) {
    const RegEntry& q = entries[Map().FirstBiQuad() + k];
    const int32_t value = q.name == "BQ0K1" ? 0xBEEF : q.slots[0];
    const auto i = static_cast<uint8_t>(q.reg);
    expected.insert(expected.end(), {Wr(42, i), Wr(108, static_cast<uint8_t>(value & 0xFF)),
                                     Wr(42, static_cast<uint8_t>(i + 1)),
                                     Wr(108, static_cast<uint8_t>(value >> 8))});
    EXPECT_EQ(drive().Coefficient(i) + 256 * drive().Coefficient(i + 1), value) << q.name;
  }
  EXPECT_EQ(Log(), expected) << Describe(Log());
  // A successful write also becomes slot 0 of the entry, so the next set sent carries it; slot 1
  // belongs to another node and stays.
  EXPECT_EQ(FindRegEntry("BQ0K1")->slots[0], 0xBEEF);
  EXPECT_EQ(FindRegEntry("BQ0K1")->slots[1], 10989);  // other nodes untouched

  // A value the coefficient memory cannot hold is refused before anything is sent.
  for (const int32_t bad : {65536, -1}) {
    link().ClearLog();
    EXPECT_EQ(WriteLiveRaw("BQ0K1", bad), 23) << bad;
    EXPECT_TRUE(Log().empty()) << Describe(Log());
  }
  EXPECT_EQ(FindRegEntry("BQ0K1")->slots[0], 0xBEEF);

  // A failing write of the set returns the link's status; slot 0 keeps its value.
  InitComPort(0, 19200);
  EXPECT_EQ(WriteLiveRaw("BQ0K1", 0x1111), 3);
  // Slot 0 does not take 0x1111, so a later set is not built from a value whose sending failed.
  EXPECT_EQ(FindRegEntry("BQ0K1")->slots[0], 0xBEEF);
  int32_t raw = 0;
  EXPECT_EQ(ReadLiveRaw("BQ0K1", &raw), 99);  // the reads still give 99
}

TEST_F(RegisterMapTest, BiQuadInTheEepromCells) {
  ASSERT_EQ(WriteNVRaw("BQ1K1", 0x1234), 1);
  // Four cells make one coefficient, each with a register number as tag and the byte for it: index
  // 10 for 42, low byte for 108, index 11 for 42, high byte for 108.
  const std::vector<std::tuple<int, int, int>> cells = {
      {93, 42, 10}, {94, 108, 0x34}, {95, 42, 11}, {96, 108, 0x12}};
  for (const auto& [cell, tag, data] : cells) {
    EXPECT_EQ(drive().Cell(cell).tag, tag) << cell;
    EXPECT_EQ(drive().Cell(cell).data, data) << cell;
  }
  drive().SetCell(94, 0x78, 108);
  drive().SetCell(96, 0x56, 108);
  drive().SetCell(93, 0, 0);  // the read puts the index cells back
  ASSERT_EQ(LoadSlotFromNV("BQ1K1", 2), 1);
  EXPECT_EQ(FindRegEntry("BQ1K1")->slots[2], 0x5678);
  EXPECT_EQ(drive().Cell(93).tag, 42);
  EXPECT_EQ(drive().Cell(93).data, 10);

  drive().NeverComplete(true);
  // With no write completing, the load fails as well as the store, since it rewrites the index
  // cells; slot 2 keeps its value.
  EXPECT_EQ(WriteNVRaw("BQ1K1", 1), 99);
  EXPECT_EQ(LoadSlotFromNV("BQ1K1", 2), 99);
  EXPECT_EQ(FindRegEntry("BQ1K1")->slots[2], 0x5678);
}

// --- slots and slot transfers ---

TEST_F(RegisterMapTest, WriteSlotTestsLimitsAndNode) {
  struct Case {
    const char* name;
    int32_t raw;
    int32_t mode;
    int32_t node;
    int32_t status;
  };
  // Unlike the live write, WriteSlot refuses 0 for ILmtMinus; 105 and 256 are the ends of its
  // range. Nodes 7 and -1 give 23 and do not fall back to slot 0 as the slot transfers do.
  const std::vector<Case> cases = {
      {"fbdivisor", 0, 1, 1, 23},  {"FBDivisor", -1, 1, 1, 1},  {"FBDivisor", 7, 0, 2, 1},
      {"ILmtMinus", 104, 1, 1, 23}, {"ILmtMinus", 105, 1, 1, 1}, {"ILmtMinus", 256, 1, 1, 1},
      {"ILmtMinus", 0, 1, 1, 23},  {"ILmtMinus", 257, 0, 1, 23}, {"Command", 19337, 0, 3, 23},
      {"Command", 19337, 1, 3, 1}, {"HstSet", -127, 1, 6, 1},   {"HstSet", 1, 1, 6, 23},
      {"KVP", 1, 1, 7, 23},        {"KVP", 1, 1, -1, 23},       {"NoSuchVariable", 0, 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.raw));
    int32_t before = 0;
    const bool known = ReadSlot(c.name, c.node, &before) == 1;
    EXPECT_EQ(WriteSlot(c.name, c.raw, c.mode, c.node), c.status);
    if (!known) continue;
    int32_t after = 0;
    ASSERT_EQ(ReadSlot(c.name, c.node, &after), 1);
    EXPECT_EQ(after, c.status == 1 ? c.raw : before);
  }
  int32_t raw = 0;
  EXPECT_EQ(ReadSlot("VBusUV", 3, &raw), 1);
  EXPECT_EQ(raw, -46);
  EXPECT_EQ(ReadSlot("VBusUV", 7, &raw), 23);
  EXPECT_EQ(ReadSlot("nosuch", 0, &raw), 8);
}

TEST_F(RegisterMapTest, SlotTransfersUseTheNodeSlotOrSlotZero) {
  SetRegs({{39, 0xA8}});
  ASSERT_EQ(LoadSlotFromDrive("HstSet", 4), 1);
  EXPECT_EQ(FindRegEntry("HstSet")->slots[4], -88);
  SetRegs({{39, 0xA0}});
  ASSERT_EQ(LoadSlotFromDrive("HstSet", 9), 1);  // outside 1 to 6: slot 0
  EXPECT_EQ(FindRegEntry("HstSet")->slots[0], -96);
  EXPECT_EQ(FindRegEntry("HstSet")->slots[4], -88);

  drive().Alternate(39, 1, 2);
  EXPECT_EQ(LoadSlotFromDrive("HstSet", 4), 10);
  EXPECT_EQ(FindRegEntry("HstSet")->slots[4], -88);
  drive().ClearFaults();

  // Slots hold decoded values, and encoding happens on the way out: KVP 0x12 reaches register 16
  // as 0x21, and 0x45 below reaches cell 23 as 0x54.
  ASSERT_EQ(WriteSlot("KVP", 0x12, 1, 2), 1);
  ASSERT_EQ(StoreSlotToDrive("KVP", 2), 1);
  EXPECT_EQ(drive().Reg(16), 0x21);
  EXPECT_EQ(StoreSlotToDrive("nosuch", 2), 8);

  drive().SetCell(23, 0x33, 16);
  ASSERT_EQ(LoadSlotFromNV("KVP", 5), 1);
  EXPECT_EQ(FindRegEntry("KVP")->slots[5], 0x33);
  ASSERT_EQ(WriteSlot("KVP", 0x45, 1, 5), 1);
  ASSERT_EQ(StoreSlotToNV("KVP", 5), 1);
  EXPECT_EQ(drive().Cell(23).data, 0x54);
}

// A drive below logic version 3 keeps 2-bit current-limit codes; a slot that
// still holds the percentage layout is mapped on its way to the EEPROM.
TEST_F(RegisterMapTest, CurrentLimitSlotMappedToCodeForOldDrive) {
  ConnectLogic(2);
  drive().SetReg(30, 0x02);
  struct Case {
    const char* name;
    int32_t slot;
    int32_t code;
  };
  // The cases stand on both sides of each step. ILmtPlus goes to code 1 at 39, 2 at 78 and 3 at
  // 115; ILmtMinus counts downwards, to 1 at 217, 2 at 179 and 3 at 141.
  const std::vector<Case> cases = {
      {"ILmtPlus", 0, 0},    {"ILmtPlus", 38, 0},   {"ILmtPlus", 39, 1},   {"ILmtPlus", 77, 1},
      {"ILmtPlus", 78, 2},   {"ILmtPlus", 114, 2},  {"ILmtPlus", 115, 3},  {"ILmtPlus", 151, 3},
      {"ILmtMinus", 255, 0}, {"ILmtMinus", 218, 0}, {"ILmtMinus", 217, 1}, {"ILmtMinus", 180, 1},
      {"ILmtMinus", 179, 2}, {"ILmtMinus", 142, 2}, {"ILmtMinus", 141, 3}, {"ILmtMinus", 105, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.slot));
    // Set anew for each case, because work with a version 2 drive can move the entries to the
    // 2-bit layout, in which a slot is stored without mapping.
    SetCurrentLimitLayouts(3);
    drive().SetCell(12, 0x00, 13);
    FindRegEntry(c.name)->slots[1] = c.slot;
    ASSERT_EQ(StoreSlotToNV(c.name, 1), 1);
    // ILmtPlus has bits 3-2 of cell 12 and ILmtMinus bits 1-0; the second check makes sure that
    // the store set nothing else.
    const int shift = std::string(c.name) == "ILmtPlus" ? 2 : 0;
    EXPECT_EQ((drive().Cell(12).data >> shift) & 3, c.code);
    EXPECT_EQ(drive().Cell(12).data & ~(3 << shift) & 0xFF, 0);
  }
  // Already in the enumerated layout: stored as it is.
  SetCurrentLimitLayouts(2);
  drive().SetCell(12, 0x00, 13);
  // Code 1 lands in bits 3-2 as 0x04. Mapped as a percentage it would have become 0, so the result
  // shows that no mapping took place.
  FindRegEntry("ILmtPlus")->slots[1] = 1;
  ASSERT_EQ(StoreSlotToNV("ILmtPlus", 1), 1);
  EXPECT_EQ(drive().Cell(12).data, 0x04);
}

// --- motor memory ---

TEST_F(RegisterMapTest, MotorMemoryReads) {
  int32_t byte = 0;
  // The two readers differ in range: 384 is past the end for one, 512 for the other. Status 5
  // comes before any traffic.
  EXPECT_EQ(ReadMotorByte(384, &byte), 5);
  EXPECT_EQ(ReadMotorByteExt(512, &byte), 5);
  EXPECT_EQ(ReadMotorByte(-1, &byte), 5);
  EXPECT_TRUE(Log().empty());

  drive().SetMotorByte(300, 0x5A);
  link().ClearLog();
  // 300 is 256 + 44, so register 43 gets 1 and 42 gets 44 before the byte is read from register
  // 44.
  ASSERT_EQ(ReadMotorByte(300, &byte), 1);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(Log(), (std::vector<Exchange>{Wr(43, 1), Wr(42, 44), Rd(44, 0x5A)}))
      << Describe(Log());

  drive().SetMotorByte(511, 0x33);
  // The read above left 1 in register 43. Starting from 0 makes the restore visible: the extended
  // read first remembers 43, sets it to 1 for 511 = 256 + 255, and puts the 0 back.
  SetRegs({{43, 0x00}});
  ASSERT_EQ(ReadMotorByteExt(511, &byte), 1);
  EXPECT_EQ(byte, 0x33);
  EXPECT_EQ(Log(), (std::vector<Exchange>{Rd(43, 0), Wr(43, 1), Wr(42, 255), Rd(44, 0x33),
                                          Wr(43, 0)}))
      << Describe(Log());
  EXPECT_EQ(drive().Reg(43), 0);
}

}  // namespace
}  // namespace velmo::online
