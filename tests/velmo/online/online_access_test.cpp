// Single-variable online reads and writes against the virtual drive on the
// in-process link: the special names and data-type paths, their failure codes
// and the register traffic they cause.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "velmo.h"
#include "velmo/image_drive_fixture.h"
#include "velmo/library.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/scaling.h"

namespace velmo::online {
namespace {

using Exchange = sim::InProcessLink::Exchange;

class OnlineAccessTest : public velmo::testing::ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    Connect(sim::DriveConfig{});
  }

  void ConnectWith(int model, int logic, uint8_t switches = 0x00) {
    sim::DriveConfig config;
    config.model = model;
    config.logic = logic;
    config.setupSwitches = switches;
    Connect(config);
  }

  // Register writes since the log was cleared, in order.
  std::vector<uint8_t> WrittenRegisters() const {
    std::vector<uint8_t> regs;
    for (const Exchange& e : const_cast<OnlineAccessTest*>(this)->link().Log()) {
      if (e.kind == Exchange::Write) regs.push_back(e.reg);
    }
    return regs;
  }
  bool AnyWrite() { return !WrittenRegisters().empty(); }

  double Get(const char* name) {
    double v = -12345;
    EXPECT_EQ(GetVariableOnline_Velmo(name, &v), 1) << name;
    return v;
  }
};

TEST_F(OnlineAccessTest, TextsAndUnknownNamesThroughTheNumericOperations) {
  struct Case {
    const char* name;
    int32_t get, put;
  };
  const Case cases[] = {
      {"SerialNum", 8, 8},
      {"VerLW", 8, 8},
      {"serialnum", 99, 99},  // the generic path: the entry has no register layout
      {"NoSuchVariable", 8, 8},
  };
  for (const Case& c : cases) {
    double v = 77;
    EXPECT_EQ(GetVariableOnline_Velmo(c.name, &v), c.get) << c.name;
    EXPECT_EQ(v, 77) << c.name;
    EXPECT_EQ(PutVariableOnline_Velmo(c.name, 1.0), c.put) << c.name;
  }
  EXPECT_FALSE(AnyWrite());
}

TEST_F(OnlineAccessTest, FinalTestCountersComeFromTheirCells) {
  drive().SetCell(42, 17, 127);
  drive().SetCell(43, 200, 127);
  EXPECT_EQ(Get("FTPass"), 17);
  EXPECT_EQ(Get("FTFail"), 200);
  Disconnect();
  double v = 5;
  int32_t tag = 0;
  int32_t data = 0;
  const int32_t cellStatus = GetVarFromEEPROM(42, &tag, &data);
  ASSERT_NE(cellStatus, 1);
  EXPECT_EQ(GetVariableOnline_Velmo("FTPass", &v), cellStatus);
  EXPECT_EQ(v, 5);
}

TEST_F(OnlineAccessTest, GenericReadUsesTheOnlineModelAsItStands) {
  drive().SetReg(16, 0x04);  // KVP: nibbles exchanged give raw 64, exponent 4
  // The online model is 31 until it is read from the drive.
  EXPECT_EQ(Get("KVP"), RoundTo(16 * (9 * 0.000221), 3));
  int32_t model = 0;
  ASSERT_EQ(GetModelOnline_Velmo(&model), 1);
  ASSERT_EQ(model, 28);
  EXPECT_EQ(Get("kvp"), RoundTo(16 * (18 * 0.000221), 3));
}

TEST_F(OnlineAccessTest, ReadAndWritePathsPerDatatype) {
  // Plain and enumerated integers.
  ASSERT_EQ(PutVariableOnline_Velmo("DPoles", 4.9), 1);
  EXPECT_EQ(drive().Reg(3) >> 3, 4);
  EXPECT_EQ(Get("DPoles"), 4);
  // A converted value.
  ASSERT_EQ(PutVariableOnline_Velmo("HstSet", 80.0), 1);
  EXPECT_EQ(drive().Reg(39), 0xA8);
  EXPECT_EQ(Get("HstSet"), 80.0);
  // The trip point read back: HstSet converted as a temperature.
  EXPECT_EQ(Get("HSOT"), 80.0);
  // Read-only values and values without an online write path.
  EXPECT_EQ(PutVariableOnline_Velmo("IFB", 1.0), 99);
  EXPECT_EQ(PutVariableOnline_Velmo("ExtFaults", 1.0), 21);
  EXPECT_EQ(PutVariableOnline_Velmo("HSOT", 80.0), 21);
}

