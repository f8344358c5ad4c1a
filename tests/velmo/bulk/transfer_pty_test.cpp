// Whole-set transfers end to end over a serial line: the virtual drive on a
// pseudo-terminal, reached through the system serial port.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"
#include "velmo/state/node_state.h"

namespace velmo::bulk {
namespace {

using testing::Capture;
using testing::Differences;
using testing::DriveMemory;
using testing::Lines;

class TransferPtyTest : public testing::PtyDriveTest {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    config.model = 27;
    config.logic = 4;
    config.firmware = "4.0A";
    StartDrive(14, config, 115200);
  }
};

// Read a set, disturb the drive, put the set back: the drive is as it was.
TEST_F(TransferPtyTest, ReadDisturbWriteBackRestoresTheDrive) {
  ASSERT_TRUE(drive_);
  const DriveMemory before = Capture(*drive_);
  const struct {
    const char* what;
    int32_t (*read)();
    int32_t (*write)();
    std::vector<std::pair<int, uint8_t>> registers;
    std::vector<std::pair<int, uint8_t>> cells;
  } cases[] = {
      {"live", RDFromDriveUser_Velmo, WRToDriveUser_Velmo, {{16, 1}, {61, 2}, {109, 0}}, {}},
      {"NV", RDFromNVUser_Velmo, WRToNVUser_Velmo, {}, {{23, 7}, {43, 0}, {133, 9}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(k.read(), 1);
    for (const auto& [reg, value] : k.registers) drive_->SetReg(reg, value);
    for (const auto& [cell, data] : k.cells) drive_->SetCell(cell, data, before.cells[cell].tag);
    ASSERT_EQ(k.write(), 1);
    EXPECT_EQ(Differences(before, Capture(*drive_)), Lines{});
  }
}

TEST_F(TransferPtyTest, BackupAndRestoreThroughAFile) {
  ASSERT_TRUE(drive_);
  velmo::testing::TempFolder folder("velmo-bulk");
  ASSERT_TRUE(folder.Ready());
  const std::string file = folder.File("backup.txt");
  const DriveMemory before = Capture(*drive_);
  ASSERT_EQ(GetUserParamsNV_VelmoT(file.c_str()), 1);
  drive_->SetCell(23, 7, before.cells[23].tag);
  ASSERT_EQ(SetUserParamsNV_VelmoT(file.c_str()), 1);
  EXPECT_EQ(Differences(before, Capture(*drive_)), Lines{});
}

// The parameter lines of a node-0 user file, by name.
std::vector<std::string> ParameterNames(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> names;
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    if (++line > 4) names.push_back(text.substr(0, text.find(' ')));
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The firmware text is that of the drive on the link. Straight after the link
// opens, a node-0 user file reads it to select its set; a second drive opened
// after the first (4.0A) has its own set selected (S1.0C has no EncOutPPR),
// and a closed link keeps none.
TEST_F(TransferPtyTest, TheUserSetFollowsTheFirmwareOfTheDriveOnTheLink) {
  ASSERT_TRUE(drive_);
  velmo::testing::TempFolder folder("velmo-bulk");
  ASSERT_TRUE(folder.Ready());
  sim::DriveConfig second;
  second.model = 27;
  second.logic = 3;
  second.firmware = "S1.0C";
  sim::Drive other(second);
  other.SetEepromDelayMs(0);
  sim::PtyServer otherServer(other);
  ASSERT_TRUE(otherServer.Start());
  ASSERT_TRUE(platform::SetEnvironment("VELMO_COM15", otherServer.DevicePath()));

  ASSERT_EQ(UsePort(14, 115200, 1, 0, 0, nullptr), 1);
  const std::string first = folder.File("first.txt");
  ASSERT_EQ(WRToFileUser_Velmo(first.c_str()), 1);
  const std::vector<std::string> firstNames = ParameterNames(first);
  EXPECT_TRUE(Has(firstNames, "KVP"));
  EXPECT_TRUE(Has(firstNames, "EncOutPPR"));

  ASSERT_EQ(UsePort(15, 115200, 1, 0, 0, nullptr), 1);
  const std::string secondFile = folder.File("second.txt");
  ASSERT_EQ(WRToFileUser_Velmo(secondFile.c_str()), 1);
  const std::vector<std::string> secondNames = ParameterNames(secondFile);
  EXPECT_TRUE(Has(secondNames, "KVP"));
  EXPECT_FALSE(Has(secondNames, "EncOutPPR"));
  EXPECT_EQ(velmo::state::Nodes().firmwareVersionText, "S1.0C");

  EXPECT_EQ(ClosePort(), 1);
  EXPECT_EQ(velmo::state::Nodes().firmwareVersionText, "");
  otherServer.Stop();
  platform::SetEnvironment("VELMO_COM15", "");
}

}  // namespace
}  // namespace velmo::bulk
