// Status messages: base texts, context suffixes, items and the 120-byte area.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "velmo.h"
#include "velmo/library.h"
#include "velmo/status/status_codes.h"

namespace {

// Renders status codes into a prefilled buffer and compares the text with literal expectations. A
// code is read as context * 10000 + item * 100 + base: the base picks the sentence, the context
// picks a suffix, and the item fills in a variable name or a file line. The table tests go through
// Message, which adds an overrun check to Compose, while the sweep over 2.2 million codes calls
// Compose itself. The splitting helpers are tested on their own for sign and limits.
constexpr std::size_t kArea = 120;
// Non-zero, so that memchr cannot take an untouched byte for the terminator.
constexpr char kFill = '\x5a';

// The message of a code, composed into an area that is filled beforehand and
// checked afterwards for bytes written past the terminating NUL.
struct Composed {
  std::string text;
  bool wroteBeyondNul = false;
};

Composed Compose(int32_t code) {
  // The 40 bytes past the area are a guard: a short overrun lands in memory the test owns and
  // shows up as a changed fill byte.
  char area[kArea + 40];
  std::memset(area, kFill, sizeof area);
  ErrorMessage_Velmo(code, area);
  Composed out;
  // Only the first 120 bytes are searched, so a terminator that lands in the guard counts as an
  // overrun.
  const void* nul = std::memchr(area, '\0', kArea);
  if (nul == nullptr) {
    out.wroteBeyondNul = true;  // no NUL within the area at all
    return out;
  }
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - area);
  out.text.assign(area, length);
  for (std::size_t i = length + 1; i < sizeof area; ++i) {
    if (area[i] != kFill) out.wroteBeyondNul = true;
  }
  return out;
}

std::string Message(int32_t code) {
  const Composed c = Compose(code);
  // Non-fatal, so the text is still returned for the caller to compare.
  EXPECT_FALSE(c.wroteBeyondNul) << code;
  return c.text;
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override { velmo::ResetLibrary(); }
};

TEST_F(MessageTest, WorkedExamples) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // 20505 splits into context 2, item 5 and base 5, and variable 5 is AFBSrc. 50312 has context 5,
  // where item 3 becomes No.3 instead of a variable name.
  const Case cases[] = {
      {0, "No Response from drive"},
      {1, "System Error"},
      {10000, "No Response from drive when loading from FPGA"},
      {20505, "Sending wrong data to FPGA when sending to FPGA at variable--AFBSrc"},
      {50523, "Data is out of range when reading file at No.5 variable"},
      {50312, "System Error when reading file at No.3 variable"},
      {70023, "Data is out of range when erasing EEPROM"},
      {80009, "Wrong model when geting drive mode or model"},
      {100023, "Data is out of range when loading default value"},
      {1000000, "No Response from drive"},
      {-5, "System Error"},
      {29, "System Error"},
      {60031, "Can't open file when writing file"},
      {90011, "Wrong logic version when checking drive logic version"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.code), c.text) << c.code;
}

TEST_F(MessageTest, EveryBaseText) {
  const char* const kTexts[] = {
      "No Response from drive",                     // 0
      "System Error",                               // 1
      "No such communication port",                 // 2
      "Output error",                               // 3
      "Wrong FPGA or EEPROM address in drive",      // 4
      "Sending wrong data to FPGA",                 // 5
      "Error reported from FPGA",                   // 6
      "Address in FPGA and EEPROM don't match",     // 7
      "Invalid parameter",                          // 8
      "Wrong model",                                // 9
      "Error during data transfer",                 // 10
      "Wrong logic version",                        // 11
  };
  for (int32_t base = 0; base < 12; ++base) EXPECT_EQ(Message(base), kTexts[base]) << base;
  struct Case {
    int32_t base;
    const char* text;
  };
  const Case named[] = {
      {21, "Wrong data type"},
      {22, "Wrong OpMode"},
      {23, "Data is out of range"},
      {31, "Can't open file"},
      {32, "Wrong file format"},
      {33, "Wrong file version"},
      {40, "Wrong TQK data"},
      {41, "Wrong Checksum of TQK data"},
      {42, "Wrong when reading back checking TQK data"},
      {49, "TQK is not ready"},
      {50, "Error when enable TQK diagnostics mode"},
      {51, "Error when disable TQK diagnostics mode"},
      {52, "Error when checking TQK EEPROM Ready"},
  };
  // Bases without a text of their own fall back to System Error, so the gaps between the named
  // ones are checked too.
  for (int32_t base = 12; base < 100; ++base) {
    std::string expected = "System Error";
    for (const Case& c : named) {
      if (c.base == base) expected = c.text;
    }
    EXPECT_EQ(Message(base), expected) << base;
  }
}