TEST_F(OnlineAccessTest, DeadBandWidthFollowsMotorMemoryByte511) {
  drive().SetReg(32, 0x09);
  drive().SetMotorByte(511, 5);
  EXPECT_EQ(Get("DeadBand"), 5.4);
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 6);
  drive().SetMotorByte(511, 0);
  EXPECT_EQ(Get("DeadBand"), 2.2);
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 5);
  // Every conversion of node 0 asks again, the write direction too.
  drive().SetMotorByte(511, 127);
  int32_t raw = 0;
  ASSERT_EQ(EngineeringToRaw(14, 0, 31, 5.4, 0, &raw), 1);
  EXPECT_EQ(raw, 9);
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 6);
  // Without a link no drive tells its width: the wide one, which holds the
  // values of every drive.
  Disconnect();
  double v = 0;
  ASSERT_EQ(RawToEngineering(14, 0, 31, 9, 0, &v), 1);
  EXPECT_EQ(v, 5.4);
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 6);
  // An offline node keeps the width of the drive it was read from, and the
  // 6-bit one when it was read from none: no drive is asked.
  ASSERT_EQ(RawToEngineering(14, 0, 31, 9, 3, &v), 1);
  EXPECT_EQ(v, 5.4);
  EXPECT_EQ(FindRegEntry("DeadBand")->bitWidth, 6);
  velmo::state::Nodes().At(3)->deadBandWidth = 5;
  ASSERT_EQ(RawToEngineering(14, 0, 31, 9, 3, &v), 1);
  EXPECT_EQ(v, 2.2);
}

// The width is learnt in the conversion, after the register was read: the
// first read after the width changes must still decode the whole field.
TEST_F(OnlineAccessTest, DeadBandFirstReadAfterAWidthChangeIsRight) {
  struct Case {
    int motorByte;   // byte 511: 5 gives the 6-bit field, 0 the 5-bit one
    uint8_t reg32;   // bit 5 only counts in the 6-bit field
    double shown;
  };
  const Case cases[] = {
      {5, 0x29, 2.2},  // 63 - 41
      {0, 0x29, 2.2},  // 31 - 9
      {5, 0x09, 5.4},  // 63 - 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motorByte);
    drive().SetReg(32, c.reg32);
    drive().SetMotorByte(511, static_cast<uint8_t>(c.motorByte));
    EXPECT_EQ(Get("DeadBand"), c.shown);
    EXPECT_EQ(Get("DeadBand"), c.shown);
  }
}

TEST_F(OnlineAccessTest, LogicVersionOfTheConversions) {
  ConnectWith(28, 3);
  double v = 0;
  link().ClearLog();
  ASSERT_EQ(RawToEngineering(26, 0, 31, 138, 0, &v), 1);  // node 0: LogicVer read live
  EXPECT_EQ(v, 4.909);
  EXPECT_TRUE(RegisterRead(30));
  // Nodes 1 to 6 use their record and leave the drive alone.
  state::Nodes().At(2)->logicVersion = 2;
  link().ClearLog();
  ASSERT_EQ(RawToEngineering(26, 0, 31, 138, 2, &v), 1);
  EXPECT_EQ(v, 0.154);
  EXPECT_TRUE(link().Log().empty());
  // A failed LogicVer read counts as 0, the encoding up to logic version 2.
  Disconnect();
  ASSERT_EQ(RawToEngineering(26, 0, 31, 138, 0, &v), 1);
  EXPECT_EQ(v, 0.154);
}

