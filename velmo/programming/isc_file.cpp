/*
 * Turns the text of an ISC file into a flash image in one pass over its lines. ReadIscFile moves
 * from the preamble through the data lines and the lines after a data_CRC line to a trailer. One
 * register runs over the data digits, another over the text before the file checksum line, and
 * both carry on if a later Initialize line reopens the data. The image is built locally and handed
 * over only once both checksums match.
 */
#include "velmo/programming/isc_file.h"

#include <array>

#include "velmo/programming/text_lines.h"
#include "velmo/status/status_codes.h"

namespace velmo::programming {

namespace st = velmo::status;

namespace {

constexpr uint32_t kDataPolynomial = 0x04C11DB7;

// Four bits go in per digit. The polynomial has nothing above bit 26, so the
// feedback of the four shifts is the register's top nibble alone and one
// table entry per top nibble gives all four.
constexpr std::array<uint32_t, 16> MakeNibbleFeedback() {
  std::array<uint32_t, 16> table{};
  for (uint32_t top = 0; top < 16; ++top) {
    // For top nibble 1 the set bit falls out on the fourth shift, leaving 0x04C11DB7; for 2 it
    // falls out one shift earlier, giving 0x09823B6E.
    uint32_t reg = top << 28;
    for (int i = 0; i < 4; ++i) {
      const bool out = (reg & 0x80000000u) != 0;
      reg <<= 1;
      if (out) reg ^= kDataPolynomial;
    }
    table[top] = reg;
  }
  return table;
}
constexpr std::array<uint32_t, 16> kNibbleFeedback = MakeNibbleFeedback();

// Bit 0 of the digit goes in first and ends up in bit 3.
constexpr std::array<uint8_t, 16> kReversedNibble = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                                     0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};

bool Contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

// The text after the line's last white-space character or "(".
std::string_view LastToken(std::string_view line) {
  // A closing bracket stays in the token: "X (00FF)" gives "00FF)". A line ending in white space
  // gives an empty token.
  const std::size_t cut = line.find_last_of(" \t\v\f\r(");
  return cut == std::string_view::npos ? line : line.substr(cut + 1);
}

// 1 to 8 hex digits, nothing else.
bool ParseHex32(std::string_view text, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

uint32_t IscDataChecksumStep(uint32_t reg, std::string_view digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int d = HexDigit(digits[i]);
    // From reg 0, "01" takes the 1 first, giving 8, then the 0, giving 0x80. The mask keeps the
    // index inside the table even for HexDigit's -1.
    reg = (reg << 4) ^ kNibbleFeedback[reg >> 28] ^ kReversedNibble[static_cast<unsigned>(d) & 0xF];
  }
  return reg;
}

uint16_t IscFileChecksumStep(uint16_t crc, std::string_view text) {
  for (char c : text) {
    // Skipping line breaks makes feeding line by line equal to feeding the whole text, whatever
    // its line endings.
    if (c == '\r' || c == '\n') continue;
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1);
  }
  return crc;
}

int32_t ReadIscFile(std::string_view text, IscFile* out) {
  enum class Where { Preamble, Data, AfterCrc, Trailer };
  Where where = Where::Preamble;
  int afterCrc = 0;  // lines seen since the data_CRC line
  uint32_t dataReg = 0;
  uint16_t fileCrc = 0xFFFF;
  // Remembered rather than returned at once, so that a format error further on takes precedence.
  bool dataCrcWrong = false;
  bool haveDataCrc = false, haveFileCrc = false;
  uint32_t fileCrcLine = 0;
  std::vector<uint8_t> image(kIscImageSize);
  out->dataLines = 0;

  LineReader lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    if (line.size() > kIscMaxLine) return st::kWrongFileFormat;
    // The switch below runs with the new state, so the Initialize line is itself handled as a data
    // line.
    if (where != Where::Data && Contains(line, "Initialize")) where = Where::Data;
    switch (where) {
      case Where::Preamble:
        fileCrc = IscFileChecksumStep(fileCrc, line);
        break;
      case Where::Data: {
        fileCrc = IscFileChecksumStep(fileCrc, line);
        if (Contains(line, "data_CRC")) {
          const std::string_view token = LastToken(line);
          uint32_t expected = 0;
          // The token's last character, such as a closing bracket, is dropped unread; a
          // one-character token is therefore refused.
          if (token.empty() || !ParseHex32(token.substr(0, token.size() - 1), &expected)) {
            return st::kWrongFileFormat;
          }
          // Each checksum line covers every data digit before it.
          if (expected != dataReg) dataCrcWrong = true;
          haveDataCrc = true;
          haveFileCrc = false;
          where = Where::AfterCrc;
          afterCrc = 0;
          break;
        }
        const std::string_view token = LastToken(line);
        if (token.size() < kIscLineDigits) return st::kWrongFileFormat;
        const std::string_view digits = token.substr(0, kIscLineDigits);
        for (char c : digits) {
          if (HexDigit(c) < 0) return st::kWrongFileFormat;
        }
        // Must come before the write: a 513th line would start at offset 262144, just past the
        // image.
        if (out->dataLines >= kIscDataLines) return st::kWrongFileFormat;
        // The last two digits give the line's byte 0.
        uint8_t* bytes = image.data() + std::size_t{out->dataLines} * kIscLineBytes;
        for (std::size_t k = 0; k < kIscLineBytes; ++k) {
          // k = 0 reads digits 1022 and 1023, k = 511 reads digits 0 and 1.
          const std::size_t at = kIscLineDigits - 2 - 2 * k;
          bytes[k] = static_cast<uint8_t>(HexDigit(digits[at]) << 4 | HexDigit(digits[at + 1]));
        }
        dataReg = IscDataChecksumStep(dataReg, digits);
        ++out->dataLines;
        break;
      }
      case Where::AfterCrc:
        // The two lines after data_CRC still count towards the file checksum, even when blank; the
        // third must be the bare checksum and is not fed in.
        if (afterCrc < 2) {
          fileCrc = IscFileChecksumStep(fileCrc, line);
          ++afterCrc;
        } else {
          uint32_t value = 0;
          if (!ParseHex32(TrimBlanks(line), &value)) return st::kWrongFileFormat;
          fileCrcLine = value;
          haveFileCrc = true;
          where = Where::Trailer;
        }
        break;
      case Where::Trailer:
        break;
    }
  }
  if (!haveDataCrc || !haveFileCrc || out->dataLines != kIscDataLines) return st::kWrongFileFormat;
  if (dataCrcWrong) return st::kProgramDataChecksum;
  // The complement is computed as an int, so it is cut back to 16 bits before comparing.
  if (static_cast<uint16_t>(~fileCrc) != static_cast<uint16_t>(fileCrcLine & 0xFFFF)) {
    return st::kProgramFileChecksum;
  }
  out->image = std::move(image);
  return st::kSuccess;
}

}  // namespace velmo::programming
