// ISC programming files: text files of hexadecimal data lines that carry the
// 262144-byte configuration image of a logic version 2 or 3 drive, with a
// data checksum over the data digits and a file checksum over the text.
//
// ReadIscFile is a pure function of the file's bytes: it never reads past the
// text it is given and never leaves an image byte unset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo::programming {

inline constexpr std::size_t kIscMaxLine = 2047;      // characters, without the line break
inline constexpr std::size_t kIscDataLines = 512;
inline constexpr std::size_t kIscLineBytes = 512;     // bytes a data line gives
inline constexpr std::size_t kIscLineDigits = 1024;   // digits of a data line that count
inline constexpr std::size_t kIscImageSize = kIscDataLines * kIscLineBytes;  // 262144

struct IscFile {
  std::vector<uint8_t> image;   // kIscImageSize bytes when the file was read
  uint32_t dataLines = 0;       // data lines seen (also when reading failed)
};

// 1 and the image; 32 for a malformed file (a line longer than kIscMaxLine, a
// data token shorter than 1024 hex digits, other than 512 data lines, a
// missing or malformed checksum line), 42 for a wrong data checksum, 41 for a
// wrong file checksum, in that order of precedence.
int32_t ReadIscFile(std::string_view text, IscFile* out);

// The data checksum register after feeding one data line's 1024 digits (hex
// characters, already checked): digits from the last to the first, each
// digit's bits from bit 0 to bit 3, shifted in at bit 0 with the polynomial
// 0x04C11DB7 applied whenever bit 31 falls out.
uint32_t IscDataChecksumStep(uint32_t reg, std::string_view digits1024);

// CRC-16/X-25 (reflected 0x8408, start 0xFFFF, final complement) state update
// over text, carriage returns and line feeds skipped. Start with 0xFFFF and
// complement the final state.
uint16_t IscFileChecksumStep(uint16_t crc, std::string_view text);

}  // namespace velmo::programming
