// The motor data block without a drive: field display, lookups, validation,
// the image checksum pair, the calibration words and the composite code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "velmo.h"
#include "velmo/library.h"
#include "velmo/motordata/mdb_field_table.h"
#include "velmo/motordata/motor_data.h"
#include "velmo/motordata/transfer.h"

namespace velmo::motordata {
namespace {

// These tests need no drive: they put raw bytes into the store's cache and compare the text that
// the library makes of them. The store outlives a single test, hence the reset on both sides.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLibrary(); }
  void TearDown() override { ResetLibrary(); }
  void Put(int address, int value) { Store().cache[static_cast<std::size_t>(address)] = value; }
  std::string Show(const char* name) {
    char text[47];
    // The filler makes a missing terminator show up, since a zero byte left in the buffer by
    // chance could otherwise end the text.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(GetMotorData_TQKMDB(name, text), 1) << name;
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    return text;
  }
};

struct DisplayCase {
  const char* name;
  std::vector<std::pair<int, int>> bytes;  // address, value
  const char* text;
};

TEST_F(FieldTest, EachDisplayKindShowsItsText) {
  // For kind 101 the byte at 125 is a signed exponent and the one at 124 holds a sign bit over a
  // 7-bit fraction: 1 and 64 give 2^1 x (1 + 64/128) = 3. Exponent 0x80 stands for zero. Kind 2
  // adds 2000 and kind 3 doubles the byte.
  const DisplayCase cases[] = {
      {"DCWeek", {{238, 51}}, "51"},                         // kind 1
      {"DCYear", {{239, 7}}, "2007"},                        // kind 2
      {"MPoles", {{256, 4}}, "8"},                           // kind 3
      {"RLim", {{382, 1}}, "53"},                            // kind 11
      {"RLim", {{382, 64}}, "6810"},
      {"RLim", {{382, 200}}, "0"},
      {"RLim", {{382, 0}}, "0"},                             // no quotient: the limit at 0
      {"RLim", {{382, 65}}, "Inf"},                          // divisor 0
      {"RLim", {{382, 128}}, "Inf"},
      {"Kt", {{125, 0x80}, {124, 0}}, "0.00000"},            // kind 101
      {"Kt", {{125, 1}, {124, 64}}, "3.00000"},
      {"Kt", {{125, 0xFF}, {124, 0}}, "0.50000"},
      {"Kt", {{125, 0}, {124, 192}}, "-2.50000"},
      {"Kt", {{125, 0xEF}, {124, 0}}, "0.00001"},            // 2^-17 = 0.0000076 rounds up
      {"Kt", {{125, 0xF0}, {124, 0}}, "0.00002"},            // 2^-16 = 0.0000153: .53 rounds up
      {"MNum", {{240, 'S'}, {241, 'M'}, {242, '-'}, {243, '2'}, {244, '3'}, {245, '1'}, {246, '0'},
                {247, '-'}, {248, 'A'}, {249, 'B'}}, "SM-2310-AB"},  // kind 201, zero bytes end it
      {"mpoles", {{256, 3}}, "6"},                           // any letter case
  };
  for (const DisplayCase& c : cases) {
    // Bytes of an earlier row must not remain; MNum, for one, relies on the zero after its last
    // letter to end the text.
    Store().cache.fill(0);
    for (auto [address, value] : c.bytes) Put(address, value);
    EXPECT_EQ(Show(c.name), c.text) << c.name;
  }
}

TEST_F(FieldTest, LongestCompactFloatFitsTheArea) {
  Put(125, 127);  // 2^127 x (2 + 127/128), negative: the longest text
  Put(124, 255);
  // The value is about -5.09 x 10^38: a sign, 39 digits, the point and 5 decimals make 46
  // characters, which with the terminator fill the 47-byte area exactly.
  const std::string text = Show("Kt");
  EXPECT_EQ(text.size(), kFieldTextMax);
  EXPECT_EQ(text.front(), '-');
}

TEST_F(FieldTest, BeforeAnyLoadFieldsShowZeroBytes) {
  EXPECT_EQ(Show("MemVer"), "0");
  EXPECT_EQ(Show("DCYear"), "2000");
  EXPECT_EQ(Show("Ke"), "1.00000");  // exponent 0, mantissa 0
  EXPECT_EQ(Show("MNum"), "");
}

TEST_F(FieldTest, UnknownNamesAndUnits) {
  char text[47] = "untouched";
  // A name must match in full, so neither a shortened nor a lengthened one is found, and the
  // caller's text stays as it was.
  EXPECT_EQ(GetMotorData_TQKMDB("MPole", text), 8);
  EXPECT_EQ(GetDataUnit_TQKMDB("MPolesX", text), 8);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(GetDataUnit_TQKMDB("ke", text), 1);
  EXPECT_STREQ(text, "Vrms/rad/sec");
  EXPECT_EQ(GetDataUnit_TQKMDB("MemSum", text), 1);
  EXPECT_STREQ(text, "   ");
  for (const MdbField& f : table::kMdbFieldTable) {
    // Comparing addresses rather than names also catches a duplicate name, as the search can
    // return only one of the two rows.
    ASSERT_EQ(FindField(f.name), &f) << f.name;  // every row is found: the table is in order
  }
}

// A valid block holds 384 values of 0 to 255 whose sum has the low byte 255, the last value
// included. Range errors (40) take precedence over a wrong sum (41).
TEST(BlockValidation, RangeBeforeSum) {
  std::array<int32_t, 384> block{};
  EXPECT_EQ(ValidateBlock(block.data()), 41);  // all zero: sum 0
  block[383] = 255;
  EXPECT_EQ(ValidateBlock(block.data()), 1);
  block[5] = 300;  // out of range and the sum wrong too
  EXPECT_EQ(ValidateBlock(block.data()), 40);
  block[5] = -1;
  EXPECT_EQ(ValidateBlock(block.data()), 40);
  block[5] = 0;
  // 511 leaves 255 in the low byte, so only the range check can refuse this block.
  block[0] = 256 + 255;
  block[383] = 0;
  EXPECT_EQ(ValidateBlock(block.data()), 40);  // the sum of the integers would pass
}

TEST(ImageChecksum, ComputeThenCheck) {
  ResetLibrary();
  EXPECT_EQ(check_check_sum_all(), 0);  // all zero
  Image& image = Store().image;
  for (int i = 0; i < kImageBytes; ++i) image[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 31);
  EXPECT_EQ(compute_check_sum_all(), 1);
  EXPECT_EQ(check_check_sum_all(), 1);
  // Only the block copy counts.
  image[100] ^= 0xFF;
  EXPECT_EQ(check_check_sum_all(), 1);
  // A single changed bit inside the block copy is enough to fail the check.
  image[kImageBlock] ^= 0x01;
  EXPECT_EQ(check_check_sum_all(), 0);
  ResetLibrary();
}

TEST(CalibWords, EncodeAndDecode) {
  const CalibParam* offset = FindCalibParam("rdsinoffset");
  const CalibParam* gain = FindCalibParam("SINGAIN");
  ASSERT_NE(offset, nullptr);
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(FindCalibParam("SINGai"), nullptr);
  // An offset is added to 0x500. A gain is split over two words: the upper eight bits go to the
  // word at the address, the low two into bits 7-6 of the word below. 514 = 4 x 128 + 2 gives
  // 0x900 + 128 = 0x980 and 0x700 + 2 x 64 = 0x780.
  struct Case {
    const CalibParam* param;
    uint32_t value;
    uint16_t at, below;
  } cases[] = {
      {offset, 0, 0x500, 0},   {offset, 255, 0x5FF, 0},  {offset, 0x2A, 0x52A, 0},
      {gain, 1023, 0x9FF, 0x7C0}, {gain, 0, 0x900, 0x700}, {gain, 514, 0x980, 0x780},
  };
  for (const Case& c : cases) {
    const CalibWords w = EncodeCalib(*c.param, c.value);
    EXPECT_EQ(w.atAddress, c.at) << c.param->name << " " << c.value;
    if (c.param->kind == 2) {
      EXPECT_EQ(w.below, c.below) << c.value;
    }
    EXPECT_EQ(DecodeCalib(*c.param, w.atAddress, w.below), static_cast<int32_t>(c.value));
  }
}

TEST(WordWriteFailure, NeverReadsAsSuccessOrAPlainCode) {
  EXPECT_EQ(WordWriteFailure(3, 0x2A, 10), 3042010);
  EXPECT_EQ(WordWriteFailure(1, 0, 0), 1000000);
  // No reply (0) is carried as 100: base 0 again, and far from the plain codes.
  EXPECT_EQ(WordWriteFailure(0, 0, 1), 100000001);
  EXPECT_EQ(WordWriteFailure(0, 0, 0), 100000000);
  EXPECT_EQ(WordWriteFailure(0, 0x2A, 10) / 1000000 % 100, 0);
}

}  // namespace
}  // namespace velmo::motordata
