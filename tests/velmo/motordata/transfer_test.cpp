// The motor data sequences against the virtual feedback device of each
// generation over the in-process link, with faults of the device and of the link.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "motordata_fixture.h"
#include "velmo.h"

namespace velmo::testing {
namespace {

using Block = std::array<int32_t, 384>;
using sim::FeedbackKind;

// Every field starts at -1, which no test here expects back, so a field the library left unwritten
// stands out from a real 0 such as "no retries".
struct Outputs {
  int32_t retries = -1, index = -1, readBack = -1, expected = -1;
};

// Returns the library's status unchanged; 1 is success throughout these tests, and the other
// outputs explain a failure.
int32_t WriteVerify(const Block& block, Outputs* o) {
  return Write_Verify_TQKMDB(block.data(), &o->retries, &o->index, &o->readBack, &o->expected);
}

// --- reading and comparing the block through the drive ---------------------------------

TEST_F(MotorDataTest, ReadBlockAndLoadFieldsFromTheDrive) {
  Connect(FeedbackKind::Gen1);
  Block expected = ChangedBlock(240, 'Q');
  // The bytes go straight into the drive's motor memory, so this test covers the read path without
  // depending on any write.
  for (int i = 0; i < 384; ++i) drive_->SetMotorByte(i, static_cast<uint8_t>(expected[static_cast<std::size_t>(i)]));
  Block block{};
  ASSERT_EQ(Read_TQKMDB(block.data()), 1);
  EXPECT_EQ(block, expected);
  ASSERT_EQ(LoadShowData_TQKMDB(), 1);
  char text[47];
  ASSERT_EQ(GetMotorData_TQKMDB("MNum", text), 1);
  EXPECT_EQ(text[0], 'Q');
}

TEST_F(MotorDataTest, ReadBlockTriesAgainAfterABadSum) {
  Connect(FeedbackKind::Gen1);
  const Block good = DriveBlock();
  // The cast wraps 255 to 0, so byte 0 differs from the good one whatever its value, and the
  // block's sum no longer holds.
  drive_->SetMotorByte(0, static_cast<uint8_t>(good[0] + 1));
  int reads = 0;
  // A rule sees each exchange and returns true to make it fail. This one fails nothing: it counts
  // reads of register 44 and restores byte 0 at the 384th, when the first pass has already taken
  // the bad byte. The first sum is therefore wrong and the second pass finds good data.
  rule_ = [&](bool write, uint8_t reg, uint8_t) {
    if (!write && reg == 44 && ++reads == 384) drive_->SetMotorByte(0, static_cast<uint8_t>(good[0]));
    return false;
  };
  Block block{};
  EXPECT_EQ(Read_TQKMDB(block.data()), 1);
  EXPECT_EQ(block, good);

  // Bad twice: 41, the caller's area untouched.
  drive_->SetMotorByte(0, static_cast<uint8_t>(good[0] + 1));
  // Puts the counter past 384 so that the rule, which is still installed, cannot restore byte 0
  // again and both passes see the bad sum.
  reads = 1000;
  block.fill(7);
  EXPECT_EQ(Read_TQKMDB(block.data()), 41);
  EXPECT_EQ(block[0], 7);
}

TEST_F(MotorDataTest, CheckBlockReportsTheFirstDifference) {
  Connect(FeedbackKind::Gen1);
  Block given = DriveBlock();
  Outputs o;
  EXPECT_EQ(Check_TQKMDB(given.data(), &o.retries, &o.index, &o.readBack, &o.expected), 1);
  EXPECT_EQ(o.retries, 0);
  // 99999 is the index reported when nothing differs; it lies outside 0 to 383, so it cannot be
  // mistaken for a position in the block.
  EXPECT_EQ(o.index, 99999);
  // The argument is worked out from the old block before the assignment. Adding 5 modulo 256 stays
  // within a byte and still differs, for example 253 becomes 2.
  given = ChangedBlock(30, (given[30] + 5) % 256);
  EXPECT_EQ(Check_TQKMDB(given.data(), &o.retries, &o.index, &o.readBack, &o.expected), 42);
  EXPECT_EQ(o.retries, 1);
  EXPECT_EQ(o.index, 30);
  EXPECT_EQ(o.readBack, drive_->MotorByte(30));
  EXPECT_EQ(o.expected, given[30]);
  // A given block whose own sum is wrong is answered with 41, not with the 42 of a difference.
  Block bad{};
  EXPECT_EQ(Check_TQKMDB(bad.data(), &o.retries, &o.index, &o.readBack, &o.expected), 41);
}

TEST_F(MotorDataTest, FirmwareBytes) {
  Connect(FeedbackKind::None, "3.2N");
  int32_t bytes[3] = {-1, -1, -1};
  ASSERT_EQ(Read_TQKFPGA(bytes), 1);
  // The three bytes come in ascending address order, so the byte at 511 is the last element.
  EXPECT_EQ(bytes[0], drive_->MotorByte(509));
  EXPECT_EQ(bytes[1], drive_->MotorByte(510));
  EXPECT_EQ(bytes[2], drive_->MotorByte(511));
}

// --- EEPROM writes ---------------------------------------------------------------------------

TEST_F(MotorDataTest, WriteVerifyWritesOnlyChangedWords) {
  Connect(FeedbackKind::Gen1);
  const Block block = ChangedBlock(10, 0x2A);
  Outputs o;
  ASSERT_EQ(WriteVerify(block, &o), 1);
  EXPECT_EQ(o.retries, 0);
  // Block bytes are packed in pairs from device word 64, the even byte low. Bytes 10 and 11 are
  // word 10 / 2 = 5, at address 69, with 0x2A in the low half.
  EXPECT_EQ(Word(64 + 5), 256 * block[11] + block[10]);
  int written = 0;
  Device([&](sim::FeedbackDevice& d) { written = d.WordsWritten(); });
  EXPECT_EQ(written, 1);
  EXPECT_EQ(DriveBlock(), block);  // the drive took the new data when the device left diagnostics
  EXPECT_FALSE(InDiagnostics());
  EXPECT_FALSE(DeviceWriteEnabled());
  EXPECT_EQ(port_->Link().Baud(), 19200u);

  // The same block again writes nothing.
  ASSERT_EQ(WriteVerify(block, &o), 1);
  // The device's count is cumulative: staying at 1 means the second call wrote no word.
  Device([&](sim::FeedbackDevice& d) { written = d.WordsWritten(); });
  EXPECT_EQ(written, 1);
}

TEST_F(MotorDataTest, WriteVerifyWordThatWillNotWrite) {
  // What the stuck word holds decides: a value is a transfer error (10); a
  // word that reads 0 is read once more after a pause (13).
  const struct {
    uint16_t stuck;
    int32_t status, retries;
  } cases[] = {{0x1234, 10, 1}, {0x0000, 13, 2}};
  for (const auto& c : cases) {
    // Each case needs a new device and fresh library state, or the stuck word of the case before
    // would still be in effect.
    Disconnect();
    ResetLibrary();
    Connect(FeedbackKind::Gen1);
    const Block block = ChangedBlock(10, 0x2A);
    Device([&](sim::FeedbackDevice& d) {
      // The content is set before the word is made to fail, so the read-back value is known and
      // differs from the wanted one.
      d.SetWord(64 + 5, c.stuck);
      d.FailWord(64 + 5);
    });
    Outputs o;
    EXPECT_EQ(WriteVerify(block, &o), c.status);
    EXPECT_EQ(o.index, 5);
    EXPECT_EQ(o.retries, c.retries);
    EXPECT_EQ(o.readBack, c.stuck);
    EXPECT_EQ(o.expected, 256 * block[11] + block[10]);
    EXPECT_FALSE(DeviceWriteEnabled());
    EXPECT_TRUE(InDiagnostics());  // the failure exit leaves the mode on
  }
}

TEST_F(MotorDataTest, WriteVerifyCompositeCodeOfAWordWriteThatFailsTwice) {
  Connect(FeedbackKind::Gen1);
  Block block = ChangedBlock(20, 0x2A);  // word 10, low byte 0x2A
  EepromCommandWatch watch;
  int failing = 0;
  // The watch follows the bytes sent to register 22 until they form the write command for word 10,
  // 0x500 + 64 + 10. That exchange still passes; the next four fail, reads and writes alike. While
  // failures are being counted down the watch is not fed.
  rule_ = [&](bool write, uint8_t reg, uint8_t value) {
    if (failing > 0) {
      --failing;
      return true;
    }
    if (write && reg == 22 && watch.Feed(value) == 0x500 + 64 + 10) failing = 4;  // both attempts
    return false;
  };
  Outputs o;
  // The code is built in decimal: status 3, then the low byte 0x2A = 42 in three digits, then word
  // 10 in three digits, so 3 * 1000000 + 42 * 1000 + 10.
  EXPECT_EQ(WriteVerify(block, &o), 3042010);
  EXPECT_EQ(o.index, 10);
  EXPECT_FALSE(DeviceWriteEnabled());
}

TEST_F(MotorDataTest, WriteVerifyDeviceThatStopsAnswering) {
  Connect(FeedbackKind::Gen1);
  const Block block = ChangedBlock(10, 0x2A);
  Device([](sim::FeedbackDevice& d) { d.StopAnsweringAfter(100); });
  Outputs o;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteVerify(block, &o), 13);  // reads back 0, again and again
  // The time limit matters as much as the status: with a silent device the repeated attempts have
  // to come to an end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(o.readBack, 0);
}

TEST_F(MotorDataTest, DeviceThatWillNotEnterDiagnostics) {
  Connect(FeedbackKind::Gen1);
  Device([](sim::FeedbackDevice& d) { d.RefuseDiagnostics(true); });
  const Block block = ChangedBlock(10, 0x2A);
  Outputs o;
  // Block writes and calibration reads alike report 50 when the mode cannot be entered.
  EXPECT_EQ(WriteVerify(block, &o), 50);
  EXPECT_EQ(Write_TQKMDB(block.data()), 50);
  double value = 0;
  EXPECT_EQ(Read_TQK("SINGain", &value), 50);
  int32_t image[1];
  (void)image;
}

TEST_F(MotorDataTest, WriteBlockVerifiesThroughTheDrive) {
  Connect(FeedbackKind::Gen1);
  const Block block = ChangedBlock(100, 0x11);
  ASSERT_EQ(Write_TQKMDB(block.data()), 1);
  EXPECT_EQ(DriveBlock(), block);
  EXPECT_FALSE(DeviceWriteEnabled());

  // A read-back that fails leaves the write unverified: it fails too.
  const Block next = ChangedBlock(100, 0x22);
  bool left = false;
  // The flag latches at the first write to register 58 with the bit of value 2 clear, and only
  // then do reads of register 44 fail. The device write itself completes and just the read-back
  // through the drive breaks, giving 3 and not the 42 of a comparison.
  rule_ = [&](bool write, uint8_t reg, uint8_t value) {
    if (write && reg == 58 && (value & 2) == 0) left = true;
    return left && !write && reg == 44;
  };
  EXPECT_EQ(Write_TQKMDB(next.data()), 3);

  // A word that will not write: 42 from the comparison.
  rule_ = nullptr;
  // Byte 100 of the block lies in word 50, so the stuck word is the one this write has to change.
  Device([](sim::FeedbackDevice& d) { d.FailWord(64 + 50); });
  EXPECT_EQ(Write_TQKMDB(ChangedBlock(100, 0x33).data()), 42);
  Block bad = block;
  // 256 does not fit a byte; such a block gets its own status, 40, separate from the 41 of a bad
  // sum.
  bad[3] = 256;
  EXPECT_EQ(Write_TQKMDB(bad.data()), 40);
}

// --- calibration parameters -------------------------------------------------------------------

TEST_F(MotorDataTest, CalibrationWriteAndRead) {
  Connect(FeedbackKind::Gen1);
  ASSERT_EQ(Write_TQK("singain", 1023.7), 1);
  // 1023.7 is cut to 1023, ten set bits. Eight of them fill the low byte of word 2 and two sit in
  // bits 7 and 6 of word 1 (0xC0). The upper bytes 9 and 7 are not part of the value, nor is the 5
  // of word 0 below.
  EXPECT_EQ(Word(2), 0x9FF);
  EXPECT_EQ(Word(1), 0x7C0);
  double value = 0;
  ASSERT_EQ(Read_TQK("SINGain", &value), 1);
  EXPECT_EQ(value, 1023);
  ASSERT_EQ(Write_TQK("RDSINOffset", 42), 1);
  EXPECT_EQ(Word(0), 0x52A);
  ASSERT_EQ(Read_TQK("rdsinoffset", &value), 1);
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(InDiagnostics());
  EXPECT_FALSE(DeviceWriteEnabled());
  // Names match whatever their case, as the calls above show, but have to be complete: a shortened
  // name is unknown and gives 8.
  EXPECT_EQ(Read_TQK("SINGai", &value), 8);
  EXPECT_EQ(Write_TQK("Gain", 1), 8);
}

TEST_F(MotorDataTest, CalibrationOutOfRangeIsRefusedBeforeTheDevice) {
  Connect(FeedbackKind::Gen1);
  const struct {
    const char* name;
    double value;
  } cases[] = {{"RDSINOffset", 300}, {"RDSINOffset", -1}, {"RDSINOffset", 256}, {"SINGain", 1024},
               {"SINGain", 1e300}, {"SINGain", -5000}};
  for (const auto& c : cases) {
    // Cleared for each case, so an empty log afterwards proves that the refusal came before any
    // exchange.
    port_->Link().ClearLog();
    EXPECT_EQ(Write_TQK(c.name, c.value), 23) << c.name << " " << c.value;
    EXPECT_TRUE(port_->Link().Log().empty()) << "the device was reached";
  }
  EXPECT_EQ(Write_TQK("RDSINOffset", -0.5), 1);  // cut toward zero: 0
  EXPECT_EQ(Word(0), 0x500);
}

TEST_F(MotorDataTest, CalibrationReadWithAFailedBitIsNoValue) {
  Connect(FeedbackKind::Gen1);
  int reads = 0;
  // The first two reads of register 24 succeed and all later ones fail, so the transfer breaks
  // partway. The caller must get status 3 and keep its -1, not a number made from the bits read so
  // far.
  rule_ = [&](bool write, uint8_t reg, uint8_t) { return !write && reg == 24 && ++reads >= 3; };
  double value = -1;
  EXPECT_EQ(Read_TQK("SINGain", &value), 3);
  EXPECT_EQ(value, -1);
  rule_ = nullptr;
  EXPECT_FALSE(InDiagnostics());  // put back into normal mode all the same
}

// --- generation and the block write by generation -------------------------------------------

TEST_F(MotorDataTest, GenerationOfTheDevice) {
  const struct {
    FeedbackKind kind;
    const char* firmware;
    uint8_t switches;
    int32_t status, generation, baudCode, supported;
  } cases[] = {
      {FeedbackKind::Gen1, "3.2N", 0x00, 1, 1, 115, 1},
      {FeedbackKind::Gen2, "3.2N", 0x00, 1, 2, 115, 1},
      {FeedbackKind::Gen2, "3.3A", 0x08, 1, 2, 19, 0},  // slow link: cannot write the flash
      {FeedbackKind::Gen1, "3.3A", 0x08, 1, 1, 19, 1},
      {FeedbackKind::Gen1, "3.2B", 0x00, 1, 1, 19, 0},  // older firmware
      {FeedbackKind::None, "3.2N", 0x00, 50, -1, 115, -1},
  };
  for (const auto& c : cases) {
    Disconnect();
    ResetLibrary();
    Connect(c.kind, c.firmware, c.switches);
    int32_t generation = -1, baudCode = -1, supported = -1;
    EXPECT_EQ(Check_gen_of_TQK(&generation, &baudCode, &supported), c.status) << c.firmware;
    // Checked before the early continue because the baud code is reported even when no device
    // answers; the other two outputs are only compared on success.
    EXPECT_EQ(baudCode, c.baudCode) << c.firmware;
    if (c.status != 1) continue;
    EXPECT_EQ(generation, c.generation) << c.firmware;
    EXPECT_EQ(supported, c.supported) << c.firmware;
    EXPECT_FALSE(InDiagnostics());
    EXPECT_EQ(port_->Link().Baud(), 19200u);
  }
}

TEST_F(MotorDataTest, BlockWriteByGeneration) {
  Connect(FeedbackKind::Gen1);
  const Block block = ChangedBlock(10, 0x2A);
  // Offset 256 is one past what the low byte of word 0 can hold, so it is refused with the log
  // still empty; 77 then lands there as 0x500 + 77.
  int32_t calib = 0x40, offset = 256;
  port_->Link().ClearLog();
  EXPECT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 23);
  EXPECT_TRUE(port_->Link().Log().empty());
  offset = 77;
  ASSERT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 1);
  EXPECT_EQ(Word(0), 0x500 + 77);
  EXPECT_EQ(DriveBlock(), block);

  Disconnect();
  ResetLibrary();
  Connect(FeedbackKind::Gen2);
  offset = 5;
  // For this generation the offset is stored less 10: 130 becomes flash byte 120, while 5 would
  // fall below zero and is refused. The direct flash call in later tests accepts offset 2, so this
  // limit belongs to the call that chooses by generation.
  EXPECT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 23);
  offset = 130;
  ASSERT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 1);
  Device([&](sim::FeedbackDevice& d) {
    EXPECT_EQ(d.FlashByte(0x3FE02), 120);
    EXPECT_EQ(d.FlashByte(0x3FE34), 0x40);
    // The block occupies the last 384 bytes of the flash range, 0x3FE80 up to but not including
    // 0x40000.
    for (int i = 0; i < 384; ++i) ASSERT_EQ(d.FlashByte(0x3FE80 + static_cast<uint32_t>(i)), block[static_cast<std::size_t>(i)]);
  });
  EXPECT_EQ(DriveBlock(), block);

  // A drive whose link cannot be made fast does not write the flash.
  Disconnect();
  ResetLibrary();
  Connect(FeedbackKind::Gen2, "3.2N", 0x08);
  EXPECT_EQ(Write_Verify_TQKMDB_v2(block.data(), &calib, &offset), 11);
}