TEST_F(OnlineAccessTest, ExtendedFaultCode) {
  struct Case {
    uint8_t high, low;
    double expected;
  };
  const Case cases[] = {
      {0x00, 0x00, 0},  {0x00, 0x01, 1},  {0x01, 0x00, 9},  {0x80, 0x00, 16},
      {0x00, 0x06, 17}, {0x00, 0x03, 16}, {0x81, 0x00, 24}, {0xFF, 0xFF, 16},
  };
  for (const Case& c : cases) {
    drive().SetReg(63, c.high);
    drive().SetReg(67, c.low);
    EXPECT_EQ(Get("ExtFaults"), c.expected) << int(c.high) << "/" << int(c.low);
  }
}

TEST_F(OnlineAccessTest, AuxFBTypeComposedOfFiveFlags) {
  // On the serial link AFBMitEn always reads 1.
  drive().SetReg(121, 0x08);  // AFBHallsDis
  EXPECT_EQ(Get("AuxFBType"), 0);
  drive().SetReg(121, 0x0F);  // halls disabled, EnDat, divisor source, SCD
  EXPECT_EQ(Get("AuxFBType"), 4);
  drive().SetReg(121, 0x02);  // no type has these flags
  EXPECT_EQ(Get("AuxFBType"), -1);

  link().ClearLog();
  ASSERT_EQ(PutVariableOnline_Velmo("AuxFBType", 5.5), 1);
  EXPECT_EQ(drive().Reg(121), 0x8D);
  EXPECT_EQ(Get("AuxFBType"), 5);

  link().ClearLog();
  EXPECT_EQ(PutVariableOnline_Velmo("AuxFBType", 7), 22);
  EXPECT_EQ(PutVariableOnline_Velmo("AuxFBType", -1), 22);
  EXPECT_FALSE(AnyWrite());
  EXPECT_EQ(drive().Reg(121), 0x8D);
}

TEST_F(OnlineAccessTest, ControlModeTwoRefusesTheModeDependentConversions) {
  state::Nodes().onlineControlMode = 2;
  double v = 3;
  EXPECT_EQ(GetVariableOnline_Velmo("Command", &v), 22);
  EXPECT_EQ(GetVariableOnline_Velmo("PWMPlus", &v), 22);
  EXPECT_EQ(v, 3);
  link().ClearLog();
  EXPECT_EQ(PutVariableOnline_Velmo("Command", 1.0), 22);
  EXPECT_EQ(PutVariableOnline_Velmo("PWMMinus", -1.0), 22);
  EXPECT_EQ(PutVariableOnline_Velmo("CmdGain", 1.0), 22);
  EXPECT_FALSE(AnyWrite());
  // The command gain itself counts any non-zero control mode as velocity.
  EXPECT_EQ(GetVariableOnline_Velmo("CmdGain", &v), 1);
}

TEST_F(OnlineAccessTest, LimitTestRefusesAndWritesNothing) {
  link().ClearLog();
  EXPECT_EQ(PutVariableOnline_Velmo("KPP", 1000.0), 23);  // the encoder's out-of-range marker
  EXPECT_EQ(PutVariableOnline_Velmo("DPoles", 32.0), 23);
  EXPECT_EQ(PutVariableOnline_Velmo("HstSet", 200.0), 23);
  EXPECT_FALSE(AnyWrite());
}

