// The motor data sequences end to end: the library on the system serial port,
// the virtual drive with a feedback device of each generation on a
// pseudo-terminal, the link switched to 115200 baud and back as the sequences
// do on a real line. The device pauses are shortened, less than over the
// in-process link: the limits of the flash status waits shrink with them, and
// a status poll over a pseudo-terminal takes a millisecond or so.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/feedback_device.h"
#include "velmo.h"
#include "velmo/motordata/progress.h"
#include "velmo/online/pty_drive_fixture.h"

namespace velmo::testing {
namespace {

using Block = std::array<int32_t, 384>;
using sim::FeedbackKind;

struct Generation {
  FeedbackKind kind;
  const char* name;
};
constexpr Generation kGenerations[] = {{FeedbackKind::Gen1, "first generation"},
                                       {FeedbackKind::Gen2, "second generation"}};

class MotorDataPtyTest : public PtyDriveTest {
 protected:
  void SetUp() override { platform::SetPauseDivisor(20); }
  void TearDown() override {
    motordata::SetMotorDataProgress(nullptr);
    PtyDriveTest::TearDown();
    platform::SetPauseDivisor(1);
  }

  // A fresh drive with the device, firmware that supports writing it. False
  // when the test cannot go on (skipped or failed).
  bool Start(FeedbackKind kind) {
    if (server_) PtyDriveTest::TearDown();
    server_.reset();
    sim::DriveConfig config;
    config.feedback = kind;
    config.firmware = "3.2N";
    StartDrive(6, config, 19200);
    return server_ && !HasFatalFailure() && !IsSkipped();
  }

  uint16_t Word(int address) {
    uint16_t w = 0;
    drive_->WithFeedbackPort([&](sim::FeedbackPort* p) { w = static_cast<sim::FeedbackDevice*>(p)->Word(address); });
    return w;
  }
  Block DriveBlock() {
    Block block{};
    const std::array<uint8_t, 384> bytes = drive_->MotorBlock();
    for (int i = 0; i < 384; ++i) block[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)];
    return block;
  }
  // The drive still answers and the device is back in normal mode.
  void ExpectLinkAtRest() {
    int32_t value = 0, second = 0;
    EXPECT_EQ(GetVarFromFPGA(30, &value, &second), 1);
    EXPECT_EQ(drive_->Reg(58) & 0x42, 0);
  }
};

TEST_F(MotorDataPtyTest, ReadBlockGivesTheDrivesCopy) {
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.name);
    if (!Start(g.kind)) return;
    Block block{};
    ASSERT_EQ(Read_TQKMDB(block.data()), 1);
    EXPECT_EQ(block, DriveBlock());
    ExpectLinkAtRest();
  }
}

TEST_F(MotorDataPtyTest, WriteVerifyWritesOnlyTheChangedWords) {
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.name);
    if (!Start(g.kind)) return;
    Block block = DriveBlock();
    // Words 3 and 150 change, the block's sum stays.
    block[6] = (block[6] + 1) % 256;
    block[7] = (block[7] + 255) % 256;
    block[301] = (block[301] + 9) % 256;
    block[300] = (block[300] + 247) % 256;
    std::vector<std::string> phases;
    motordata::SetMotorDataProgress([&](std::string_view phase, int32_t done, int32_t total) {
      if (done == total) phases.push_back(std::string(phase) + " " + std::to_string(total));
    });
    int32_t retries = -1, index = -1, readBack = -1, expected = -1;
    ASSERT_EQ(Write_Verify_TQKMDB(block.data(), &retries, &index, &readBack, &expected), 1);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(index, 99999);
    EXPECT_EQ(Word(64 + 3), 256 * block[7] + block[6]);
    EXPECT_EQ(Word(64 + 150), 256 * block[301] + block[300]);
    int written = 0;
    drive_->WithFeedbackPort(
        [&](sim::FeedbackPort* p) { written = static_cast<sim::FeedbackDevice*>(p)->WordsWritten(); });
    EXPECT_EQ(written, 2);
    EXPECT_EQ(phases, (std::vector<std::string>{"reading 384", "writing 192"}));
    ExpectLinkAtRest();
    // A first-generation drive takes the block from the EEPROM when the device
    // leaves diagnostics mode; a second-generation one from the flash copy.
    if (g.kind == FeedbackKind::Gen1) {
      EXPECT_EQ(DriveBlock(), block);
    }
  }
}

TEST_F(MotorDataPtyTest, CalibrationParametersWrittenAndReadBack) {
  const struct {
    const char* name;
    double value;
    int word, atAddress, below;  // below: -1 for a one-word parameter
  } cases[] = {
      {"SINGain", 1023, 2, 0x9FF, 0x7C0},
      {"singain", 6.9, 2, 0x901, 0x780},  // cut toward zero to 6: 4 x 1 + 2
      {"RDSINOffset", 77, 0, 0x500 + 77, -1},
  };
  for (const Generation& g : kGenerations) {
    if (!Start(g.kind)) return;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(g.name) + " " + c.name);
      ASSERT_EQ(Write_TQK(c.name, c.value), 1);
      EXPECT_EQ(Word(c.word), c.atAddress);
      if (c.below >= 0) {
        EXPECT_EQ(Word(c.word - 1), c.below);
      }
      double read = -1;
      ASSERT_EQ(Read_TQK(c.name, &read), 1);
      EXPECT_EQ(read, static_cast<double>(static_cast<int>(c.value)));
      ExpectLinkAtRest();
    }
  }
}

TEST_F(MotorDataPtyTest, SecondGenerationBlockGoesIntoTheFlashCopy) {
  if (!Start(FeedbackKind::Gen2)) return;
  Block block = DriveBlock();
  block[40] = (block[40] + 3) % 256;
  block[41] = (block[41] + 253) % 256;
  const int32_t calib = 0x21, offset = 130;
  ASSERT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 1);
  EXPECT_EQ(DriveBlock(), block);  // the drive read the new flash copy back
  std::vector<int32_t> image(17152, 0);
  ASSERT_EQ(Read_TQK_2_Memory(image.data()), 1);
  EXPECT_EQ(image[16642], offset - 10);
  EXPECT_EQ(image[16692], calib);
  EXPECT_EQ(check_check_sum_all(), 1);
  ExpectLinkAtRest();
}

}  // namespace
}  // namespace velmo::testing
