// Online variable access end to end over a serial line: the virtual drive
// served on a pseudo-terminal and reached through the system serial port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "commvelmo.h"
#include "sim/drive.h"
#include "velmo.h"
#include "tests/velmo/online/pty_drive_fixture.h"

namespace velmo::online {
namespace {

class OnlineAccessPtyTest : public testing::PtyDriveTest {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    config.model = 26;
    config.logic = 3;
    config.firmware = "S1.0C";
    StartDrive(12, config, 115200);
  }
};

TEST_F(OnlineAccessPtyTest, TextsOverTheLine) {
  char text[25] = {};
  ASSERT_EQ(GetStringOnline_Velmo("VerLW", "", text), 1);
  EXPECT_STREQ(text, "S1.0C");
  ASSERT_EQ(PutStringOnline_Velmo("SerialNum", "RM480-0042"), 1);
  std::memset(text, 0, sizeof text);
  ASSERT_EQ(GetStringOnline_Velmo("SerialNum", "", text), 1);
  EXPECT_STREQ(text, "RM480-0042");
}

TEST_F(OnlineAccessPtyTest, ValuesOverTheLine) {
  int32_t model = 0;
  ASSERT_EQ(GetModelOnline_Velmo(&model), 1);
  ASSERT_EQ(model, 26);
  ASSERT_EQ(PutVariableOnline_Velmo("KIP", 4.539), 1);
  double v = 0;
  ASSERT_EQ(GetVariableOnline_Velmo("KIP", &v), 1);
  EXPECT_EQ(v, 4.539);
  ASSERT_EQ(PutVariableOnline_Velmo("PWMPlus", 102.75), 1);  // torque mode, RM-480
  ASSERT_EQ(GetVariableOnline_Velmo("PWMPlus", &v), 1);
  EXPECT_EQ(v, 102.75);
  EXPECT_EQ(PutVariableOnline_Velmo("KPP", 1000.0), 23);
  uint8_t yesno = 0;
  ASSERT_EQ(CKLogicVersion_Velmo(&yesno), 1);
  EXPECT_EQ(yesno, 1);
}

// Writing gain 0 makes the two levels equal; the drive's gain and offset
// then read as 0 and the gain can be written again.
TEST_F(OnlineAccessPtyTest, ZeroCommandGainOverTheLine) {
  ASSERT_EQ(PutVariableOnline_Velmo("CmdSrc", 0), 1);
  double v = -1;
  ASSERT_EQ(GetVariableOnline_Velmo("CmdGain", &v), 1);
  const double gain = v != 0 ? v : 1.0;
  ASSERT_EQ(PutVariableOnline_Velmo("CmdGain", 0.0), 1);
  double plus = 0;
  double minus = 1;
  ASSERT_EQ(GetVariableOnline_Velmo("PWMPlus", &plus), 1);
  ASSERT_EQ(GetVariableOnline_Velmo("PWMMinus", &minus), 1);
  EXPECT_EQ(plus, minus);
  v = -1;
  ASSERT_EQ(GetVariableOnline_Velmo("CmdGain", &v), 1);
  EXPECT_EQ(v, 0.0);
  v = -1;
  ASSERT_EQ(GetVariableOnline_Velmo("CmdOffset", &v), 1);
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(PutVariableOnline_Velmo("CmdOffset", 2.0), 1);
  ASSERT_EQ(PutVariableOnline_Velmo("CmdGain", gain), 1);
  ASSERT_EQ(GetVariableOnline_Velmo("CmdGain", &v), 1);
  EXPECT_NEAR(v, gain, std::abs(gain) * 0.01);
  ASSERT_EQ(GetVariableOnline_Velmo("CmdOffset", &v), 1);
  EXPECT_NEAR(v, 0.0, 0.05);
}

}  // namespace
}  // namespace velmo::online