TEST_F(OnlineAccessTest, CommandLevelsAreWrittenAsAPairMinusFirst) {
  link().ClearLog();
  drive().SetReg(6, 0xEB);  // PWMMinus -5300 (0xEB4C)
  drive().SetReg(5, 0x4C);
  ASSERT_EQ(PutVariableOnline_Velmo("PWMPlus", 9 * 4000.0 / 4834), 1);  // raw 4000 in torque mode
  const std::vector<uint8_t> regs = WrittenRegisters();
  EXPECT_EQ(regs, (std::vector<uint8_t>{5, 6, 7, 8}));  // low bytes first
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("PWMMinus", &raw), 1);
  EXPECT_EQ(raw, -5300);
  ASSERT_EQ(ReadLiveRaw("PWMPlus", &raw), 1);
  EXPECT_EQ(raw, 4000);

  link().ClearLog();
  ASSERT_EQ(PutVariableOnline_Velmo("PWMMinus", -9 * 1000.0 / 4834), 1);
  EXPECT_EQ(WrittenRegisters(), (std::vector<uint8_t>{5, 6, 7, 8}));
  ASSERT_EQ(ReadLiveRaw("PWMMinus", &raw), 1);
  EXPECT_EQ(raw, -1000);
  ASSERT_EQ(ReadLiveRaw("PWMPlus", &raw), 1);
  EXPECT_EQ(raw, 4000);
}

TEST_F(OnlineAccessTest, CommandGainAndOffsetKeepEachOther) {
  state::Nodes().onlineControlMode = 1;
  ASSERT_EQ(WriteLiveRaw("PWMPlus", 5174), 1);
  ASSERT_EQ(WriteLiveRaw("PWMMinus", -5174), 1);
  ASSERT_EQ(WriteLiveRaw("CmdSrc", 0), 1);
  EXPECT_EQ(Get("CmdGain"), 0.8999838);
  EXPECT_EQ(Get("CmdOffset"), 0.0);

  // A new gain keeps offset 0: levels symmetric around 0.
  ASSERT_EQ(PutVariableOnline_Velmo("CmdGain", 0.45), 1);
  int32_t plus = 0;
  int32_t minus = 0;
  ASSERT_EQ(ReadLiveRaw("PWMPlus", &plus), 1);
  ASSERT_EQ(ReadLiveRaw("PWMMinus", &minus), 1);
  EXPECT_EQ(plus, 2587);
  EXPECT_EQ(minus, -2587);

  // A new offset keeps the gain.
  ASSERT_EQ(PutVariableOnline_Velmo("CmdOffset", 2.0), 1);
  ASSERT_EQ(ReadLiveRaw("PWMPlus", &plus), 1);
  ASSERT_EQ(ReadLiveRaw("PWMMinus", &minus), 1);
  EXPECT_EQ(plus, 2990);
  EXPECT_EQ(minus, -2184);
  EXPECT_EQ(Get("CmdGain"), 0.4499919);
  EXPECT_EQ(Get("CmdOffset"), 2.002);  // the levels are whole counts

  // Equal levels are gain 0 and offset 0; a new gain starts from offset 0.
  ASSERT_EQ(WriteLiveRaw("PWMPlus", 100), 1);
  ASSERT_EQ(WriteLiveRaw("PWMMinus", 100), 1);
  EXPECT_EQ(Get("CmdGain"), 0.0);
  EXPECT_EQ(Get("CmdOffset"), 0.0);
  ASSERT_EQ(PutVariableOnline_Velmo("CmdGain", 0.45), 1);
  ASSERT_EQ(ReadLiveRaw("PWMPlus", &plus), 1);
  ASSERT_EQ(ReadLiveRaw("PWMMinus", &minus), 1);
  EXPECT_EQ(plus, 2587);
  EXPECT_EQ(minus, -2587);
}

TEST_F(OnlineAccessTest, ExactOpModeGoesThroughTheModeSetter) {
  ConnectWith(28, 3, 0x00);  // switch S2-1 off: OpMode 2 means velocity
  state::Nodes().onlineControlMode = 0;
  ASSERT_EQ(PutVariableOnline_Velmo("OpMode", 2.7), 1);
  EXPECT_EQ(drive().Reg(1) >> 6, 2);
  EXPECT_EQ(state::Nodes().onlineControlMode, 1);

  state::Nodes().onlineControlMode = 0;
  ASSERT_EQ(PutVariableOnline_Velmo("opmode", 1.2), 1);
  EXPECT_EQ(drive().Reg(1) >> 6, 1);
  EXPECT_EQ(state::Nodes().onlineControlMode, 0);  // the generic path leaves it
}

