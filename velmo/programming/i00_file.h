// I00 programming files: a three-line header ("#IT:", any text, "#LogicVer:"
// and the logic version) and Intel HEX records (00 data, 01 end, 04 extended
// linear address) that carry the 524288-byte configuration flash image of a
// logic version 4 drive.
//
// ReadI00File is a pure function of the file's bytes: it never reads past the
// text or a line, and never writes outside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo::programming {

inline constexpr std::size_t kI00MaxLine = 99;  // characters, without the line break
inline constexpr std::size_t kI00ImageSize = 524288;

struct I00File {
  std::vector<uint8_t> image;  // kI00ImageSize bytes, 0xFF where no record stores data
  int32_t logicVersion = -1;   // from "#LogicVer:", else from the file name
};

// 1 and the image; 32 for a malformed header or record (a line longer than
// kI00MaxLine, a missing "#IT:" line, a short or non-hexadecimal record, a
// record whose data run past its line), 43 for data beyond the image.
// fileName is the name exactly as the caller passed it; it gives the logic
// version when line 3 does not.
int32_t ReadI00File(std::string_view text, std::string_view fileName, I00File* out);

// The header alone: 1 and the file's logic version (-1 when neither line 3
// nor the file name gives one), or 32.
int32_t ReadI00Header(std::string_view text, std::string_view fileName, int32_t* logicVersion);

// The logic version a programming file's name gives: "isc" files 3; "i00"
// files whose name before the extension is exactly 13 characters with "-" at
// positions 4 and 11 (counting from 1) and digits at 8 to 10, the number
// those digits form; anything else -1. The name is taken exactly as given,
// folders included.
int32_t LogicVersionFromFileName(std::string_view fileName);

}  // namespace velmo::programming
