// Whole-set transfers end to end over a serial line: the virtual drive on a
// pseudo-terminal, reached through the system serial port.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/drive.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"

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

}  // namespace
}  // namespace velmo::bulk