TEST_F(OnlineAccessTest, CurrentLimitsFollowTheDrivesLogicVersion) {
  ConnectWith(28, 2);
  drive().SetReg(13, 0x08);  // ILmtPlus code 2 in bits 3-2
  EXPECT_EQ(Get("ILmtPlus"), 2);
  EXPECT_EQ(catalogue::Cat().FindVar("ILmtPlus")->datatype, 1);
  ASSERT_EQ(PutVariableOnline_Velmo("ILmtMinus", 3), 1);
  EXPECT_EQ(drive().Reg(13) & 0x03, 3);
  EXPECT_EQ(catalogue::Cat().FindVar("ILmtMinus")->datatype, 1);

  // A drive of logic version 3 after it: percentages again, also for a write
  // that comes before any read.
  ConnectWith(28, 3);
  ASSERT_EQ(PutVariableOnline_Velmo("ILmtMinus", 50.0), 1);
  EXPECT_EQ(drive().Reg(84), 181);
  EXPECT_EQ(catalogue::Cat().FindVar("ILmtMinus")->datatype, 43);
  drive().SetReg(85, 151);
  EXPECT_EQ(Get("ILmtPlus"), 100.0);
  EXPECT_EQ(catalogue::Cat().FindVar("ILmtPlus")->datatype, 44);
  link().ClearLog();
  // Codes wider than the byte are refused rather than wrapped: 170 % would
  // become code 0 (0 %), -169.5 % code 256, which the byte cannot hold.
  for (double percent : {170.0, -169.5}) {
    EXPECT_EQ(PutVariableOnline_Velmo("ILmtMinus", percent), 23) << percent;
  }
  EXPECT_FALSE(AnyWrite());
  EXPECT_EQ(drive().Reg(84), 181);
  EXPECT_EQ(PutVariableOnline_Velmo("ILmtMinus", 0.0), 1);
  EXPECT_EQ(drive().Reg(84), 0);
}

TEST_F(OnlineAccessTest, LogicVersionCheck) {
  struct Case {
    int logic;
    uint8_t expected;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{1, 0}}) {
    ConnectWith(28, c.logic < 2 ? 2 : c.logic);
    if (c.logic < 2) drive().Pin(30, static_cast<uint8_t>(c.logic));
    uint8_t yesno = 7;
    EXPECT_EQ(CKLogicVersion_Velmo(&yesno), 1) << c.logic;
    EXPECT_EQ(yesno, c.expected) << c.logic;
  }
  Disconnect();
  uint8_t yesno = 7;
  EXPECT_NE(CKLogicVersion_Velmo(&yesno), 1);
  EXPECT_EQ(yesno, 0);
}

class OnlineStringTest : public OnlineAccessTest {
 protected:
  std::string GetString(const char* name, int32_t expectedStatus = 1) {
    char text[25];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(GetStringOnline_Velmo(name, "ignored", text), expectedStatus) << name;
    if (expectedStatus != 1) return "<failed>";
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    return text;
  }
  void SetFirmware(uint8_t b511, uint8_t b510, uint8_t b509) {
    drive().SetMotorByte(511, b511);
    drive().SetMotorByte(510, b510);
    drive().SetMotorByte(509, b509);
  }
  int32_t DeadBandWidth() { return FindRegEntry("DeadBand")->bitWidth; }
};