TEST_F(MessageTest, ContextSuffixesAndItems) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      // Contexts naming a variable: item 1 is the first variable, 99 the 99th.
      {10108, "Invalid parameter when loading from FPGA at variable--AFBDivisorSrc"},
      {29902, "No such communication port when sending to FPGA at variable--IdFB"},
      {34510, "Error during data transfer when loading from EEPROM at variable--DInp1 (EnbHWInp)"},
      {47700, "No Response from drive when sending to EEPROM at variable--FAULTHISPNTR"},
      {63321, "Wrong data type when writing file at variable--BQ3K2"},
      {40001, "System Error when sending to EEPROM"},
      // The file line is shown as a number, item 0 included.
      {50032, "Wrong file format when reading file at No.0 variable"},
      {59999, "System Error when reading file at No.99 variable"},
      // Contexts that never show the item.
      {79923, "Data is out of range when erasing EEPROM"},
      {80109, "Wrong model when geting drive mode or model"},
      {95511, "Wrong logic version when checking drive logic version"},
      {109923, "Data is out of range when loading default value"},
      // Success is never composed, but it still reads as its base.
      {10001, "System Error when loading from FPGA"},
      // Contexts above 10 add nothing.
      {110023, "Data is out of range"},
      {2147483647, "System Error"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.code), c.text) << c.code;
}

TEST_F(MessageTest, NegativeCodesGetNoSuffix) {
  // The remainder keeps the sign of the code, so -20505 has base -5, which matches no text.
  // INT32_MIN is included because its magnitude does not fit in an int32_t.
  for (int32_t code : {-1, -5, -20505, -50523, -70023, INT32_MIN, INT32_MIN + 1}) {
    EXPECT_EQ(Message(code), "System Error") << code;
  }
  // A negative multiple of 100 has base 0, which has a text of its own.
  for (int32_t code : {-100, -10000, -20500, -1000000}) {
    // -20500 splits into base 0, item -5 and context -2: the base text is found, and the negative
    // context adds no suffix.
    EXPECT_EQ(Message(code), "No Response from drive") << code;
  }
}

TEST_F(MessageTest, CompositionSplitsTheCodeTruncatingTowardZero) {
  using namespace velmo::status;
  struct Case {
    int32_t code, base, item, context;
  };
  // For INT32_MAX, 2147483647, the last two digits give base 47, the two before them item 36, and
  // the rest context 214748.
  const Case cases[] = {
      {20505, 5, 5, 2},        {-20505, -5, -5, -2},          {1000000, 0, 0, 100},
      {99, 99, 0, 0},          {-1, -1, 0, 0},               {INT32_MAX, 47, 36, 214748},
      {INT32_MIN, -48, -36, -214748},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseOf(c.code), c.base) << c.code;
    EXPECT_EQ(ItemOf(c.code), c.item) << c.code;
    EXPECT_EQ(ContextOf(c.code), c.context) << c.code;
  }
  EXPECT_EQ(WithContext(kContextSendToFpga, WithItem(5, kWrongDataToFpga)), 20505);
  // A code that already carries a context, here 10042 and 10099, does not get a second one; the
  // result is kSuccess.
  EXPECT_EQ(WithContext(kContextSendToFpga, 10000 + 42), kSuccess);
  EXPECT_EQ(WithContext(kContextReadFile, 10099), kSuccess);
}

// Every code with a context of 0 to 10 and every negative code down to the
// same magnitude: a NUL within the area and nothing written past it.
TEST_F(MessageTest, NeverWritesPastTheMessage) {
  std::size_t longest = 0;
  int32_t longestCode = 0;
  for (int32_t code = -1100000; code < 1100000; ++code) {
    const Composed c = Compose(code);
    // Fatal, so that a failure ends the sweep at its first code instead of being reported for many
    // more.
    ASSERT_FALSE(c.wroteBeyondNul) << code;
    if (c.text.size() > longest) {
      longest = c.text.size();
      longestCode = code;
    }
  }
  // Strictly less, as the terminating NUL needs a byte of the area too.
  EXPECT_LT(longest, kArea);
  // The longest base text with the longest suffix that names a variable.
  EXPECT_EQ(longestCode / 100 / 100, 3);
  EXPECT_EQ(longestCode % 100, 42);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the variable's name open.
  EXPECT_EQ(Message(longestCode).rfind("Wrong when reading back checking TQK data when loading from EEPROM at variable--",
                                        0),
            0u);
}

// Passes if the call returns without writing through the null pointer; there is no result to
// compare.
TEST_F(MessageTest, NullAreaIsIgnored) { ErrorMessage_Velmo(20505, nullptr); }

}  // namespace
