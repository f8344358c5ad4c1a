// The register traffic of the online reads: which registers each path reads,
// in which order, and the motor memory and EEPROM addresses the text reads
// walk through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "velmo.h"
#include "velmo/image_drive_fixture.h"

namespace velmo::online {
namespace {

using Exchange = sim::InProcessLink::Exchange;

class OnlineTrafficTest : public velmo::testing::ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    sim::DriveConfig config;
    config.logic = 3;
    Connect(config);
  }

  // Registers read since the log was cleared, a register read several times
  // in a row counted once (settings are read twice and compared).
  std::vector<int> ReadOrder() {
    std::vector<int> regs;
    for (const Exchange& e : link().Log()) {
      if (e.kind != Exchange::Read) continue;
      if (regs.empty() || regs.back() != e.reg) regs.push_back(e.reg);
    }
    return regs;
  }
  // The values written to one register, in order.
  std::vector<int> WrittenTo(uint8_t reg) {
    std::vector<int> values;
    for (const Exchange& e : link().Log()) {
      if (e.kind == Exchange::Write && e.reg == reg) values.push_back(e.value);
    }
    return values;
  }
};

TEST_F(OnlineTrafficTest, ReadPathsReadTheirRegistersInOrder) {
  struct Case {
    const char* name;
    std::vector<int> reads;
  };
  const Case cases[] = {
      // The register, then LogicVer for the conversion of a gain.
      {"KVI", {52, 30}},
      // LogicVer decides the current limit's layout before it is read.
      {"ILmtPlus", {30, 85}},
      {"ILmtMinus", {30, 84}},
      // HSOT is HstSet read back.
      {"HSOT", {39}},
      {"ExtFaults", {63, 67}},
      // PWMMinus (registers 6, 5), PWMPlus (8, 7), each twice, then CmdSrc.
      {"CmdGain", {6, 5, 6, 5, 8, 7, 8, 7, 1}},
      {"CmdOffset", {6, 5, 6, 5, 8, 7, 8, 7, 1}},
      // A plain setting needs no LogicVer.
      {"DPoles", {3}},
  };
  for (const Case& c : cases) {
    link().ClearLog();
    double v = 0;
    ASSERT_EQ(GetVariableOnline_Velmo(c.name, &v), 1) << c.name;
    EXPECT_EQ(ReadOrder(), c.reads) << c.name;
  }
}

TEST_F(OnlineTrafficTest, FirmwareVersionReadsBytes511To509AndRestoresTheAddress) {
  drive().SetReg(43, 0);  // MTRAddress 0x07
  drive().SetReg(42, 7);
  link().ClearLog();
  char text[25] = {};
  ASSERT_EQ(GetStringOnline_Velmo("VerLW", "", text), 1);
  // LogicVer first, then MTRAddress is remembered.
  const std::vector<int> reads = ReadOrder();
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ((std::vector<int>(reads.begin(), reads.begin() + 3)), (std::vector<int>{30, 43, 42}));
  // Low address bytes 511, 510, 509 in that order, then the old address.
  EXPECT_EQ(WrittenTo(42), (std::vector<int>{255, 254, 253, 7}));
  EXPECT_EQ(drive().Reg(43), 0);
  EXPECT_EQ(drive().Reg(42), 7);
}

TEST_F(OnlineTrafficTest, SerialNumberReadStopsAtTheFirstEmptyCell) {
  const char serial[] = "Q7";
  drive().SetCell(255, static_cast<uint8_t>(serial[0]), 127);
  drive().SetCell(254, static_cast<uint8_t>(serial[1]), 127);
  drive().SetCell(253, 255, 127);
  drive().SetCell(252, 'X', 127);
  int32_t tag = 0;
  int32_t data = 0;
  // Learn which register carries the cell number of an EEPROM read.
  link().ClearLog();
  ASSERT_EQ(GetVarFromEEPROM(200, &tag, &data), 1);
  uint8_t cellRegister = 0;
  for (const Exchange& e : link().Log()) {
    if (e.kind == Exchange::Write && e.value == 200) cellRegister = e.reg;
  }
  ASSERT_NE(cellRegister, 0);

  link().ClearLog();
  char text[25] = {};
  ASSERT_EQ(GetStringOnline_Velmo("SerialNum", "", text), 1);
  EXPECT_STREQ(text, "Q7");
  EXPECT_EQ(WrittenTo(cellRegister), (std::vector<int>{255, 254, 253}));
}

}  // namespace
}  // namespace velmo::online
