// The drive link through a real COM port of the system: under Wine the test
// set-up maps VELMO_WINE_DRIVE_COM to a virtual drive on a pseudo-terminal,
// so the Win32 serial path talks to the same drive as the native build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/environment.h"

namespace velmo::comm {
namespace {

class ComPortDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string com;
    if (!platform::GetEnvironment("VELMO_WINE_DRIVE_COM", &com)) {
      GTEST_SKIP() << "no virtual drive on a COM port (VELMO_WINE_DRIVE_COM)";
    }
    ResetCommState();
    port_ = std::atoi(com.c_str());
    ASSERT_EQ(InitComPort(port_, 19200), 1);
    ASSERT_EQ(GetComport(), port_);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    ResetCommState();
  }
  int32_t port_ = 0;
};

TEST_F(ComPortDrive, RegistersAndEepromCellsThroughTheLink) {
  int32_t value = -1;
  int32_t second = -1;
  ASSERT_EQ(GetVarFromFPGA(30, &value, &second), 1);
  EXPECT_EQ(value & 0x0F, 3);  // LogicVer of the default virtual drive
  EXPECT_EQ(second, 0);
  ASSERT_EQ(GetVarFromFPGA(4, &value, &second), 1);
  EXPECT_EQ(value >> 3, 28);  // Model

  ASSERT_EQ(PutVarToFPGA(16, 0x3C), 1);
  ASSERT_EQ(GetVarFromFPGA(16, &value, &second), 1);
  EXPECT_EQ(value, 0x3C);

  int32_t tag = -1;
  ASSERT_EQ(PutVarToEEPROM(200, 16, 0x5A), 1);
  ASSERT_EQ(GetVarFromEEPROM(200, &tag, &value), 1);
  EXPECT_EQ(tag, 16);
  EXPECT_EQ(value, 0x5A);

  // Switching to the long-transfer rate and back keeps the drive reachable.
  ASSERT_EQ(ChangeBaudRate(115200), 1);
  ASSERT_EQ(ChangeBaudRate(19200), 1);
  ASSERT_EQ(GetVarFromFPGA(30, &value, &second), 1);
  EXPECT_EQ(value & 0x0F, 3);
}

}  // namespace
}  // namespace velmo::comm
