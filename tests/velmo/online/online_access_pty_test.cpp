// Online variable access end to end over a serial line: the virtual drive
// served on a pseudo-terminal and reached through the system serial port.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "velmo.h"
#include "velmo/library.h"

namespace velmo::online {
namespace {

constexpr int32_t kPort = 12;
const char* const kPortVariable = "VELMO_COM12";

class OnlineAccessPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibrary();
    comm::ResetCommState();
    sim::DriveConfig config;
    config.model = 26;
    config.logic = 3;
    config.firmware = "S1.0C";
    drive_ = std::make_unique<sim::Drive>(config);
    drive_->SetEepromDelayMs(0);
    server_ = std::make_unique<sim::PtyServer>(*drive_);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(platform::SetEnvironment(kPortVariable, server_->DevicePath()));
    ASSERT_EQ(InitComPort(kPort, 115200), 1);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    if (server_) server_->Stop();
    platform::SetEnvironment(kPortVariable, "");
    comm::ResetCommState();
    ResetLibrary();
  }

  std::unique_ptr<sim::Drive> drive_;
  std::unique_ptr<sim::PtyServer> server_;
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

}  // namespace
}  // namespace velmo::online