// --- the flash of the second generation --------------------------------------------------------

TEST_F(MotorDataTest, FlashReadImage) {
  Connect(FeedbackKind::Gen2);
  // 17152 is 0x4300, the span from 0x3BD00 to 0x40000. The filling of -1 is no byte value, so an
  // element that was never written fails the comparison.
  std::vector<int32_t> image(17152, -1);
  ASSERT_EQ(Read_TQK_2_Memory(image.data()), 1);
  Device([&](sim::FeedbackDevice& d) {
    for (uint32_t i = 0; i < 17152; ++i) ASSERT_EQ(image[i], d.FlashByte(0x3BD00 + i)) << i;
  });
  EXPECT_EQ(check_check_sum_all(), 1);
  EXPECT_FALSE(InDiagnostics());
  EXPECT_EQ(port_->Link().Baud(), 19200u);
}

TEST_F(MotorDataTest, FlashWithABadBlockChecksumIsLeftAloneThenCorrected) {
  Connect(FeedbackKind::Gen2);
  // 0x3FF00 is where the last 256 bytes of the image start, index 17152 - 256, the same byte that
  // is compared after the failed read below.
  Device([](sim::FeedbackDevice& d) { d.SetFlashByte(0x3FF00, static_cast<uint8_t>(d.FlashByte(0x3FF00) + 1)); });
  std::vector<uint8_t> before;
  Device([&](sim::FeedbackDevice& d) {
    for (uint32_t a = 0x3BD00; a < 0x40000; ++a) before.push_back(d.FlashByte(a));
  });
  std::vector<int32_t> image(17152);
  EXPECT_EQ(Read_TQK_2_Memory(image.data()), 41);
  EXPECT_EQ(image[17152 - 256], before[17152 - 256]);  // copied out all the same

  const Block block = ChangedBlock(10, 0x2A);
  int32_t calib = 1, offset = 2;
  // The write has to stop before erasing anything, which the comparison of the whole range with
  // the earlier copy confirms.
  EXPECT_EQ(Write_Verify_TQK_2_MDB(block.data(), &calib, &offset), 41);
  Device([&](sim::FeedbackDevice& d) {
    for (uint32_t i = 0; i < before.size(); ++i) ASSERT_EQ(d.FlashByte(0x3BD00 + i), before[i]);
  });

  EXPECT_EQ(Correct_chs(0), 1);
  EXPECT_EQ(Read_TQK_2_Memory(image.data()), 1);
  EXPECT_FALSE(DeviceWriteEnabled());
}

