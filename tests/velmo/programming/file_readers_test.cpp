// The ISC and I00 readers on files our own writers make, and on the ways a
// file can be damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velmo/flash_files.h"
#include "velmo/programming/i00_file.h"
#include "velmo/programming/isc_file.h"
#include "velmo/status/status_codes.h"

namespace velmo::programming {
namespace {

namespace st = velmo::status;
namespace flash = velmo::tool::flash;

// Fills a block with repeatable bytes: the same seed gives the same content in each run, so a
// failing test can be repeated. The unsigned arithmetic wraps modulo 2^32 by definition.
std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23 because the low bits of such a generator repeat after a few steps. With
    // seed 1 the first state is 0x41C67EA6, so the first byte is 0xC6.
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

// Replaces the first occurrence of `from` at or after `start`.
std::string Replace(std::string text, const std::string& from, const std::string& to, std::size_t start = 0) {
  const std::size_t at = text.find(from, start);
  // A missing text fails the test but does not stop it; the check on the next line keeps replace()
  // from throwing on npos, and the text comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text of line n (from 0), without its line feed.
std::string LineOf(const std::string& text, int n) {
  // Steps over n line feeds to reach the start of the line, so the text must hold at least n of
  // them.
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  // For a last line without a line feed, find() gives npos and substr() cuts the huge count down
  // to what is left.
  return text.substr(at, text.find('\n', at) - at);
}

// --- checksums ------------------------------------------------------------

TEST(IscChecksums, FileChecksumIsX25AndSkipsLineBreaks) {
  // The check value of CRC-16/X-25 is 0x906E.
  EXPECT_EQ(static_cast<uint16_t>(~IscFileChecksumStep(0xFFFF, "123456789")), 0x906E);
  // The break sits in the middle of the digits, so the step must drop both characters and carry
  // the register across them.
  EXPECT_EQ(IscFileChecksumStep(0xFFFF, "1234\r\n56789"), IscFileChecksumStep(0xFFFF, "123456789"));
}

TEST(IscChecksums, DataChecksumTableMatchesTheBitSerialDefinition) {
  const std::string digits = LineOf(flash::MakeIscFile(Pattern(flash::kIscImageBytes, 5)), 4).substr(14, 1024);
  ASSERT_EQ(digits.size(), 1024u);
  // The start values cover an empty register, a single low bit, the top bit alone and a mixed
  // pattern, so the feedback is tried with and without a bit already waiting to leave.
  for (uint32_t start : {0u, 1u, 0x80000000u, 0xDEADBEEFu}) {
    EXPECT_EQ(IscDataChecksumStep(start, digits), flash::IscDataChecksum(start, digits)) << start;
  }
  // Digits in lower case count the same.
  std::string lower = digits;
  // Adding 32 turns 'A' to 'F' into 'a' to 'f'; the decimal digits stay as they are.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
  EXPECT_EQ(IscDataChecksumStep(7, lower), IscDataChecksumStep(7, digits));
}

// Values worked out by hand from the bit-serial definition, so that a reader
// and a writer that agree with each other cannot both be wrong.
TEST(IscChecksums, DataChecksumKnownValues) {
  // Trace of "12" from 0: digit 2 goes in low bit first as 0, 1, 0, 0 and leaves 0x4. Digit 1 goes
  // in as 1, 0, 0, 0, which moves the 0x4 up to 0x40 and adds 0x8, giving 0x48.
  struct Case {
    uint32_t start;
    const char* digits;
    uint32_t want;
  } cases[] = {
      {0, "1", 0x8},                    // bit 0 of a digit goes in first
      {0, "8", 0x1},                    // bit 3 last
      {0, "12", 0x48},                  // the line's last digit goes in first
      {0x80000000u, "0", 0x2608EDB8},   // bit 31 out: 0x04C11DB7, three shifts on
      {0xFFFFFFFFu, "F", 0xC7B04242},
  };
  for (const Case& c : cases) EXPECT_EQ(IscDataChecksumStep(c.start, c.digits), c.want) << c.digits;

  // A whole image of bytes 0, 1, 2, ...: the register starts at 0 and runs
  // through all 512 lines.
  std::vector<uint8_t> image(flash::kIscImageBytes);
  // The cast keeps the low byte, so the values start again at 0 every 256 bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  const std::string text = flash::MakeIscFile(image);
  // Looks for the finished text and not for a computed value, which pins the writer to a constant;
  // the read that follows then holds the reader to the same constant.
  EXPECT_NE(text.find("data_CRC (4D4ACC30)"), std::string::npos);
  IscFile file;
  EXPECT_EQ(ReadIscFile(text, &file), st::kSuccess);
}

// --- ISC ------------------------------------------------------------------

TEST(IscReader, GivesTheImageItWasWrittenFrom) {
  const auto image = Pattern(flash::kIscImageBytes, 1);
  IscFile file;
  ASSERT_EQ(ReadIscFile(flash::MakeIscFile(image), &file), st::kSuccess);
  // 512 lines of 512 bytes each make up the image.
  EXPECT_EQ(file.dataLines, 512u);
  EXPECT_EQ(file.image, image);
}

TEST(IscReader, LastTwoDigitsOfALineAreItsFirstByte) {
  std::vector<uint8_t> image(flash::kIscImageBytes, 0);
  image[0] = 0x12;
  image[511] = 0xAB;
  image[512] = 0x34;  // line 1, byte 0
  const std::string text = flash::MakeIscFile(image);
  const std::string first = LineOf(text, 3);
  EXPECT_EQ(first.substr(first.size() - 4), "12);");
  EXPECT_EQ(first.substr(first.find('(') + 1, 2), "AB");
  IscFile file;
  ASSERT_EQ(ReadIscFile(text, &file), st::kSuccess);
  EXPECT_EQ(file.image[0], 0x12);
  EXPECT_EQ(file.image[511], 0xAB);
  EXPECT_EQ(file.image[512], 0x34);
}

TEST(IscReader, CarriageReturnsAndPreambleChangeNothingButTheFileChecksum) {
  const auto image = Pattern(flash::kIscImageBytes, 2);
  std::string crlf;
  // Puts a carriage return before each line feed. The file checksum in the text was made without
  // them, so success shows that the reader leaves them out of the sum.
  for (char c : flash::MakeIscFile(image)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  IscFile file;
  EXPECT_EQ(ReadIscFile(crlf, &file), st::kSuccess);
  EXPECT_EQ(file.image, image);
  // A preamble line enters the file checksum only.
  EXPECT_EQ(ReadIscFile("NOTE extra;\n" + flash::MakeIscFile(image), &file), st::kProgramFileChecksum);
}

// Each case breaks one checksum or both. The two cases with both wrong must report the data
// checksum, which is what fixes the order of the checks.
TEST(IscReader, DataChecksumIsJudgedBeforeTheFileChecksum) {
  const std::string good = flash::MakeIscFile(Pattern(flash::kIscImageBytes, 3));
  const std::size_t crcLine = good.find("data_CRC (");
  // "data_CRC (" is 10 characters long, and the 8 digits of the register follow it.
  const std::string crcValue = good.substr(crcLine + 10, 8);
  // Picks a replacement that differs from the right value even if that value happens to be all
  // zeros; the file checksum gets the same treatment below.
  const std::string wrongCrc = crcValue == "00000000" ? "00000001" : "00000000";
  // The text closes with "\nEND\n", 5 characters. Searching back from size - 6 begins on the last
  // checksum digit, so the match is the line feed in front of the checksum line and not the one
  // behind it.
  const std::size_t fileLineAt = good.rfind('\n', good.size() - 6) + 1;  // the line before "END"
  const std::string fileLine = good.substr(fileLineAt, 4);
  const std::string wrongFile = fileLine == "0000" ? "0001" : "0000";

  // A changed data digit: both checksums are wrong.
  std::string digit = good;
  // Five characters for "TDI (" and four more lead to the fifth digit of a data line.
  const std::size_t d = digit.find("TDI (", 2000) + 9;
  // The new digit always differs from the old one and is still hex, so the file stays well formed
  // and only the checksums can refuse it.
  digit[d] = digit[d] == '0' ? '1' : '0';

  struct Case {
    const char* what;
    std::string text;
    int32_t want;
  } cases[] = {
      {"right", good, st::kSuccess},
      {"wrong file checksum line", Replace(good, fileLine + "\nEND", wrongFile + "\nEND", fileLineAt), st::kProgramFileChecksum},
      {"wrong data checksum value", Replace(good, crcValue, wrongCrc, crcLine), st::kProgramDataChecksum},
      {"both wrong", Replace(Replace(good, crcValue, wrongCrc, crcLine), fileLine + "\nEND", wrongFile + "\nEND", fileLineAt),
       st::kProgramDataChecksum},
      {"changed data digit", digit, st::kProgramDataChecksum},
      {"file checksum in lower case", Replace(good, fileLine + "\nEND", [&] {
         std::string l = fileLine;
         // Lowers the checksum digits only; "END" is added afterwards. A checksum of decimal
         // digits alone would come out unchanged.
         for (char& c : l) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
         return l + "\nEND";
       }(), fileLineAt), st::kSuccess},
      // The file checksum covers the text up to the second line after the
      // data checksum line, and nothing after it.
      {"second line after data_CRC changed", Replace(good, "STATE IDLE;", "STATE  IDLE;", crcLine), st::kProgramFileChecksum},
      {"line after the file checksum changed", Replace(good, "\nEND\n", "\nEND OF FILE\n", fileLineAt), st::kSuccess},
      {"lines added at the end", good + "further text\n(\n", st::kSuccess},
  };
  for (const Case& c : cases) {
    IscFile file;
    EXPECT_EQ(ReadIscFile(c.text, &file), c.want) << c.what;
    // A refused file must leave no image behind, so that a caller cannot go on with data that
    // failed its checksum.
    if (c.want != st::kSuccess) {
      EXPECT_TRUE(file.image.empty()) << c.what;
    }
  }
}

// Damage to the form must give kWrongFileFormat, even where the checksums no longer fit either, as
// with 511 data lines or a digit 'G'.
TEST(IscReader, RefusesMalformedFiles) {
  const std::string good = flash::MakeIscFile(Pattern(flash::kIscImageBytes, 4));
  const std::string line5 = LineOf(good, 5) + "\n";
  const std::size_t at5 = good.find(line5);
  std::string shortToken = good;
  shortToken.replace(shortToken.find("TDI (", at5) + 5, 1, "");  // 1023 digits
  std::string nonHex = good;
  // Offset 100 from "TDI (" is well inside the digits, so the brackets and the length of the token
  // stay right.
  nonHex[nonHex.find("TDI (", at5) + 100] = 'G';
  std::string longLine = good;
  longLine.insert(at5, std::string(2048, ' ') + "x\n");  // a preamble-free long line among the data

  // The empty data checksum is made in two steps: an X goes in after the bracket, then the 10
  // characters from there on (X, 8 digits, closing bracket) give way to a single bracket, leaving
  // "data_CRC ()". The file without a checksum line is cut right after "STATE IDLE;" and its line
  // feed, 12 characters.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"511 data lines", Replace(good, line5, "")},
      {"513 data lines", Replace(good, line5, line5 + line5)},
      {"token of 1023 digits", shortToken},
      {"non-hex digit", nonHex},
      {"line of 2049 characters", longLine},
      {"no data checksum line", Replace(good, "data_CRC", "data_XRC")},
      {"empty data checksum", Replace(good, "data_CRC (", "data_CRC (X", 0).replace(good.find("data_CRC (") + 10, 10, ")")},
      {"no file checksum line", good.substr(0, good.find("STATE IDLE;") + 12)},
      {"file checksum not hex", Replace(good, "\nEND", "Z\nEND", good.size() - 10)},
      {"no Initialize line", Replace(good, "Initialize", "Initialise")},
  };
  for (const Case& c : cases) {
    IscFile file;
    EXPECT_EQ(ReadIscFile(c.text, &file), st::kWrongFileFormat) << c.what;
    EXPECT_TRUE(file.image.empty()) << c.what;
  }
}

// A file of two data sections, each with its checksum lines: the data
// checksum register runs on across the sections.
TEST(IscReader, DataChecksumRunsAcrossSections) {
  // Builds the text by hand, since two sections with their own checksum lines are needed, and runs
  // it twice: with one register throughout, and with a register set back to 0 for the second
  // section.
  const auto image = Pattern(flash::kIscImageBytes, 31);
  auto digitsOf = [&](std::size_t line) {
    std::string digits;
    // Counts from the last byte of the line down to byte 0, the order the digits have in the file.
    // The test comes before the decrement, so the unsigned counter ends cleanly after byte 0.
    for (std::size_t k = flash::kIscLineBytes; k-- > 0;) digits += flash::Hex(image[line * flash::kIscLineBytes + k], 2);
    return digits;
  };
  // With a restart the first section is still right; the wrong value in the second one alone must
  // cause the refusal.
  for (bool restartPerSection : {false, true}) {
    std::string covered, text;
    uint32_t reg = 0;
    for (std::size_t section = 0; section < 2; ++section) {
      if (restartPerSection) reg = 0;
      std::string part;
      for (std::size_t line = 256 * section; line < 256 * (section + 1); ++line) {
        const std::string digits = digitsOf(line);
        reg = flash::IscDataChecksum(reg, digits);
        part += (line % 256 == 0 ? "Initialize SDR 4096 TDI (" : "SDR 4096 TDI (") + digits + ");\n";
      }
      part += "! data_CRC (" + flash::Hex(reg, 8) + ")\nRUNTEST 100 TCK;\nSTATE IDLE;\n";
      // The file checksum also runs on over both sections, but its own lines stay out of it: they
      // go into text and not into covered.
      covered += part;
      text += part + flash::Hex(static_cast<uint16_t>(~flash::X25(0xFFFF, covered)), 4) + "\n";
    }
    IscFile file;
    EXPECT_EQ(ReadIscFile(text, &file), restartPerSection ? st::kProgramDataChecksum : st::kSuccess);
    if (!restartPerSection) {
      EXPECT_EQ(file.image, image);
    }
  }
}

TEST(IscReader, LongestLineIsAccepted) {
  // 2047 characters: the data line padded in front.
  const auto image = Pattern(flash::kIscImageBytes, 6);
  std::string text = flash::MakeIscFile(image);
  const std::string line = LineOf(text, 4);
  // Fills up with '!' in front until the line has 2047 characters; the data token itself is
  // untouched.
  const std::string padded = std::string(2047 - line.size(), '!') + line;
  text = Replace(text, line + "\n", padded + "\n");
  IscFile file;
  // The padding is not a checksum character of the data, only of the file.
  EXPECT_EQ(ReadIscFile(text, &file), st::kProgramFileChecksum);
  // One character more makes 2048. The change of result from a checksum error to a format error is
  // what marks the limit: before it, the line was accepted and its data passed.
  text = Replace(text, padded, "!" + padded);
  EXPECT_EQ(ReadIscFile(text, &file), st::kWrongFileFormat);
}

// --- I00 ------------------------------------------------------------------

TEST(I00Reader, GivesTheImageAndTheHeaderVersion) {
  auto image = Pattern(flash::kI00ImageBytes, 7);
  I00File file;
  // The file name has no version in it, so the 4 must come from the header.
  ASSERT_EQ(ReadI00File(flash::MakeI00File(image, 4), "x.i00", &file), st::kSuccess);
  EXPECT_EQ(file.logicVersion, 4);
  EXPECT_EQ(file.image, image);
}

TEST(I00Reader, ImageOutsideTheRecordsIsErased) {
  // Data from 0x0010 on: the bytes below stay 0xFF; no type-04 record.
  const std::string text = "#IT:\nx\n#LogicVer:4\n:0400100001020304E2\n:00000001FF\n";
  I00File file;
  ASSERT_EQ(ReadI00File(text, "f.i00", &file), st::kSuccess);
  ASSERT_EQ(file.image.size(), kI00ImageSize);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(file.image[i], 0xFF) << i;
  EXPECT_EQ(file.image[16], 0x01);
  EXPECT_EQ(file.image[19], 0x04);
  EXPECT_EQ(file.image[20], 0xFF);
}

// The base is the type 04 value times 0x10000, plus the address of the first data record if that
// follows directly. After that, bytes are stored one behind the other: in "later addresses are not
// used", B2 lands at 1 and not at 0x4000. Many records here have no checksum byte, and the reader
// takes them all the same.
TEST(I00Reader, BaseAddress) {
  struct Case {
    const char* what;
    std::string records;
    // Overflow begins at 0x80000: type 04 of 0x0007 with address 0xFFFF still holds one byte at
    // 0x7FFFF, while a second byte is refused. The bases 0x80000000 and 0xFFFF0000 must not turn
    // negative or wrap back into the image.
    int32_t want;
    std::size_t firstByte;  // where 0xA1 lands
  } cases[] = {
      {"data first", ":01001000A1\n", st::kSuccess, 0x10},
      {"type 04 then data", ":020000040007F3\n:01FFF000A1\n", st::kSuccess, 0x7FFF0},
      {"later addresses are not used", ":01000000A1\n:01400000B2\n", st::kSuccess, 0},
      {"type 02 between: first data address not used", ":020000040001F9\n:020000020000FC\n:01123400A1\n",
       st::kSuccess, 0x10000},
      {"other types skipped", ":01000005AA\n:01000000A1\n", st::kSuccess, 0},
      {"type 04 of 0x0008 is past the end", ":020000040008F2\n:01000000A1\n", st::kProgramImageOverflow, 0},
      {"type 04 of 0x8000 does not wrap", ":020000048000FA\n:01000000A1\n", st::kProgramImageOverflow, 0},
      {"type 04 of 0xFFFF does not wrap", ":02000004FFFFFC\n:01000000A1\n", st::kProgramImageOverflow, 0},
      {"last byte of the image", ":020000040007F3\n:01FFFF00A1\n", st::kSuccess, 0x7FFFF},
      {"one past the last byte", ":020000040007F3\n:02FFFF00A1B2\n", st::kProgramImageOverflow, 0},
  };
  for (const Case& c : cases) {
    I00File file;
    const std::string text = "#IT:\nx\n#LogicVer:4\n" + c.records + ":00000001FF\n";
    ASSERT_EQ(ReadI00File(text, "f.i00", &file), c.want) << c.what;
    if (c.want != st::kSuccess) continue;
    EXPECT_EQ(file.image[c.firstByte], 0xA1) << c.what;
    // Counting the erased bytes shows that nothing else was written, such as the AA of the type 05
    // record. Only the case with a second data record has two bytes that are not 0xFF.
    EXPECT_EQ(std::count(file.image.begin(), file.image.end(), uint8_t{0xFF}),
              static_cast<std::ptrdiff_t>(kI00ImageSize - (c.records.find(":01400000B2") != std::string::npos ? 2 : 1)))
        << c.what;
  }
}

TEST(I00Reader, EndRecordStopsReading) {
  I00File file;
  // The last line would be refused as a record without a colon, so success shows that the lines
  // after the end record are not looked at.
  const std::string text = "#IT:\nx\n#LogicVer:4\n:01000000A1\n:00000001FF\n:01000000B2\nnot a record\n";
  ASSERT_EQ(ReadI00File(text, "f.i00", &file), st::kSuccess);
  EXPECT_EQ(file.image[0], 0xA1);
  // Storing runs on from byte to byte, so B2 would have landed here.
  EXPECT_EQ(file.image[1], 0xFF);
}

TEST(I00Reader, RefusesMalformedFiles) {
  // Three good header lines, so that a case which uses them can only fail on its records.
  const std::string header = "#IT:\nx\n#LogicVer:4\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"first line not #IT:", "#IX:\nx\n#LogicVer:4\n:01000000A1\n"},
      {"two lines", "#IT:\nx\n"},
      {"no records", header},
      {"first record without colon", header + "01000000A1\n"},
      {"type 04 alone", header + ":020000040000FA\n"},
      {"type 04 with one byte", header + ":0100000400FB\n:01000000A1\n"},
      {"line shorter than a record header", header + ":01000000A1\n:0100\n"},
      {"first record shorter than its header", header + ":010000\n"},
      {"data past the line", header + ":04000000A1B2\n"},
      {"count not hex", header + ":0G000000A1\n"},
      {"data not hex", header + ":01000000Z1\n"},
      {"later record without colon", header + ":01000000A1\n01000000A1\n"},
      {"line of 100 characters", header + ":01000000A1" + std::string(90, '0') + "\n"},
      {"version not a number", "#IT:\nx\n#LogicVer:four\n:01000000A1\n"},
      {"header line of 100 characters", "#IT:" + std::string(96, 'x') + "\nx\n#LogicVer:4\n:01000000A1\n"},
  };
  for (const Case& c : cases) {
    I00File file;
    EXPECT_EQ(ReadI00File(c.text, "f.i00", &file), st::kWrongFileFormat) << c.what;
    EXPECT_TRUE(file.image.empty()) << c.what;
  }
  // 99 characters are allowed.
  I00File file;
  // The record has 11 characters, and 88 zeros bring it to 99. They lie behind the one byte that
  // the count announces. The file also has no end record, which is not an error.
  EXPECT_EQ(ReadI00File(header + ":01000000A1" + std::string(88, '0') + "\n", "f.i00", &file), st::kSuccess);
}

// The name must be exactly 13 characters before the extension, with dashes at positions 3 and 10
// and three digits at 7 to 9 (from 0). An .isc name gives 3 whatever comes before the extension;
// the other misfits give -1.
TEST(I00Reader, VersionFromTheFileName) {
  struct Case {
    const char* name;
    int32_t want;
  } cases[] = {
      {"ABC-DEF004-01.i00", 4},
      {"ABC-DEF004-01.I00", 4},
      {"ABC-DEF123-01.i00", 123},
      {"dir/ABC-DEF004-01.i00", -1},  // the folder counts toward the 13 characters
      {"ABC-DEF04-01.i00", -1},
      {"ABC-DEF0x4-01.i00", -1},
      {"ABCXDEF004-01.i00", -1},
      {"ABC-DEF004X01.i00", -1},
      {"ABC-DEF004-01.hex", -1},
      {"ABC-DEF004-01", -1},
      {"anything.isc", 3},
      {"a.b.ISC", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(LogicVersionFromFileName(c.name), c.want) << c.name;

  // The third line has no "#LogicVer:", so the reader falls back on the file name.
  const std::string text = "#IT:\nx\nno version here\n:01000000A1\n";
  I00File file;
  ASSERT_EQ(ReadI00File(text, "ABC-DEF004-01.i00", &file), st::kSuccess);
  EXPECT_EQ(file.logicVersion, 4);
  int32_t version = 0;
  // A path with a folder does not fit the name pattern. The call still succeeds and reports -1, so
  // a caller who wants the version must pass the bare name.
  ASSERT_EQ(ReadI00Header(text, "/tmp/ABC-DEF004-01.i00", &version), st::kSuccess);
  EXPECT_EQ(version, -1);
  // The header wins over the 004 in the name, a space before the number is allowed, and no records
  // are needed to read the header.
  ASSERT_EQ(ReadI00Header("#IT:\nx\n#LogicVer: 3\n", "ABC-DEF004-01.i00", &version), st::kSuccess);
  EXPECT_EQ(version, 3);
}

TEST(I00Writer, SpreadsOverSegmentsAndReadsBack) {
  // Data across a 64 KiB boundary from an odd start: the writer opens a new
  // segment, the reader keeps storing on.
  std::vector<uint8_t> image(flash::kI00ImageBytes, 0xFF);
  // 48 bytes, 15 below the boundary at 0x10000 and 33 from there on.
  for (std::size_t i = 0xFFF1; i < 0x10021; ++i) image[i] = static_cast<uint8_t>(i);
  const std::string text = flash::MakeI00File(image, 4, 16);
  // This record sets the upper half of the address to 0x0001, that is 0x10000.
  EXPECT_NE(text.find(":020000040001F9"), std::string::npos);
  I00File file;
  ASSERT_EQ(ReadI00File(text, "f.i00", &file), st::kSuccess);
  EXPECT_EQ(file.image, image);
}

// Damaged files of both kinds (bytes changed, lines cut short, the text cut
// anywhere): each is read without touching memory outside the text (the
// sanitizer build watches), and is either taken whole or refused.
TEST(ProgrammingFileReaders, DamagedFilesAreTakenWholeOrRefused) {
  std::vector<uint8_t> small(flash::kI00ImageBytes, 0xFF);
  // Data in a small part of the image only; the rest stays erased.
  for (std::size_t i = 0x1F0; i < 0x2300; ++i) small[i] = static_cast<uint8_t>(i);
  const std::string i00 = flash::MakeI00File(small, 4, 16);
  const std::string isc = flash::MakeIscFile(Pattern(flash::kIscImageBytes, 9));
  // Characters that matter to the two formats, such as colon, bracket and line feed, and a zero
  // byte, which must not be taken for the end of the text.
  const char replacements[] = {':', '0', 'F', 'x', ' ', '\n', '(', '\0'};
  uint32_t x = 12345;
  // Gives a number from 0 to n - 1, so n must not be 0. The state is fixed at the start and shared
  // by all rounds, which makes each run do the same damage.
  auto next = [&x](uint32_t n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  };
  // The format changes with round % 2 and the damage with round % 3, so each of the six pairs
  // comes up 50 times.
  for (int round = 0; round < 300; ++round) {
    const bool isI00 = round % 2 == 0;
    std::string text = isI00 ? i00 : isc;
    switch (round % 3) {
      case 0:
        for (int k = 0; k < 3; ++k) text[next(static_cast<uint32_t>(text.size()))] = replacements[next(8)];
        break;
      case 1:
        // The new length is from 0 to one less than the old one, so the text may end inside a
        // record, a number or a header line.
        text.resize(next(static_cast<uint32_t>(text.size())));
        break;
      default: {
        const std::size_t at = next(static_cast<uint32_t>(text.size()));
        const std::size_t end = text.find('\n', at);
        // Removes the rest of a line but keeps its line feed, so the next line stays separate.
        if (end != std::string::npos) text.erase(at, end - at);
        break;
      }
    }
    // Reading from a copy of exactly the text's size.
    const std::vector<char> exact(text.begin(), text.end());
    const std::string_view view(exact.data(), exact.size());
    if (isI00) {
      I00File file;
      const int32_t got = ReadI00File(view, "f.i00", &file);
      // Success stays possible, as a byte may be replaced by itself or the damage may fall where
      // the reader does not look.
      EXPECT_TRUE(got == st::kSuccess || got == st::kWrongFileFormat || got == st::kProgramImageOverflow) << got;
      EXPECT_EQ(file.image.size(), got == st::kSuccess ? kI00ImageSize : 0u);
    } else {
      IscFile file;
      const int32_t got = ReadIscFile(view, &file);
      EXPECT_TRUE(got == st::kSuccess || got == st::kWrongFileFormat || got == st::kProgramDataChecksum ||
                  got == st::kProgramFileChecksum)
          << got;
      EXPECT_EQ(file.image.size(), got == st::kSuccess ? kIscImageSize : 0u);
    }
  }
}

}  // namespace
}  // namespace velmo::programming
