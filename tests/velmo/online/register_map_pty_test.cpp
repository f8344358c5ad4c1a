// The register codec end to end over a serial line: the virtual drive served
// on a pseudo-terminal and reached through the system serial port.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commvelmo.h"
#include "sim/drive.h"
#include "velmo.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo/online/register_map.h"

namespace velmo::online {
namespace {

class RegisterMapPtyTest : public testing::PtyDriveTest {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    config.model = 27;
    config.logic = 2;
    StartDrive(11, config, 19200);
  }
};

TEST_F(RegisterMapPtyTest, SettingsRoundTripOverTheLine) {
  ASSERT_EQ(WriteLiveRaw("HstSet", -88), 1);
  EXPECT_EQ(drive_->Reg(39), 0xA8);
  drive_->SetReg(32, 0x09);
  // VBusOV has ten bits: -274 is 0x2EE there, and shifted left by 6 it is 0xBB80, so register 33
  // takes 0xBB and register 32 takes 0x80 on top of DeadBand's 9.
  ASSERT_EQ(WriteLiveRaw("VBusOV", -274), 1);
  EXPECT_EQ(drive_->Reg(33), 0xBB);
  EXPECT_EQ(drive_->Reg(32), 0x89);
  int32_t raw = 0;
  ASSERT_EQ(ReadLiveRaw("VBusOV", &raw), 1);
  EXPECT_EQ(raw, -274);
  ASSERT_EQ(ReadLiveRaw("DeadBand", &raw), 1);
  EXPECT_EQ(raw, 9);
}

TEST_F(RegisterMapPtyTest, EepromAndMotorMemoryOverTheLine) {
  // KIP's 3-bit halves change places: 26 is 011 010 and is stored as 010 011, 0x13. The mask
  // leaves out the two neighbour bits above it.
  ASSERT_EQ(WriteNVRaw("KIP", 26), 1);
  EXPECT_EQ(drive_->Cell(1).data & 0x3F, 0x13);
  EXPECT_EQ(drive_->Cell(1).tag, 2);
  int32_t raw = 0;
  ASSERT_EQ(ReadNVRaw("KIP", &raw), 1);
  EXPECT_EQ(raw, 26);

  drive_->SetMotorByte(511, 0x44);
  // Address 511 needs a 1 in register 43, so the 0 found there afterwards shows that it was put
  // back.
  drive_->SetReg(43, 0);
  ASSERT_EQ(ReadMotorByteExt(511, &raw), 1);
  EXPECT_EQ(raw, 0x44);
  EXPECT_EQ(drive_->Reg(43), 0);
}

TEST_F(RegisterMapPtyTest, ModelModeAndOldCurrentLimitLayout) {
  int32_t value = 0;
  ASSERT_EQ(GetModelOnline_Velmo(&value), 1);
  EXPECT_EQ(value, 27);
  drive_->SetReg(1, 0xC0);  // OpMode 3
  ASSERT_EQ(GetModeOnline_GUI_Velmo(&value), 1);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(GetModeOnline_Velmo(&value), 1);
  EXPECT_EQ(value, 1);

  drive_->SetReg(13, 0x08);
  // This read also asks for the drive's logic version and sets the table entry to register 13,
  // where bits 3-2 of 0x08 give 2.
  ASSERT_EQ(ReadLiveRaw("ILmtPlus", &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(FindRegEntry("ILmtPlus")->reg, 13);
}

}  // namespace
}  // namespace velmo::online