TEST_F(MotorDataTest, FlashPageThatProgramsWrong) {
  Connect(FeedbackKind::Gen2);
  // The faulty page is at the start of the image, far below the motor block at 0x3FE80, so status
  // 13 shows that verification is not limited to the changed block.
  Device([](sim::FeedbackDevice& d) { d.CorruptPage(0x3BD00); });
  const Block block = ChangedBlock(10, 0x2A);
  int32_t calib = 1, offset = 2;
  EXPECT_EQ(Write_Verify_TQK_2_MDB(block.data(), &calib, &offset), 13);
  // Unlike the failed EEPROM write, which leaves diagnostics on, the failed flash write returns
  // the device to normal mode.
  EXPECT_FALSE(InDiagnostics());
  EXPECT_FALSE(DeviceWriteEnabled());
}

TEST_F(MotorDataTest, FlashStatusPollsHeldUpPastTheLimitStillWaitForTheDevice) {
  // Each status read is held up beyond the whole (shortened) limit: the erase
  // and each page program still get the few polls the device needs.
  Connect(FeedbackKind::Gen2);
  rule_ = [](bool write, uint8_t reg, uint8_t value) {
    // The exchange is only delayed, never failed, so the time limit is the one thing put under
    // strain.
    if (write && reg == 23 && value == 0x72) std::this_thread::sleep_for(std::chrono::milliseconds(12));
    return false;
  };
  const Block block = ChangedBlock(10, 0x2A);
  int32_t calib = 1, offset = 2;
  EXPECT_EQ(Write_Verify_TQK_2_MDB(block.data(), &calib, &offset), 1);
  rule_ = nullptr;
  Device([&](sim::FeedbackDevice& d) { EXPECT_EQ(d.FlashByte(0x3FE80 + 10), 0x2A); });
}

TEST_F(MotorDataTest, FlashDeviceThatStopsAnsweringReturnsWithinTheBound) {
  // In the address set-up, the stream read, the erase, the programming, the read-back.
  const int points[] = {10, 5000, 17200, 30000, 60000};
  for (int after : points) {
    Disconnect();
    ResetLibrary();
    Connect(FeedbackKind::Gen2);
    Device([&](sim::FeedbackDevice& d) { d.StopAnsweringAfter(after); });
    const Block block = ChangedBlock(10, 0x2A);
    int32_t calib = 1, offset = 2;
    const auto start = std::chrono::steady_clock::now();
    const int32_t status = Write_Verify_TQK_2_MDB(block.data(), &calib, &offset);
    // The status depends on the step at which the device falls silent, so the test only demands
    // that it is not success and that the call returns in time.
    EXPECT_NE(status, 1) << after;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << after;
  }
}

}  // namespace
}  // namespace velmo::testing