TEST_F(OnlineStringTest, FirmwareVersionText) {
  struct Case {
    uint8_t b511, b510, b509;
    const char* text;
    int32_t width;
  };
  const Case cases[] = {
      {3, 2, 1, "3.2B", 6},
      {4, 0, 2, "4.0C", 6},
      {129, 0, 2, "S1.0C", 5},
      {2, 1, 0, "2.1A", 5},
      {255, 0, 0, "255.0A", 5},
      {127, 9, 25, "127.9Z", 6},
      // A byte that composes a NUL ends the text there.
      {3, 208, 1, "3.", 6},
      {3, 2, 191, "3.2", 6},
  };
  for (const Case& c : cases) {
    Lib().onlineAccess.lastFirmwareByte = 0;
    SetFirmware(c.b511, c.b510, c.b509);
    drive().SetReg(43, 1);  // MTRAddress 0x105, put back afterwards
    drive().SetReg(42, 5);
    EXPECT_EQ(GetString("VerLW"), c.text);
    EXPECT_EQ(DeadBandWidth(), c.width) << c.text;
    EXPECT_EQ(drive().Reg(43), 1) << c.text;
    EXPECT_EQ(drive().Reg(42), 5) << c.text;
    EXPECT_EQ(state::Nodes().firmwareVersionText, c.text);
    EXPECT_EQ(Lib().onlineAccess.lastFirmwareByte, c.b511);
  }
}

TEST_F(OnlineStringTest, WidthIsSetOnlyWhenTheFirmwareByteChanged) {
  SetFirmware(4, 0, 2);
  Lib().onlineAccess.lastFirmwareByte = 4;
  ASSERT_TRUE(SetDeadBandWidth(1));
  EXPECT_EQ(GetString("VerLW"), "4.0C");
  EXPECT_EQ(DeadBandWidth(), 5);
}

TEST_F(OnlineStringTest, OtherNamesGiveAnEmptyTextAndClearTheStoredOne) {
  state::Nodes().firmwareVersionText = "3.2B";
  EXPECT_EQ(GetString("Model"), "");
  EXPECT_EQ(GetString("verlw"), "");
  EXPECT_EQ(state::Nodes().firmwareVersionText, "");
}

TEST_F(OnlineStringTest, SerialNumberRoundTrip) {
  ASSERT_EQ(PutStringOnline_Velmo("SerialNum", "AB12"), 1);
  const char expected[] = {'A', 'B', '1', '2'};
  for (int k = 0; k < 24; ++k) {
    const sim::EepromCell cell = drive().Cell(255 - k);
    EXPECT_EQ(cell.tag, 127) << 255 - k;
    EXPECT_EQ(cell.data, k < 4 ? static_cast<uint8_t>(expected[k]) : 255) << 255 - k;
  }
  EXPECT_EQ(GetString("SerialNum"), "AB12");

  const std::string longest(24, 'Z');
  ASSERT_EQ(PutStringOnline_Velmo("SerialNum", longest.c_str()), 1);
  EXPECT_EQ(GetString("SerialNum"), longest);
  ASSERT_EQ(PutStringOnline_Velmo("SerialNum", ""), 1);
  EXPECT_EQ(GetString("SerialNum"), "");
}

TEST_F(OnlineStringTest, SerialNumberEndsAtTheFirstEmptyCell) {
  drive().SetCell(255, 'X', 127);
  drive().SetCell(254, 0, 127);
  drive().SetCell(253, 'Y', 127);
  EXPECT_EQ(GetString("SerialNum"), "X");
}

TEST_F(OnlineStringTest, RefusedTextWrites) {
  ASSERT_EQ(PutStringOnline_Velmo("SerialNum", "KEEP"), 1);
  link().ClearLog();
  EXPECT_EQ(PutStringOnline_Velmo("SerialNum", std::string(25, 'Q').c_str()), 12);
  EXPECT_EQ(PutStringOnline_Velmo("SerialNumber", "AB12"), 1);
  EXPECT_EQ(PutStringOnline_Velmo("serialnum", "AB12"), 1);
  EXPECT_EQ(GetString("SerialNum"), "KEEP");
  EXPECT_EQ(PutStringOnline_Velmo("SerialNum", "A\xC3"), 5);  // a byte above 127
}

TEST_F(OnlineStringTest, LogicVersionBelowThree) {
  ConnectWith(28, 2);
  GetString("SerialNum", 11);
  EXPECT_EQ(PutStringOnline_Velmo("SerialNum", "AB12"), 11);
  EXPECT_EQ(PutStringOnline_Velmo("SerialNum", std::string(30, 'Q').c_str()), 11);
}

}  // namespace
}  // namespace velmo::online
