// Writers of ISC and I00 programming files from a byte image: what `velmo
// flash make` writes and what the programming tests build their files with.
// Self-contained (the checksums are computed here bit by bit, apart from the
// library's readers), header-only so tests can use it without the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace velmo::tool::flash {

inline constexpr std::size_t kIscImageBytes = 262144;  // 512 lines of 512 bytes
inline constexpr std::size_t kIscLineBytes = 512;
inline constexpr std::size_t kI00ImageBytes = 524288;

inline std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The data checksum: every data line's digits from its last to its first,
// each digit's bits from bit 0 to bit 3, shifted into a 32-bit register at
// bit 0; when bit 31 falls out the register is XORed with 0x04C11DB7.
inline uint32_t IscDataChecksum(uint32_t reg, const std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    const char c = digits[i];
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    for (int bit = 0; bit < 4; ++bit) {
      const bool out = (reg & 0x80000000u) != 0;
      reg = (reg << 1) | static_cast<uint32_t>((d >> bit) & 1);
      if (out) reg ^= 0x04C11DB7u;
    }
  }
  return reg;
}

// CRC-16/X-25 over the characters of text, line breaks left out.
inline uint16_t X25(uint16_t crc, const std::string& text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1);
  }
  return crc;
}

// An ISC file of a 262144-byte image (a shorter image is padded with 0xFF).
// Each data line holds its 512 bytes as 1024 digits, byte 0 last.
inline std::string MakeIscFile(std::span<const uint8_t> image) {
  std::string body;  // every line the file checksum covers
  body += "HDR 0;\n";
  body += "HIR 0;\n";
  body += "! configuration image, 512 lines of 512 bytes\n";
  uint32_t dataCrc = 0;
  for (std::size_t line = 0; line < kIscImageBytes / kIscLineBytes; ++line) {
    std::string digits;
    digits.reserve(2 * kIscLineBytes);
    for (std::size_t k = kIscLineBytes; k-- > 0;) {
      const std::size_t at = line * kIscLineBytes + k;
      digits += Hex(at < image.size() ? image[at] : 0xFF, 2);
    }
    dataCrc = IscDataChecksum(dataCrc, digits);
    // The first data line is the one that says "Initialize".
    body += line == 0 ? "Initialize SDR 4096 TDI (" : "SDR 4096 TDI (";
    body += digits + ");\n";
  }
  // The data checksum line's last token is the value and one closing character.
  body += "! data_CRC (" + Hex(dataCrc, 8) + ")\n";
  body += "RUNTEST 100 TCK;\n";
  body += "STATE IDLE;\n";
  const uint16_t fileCrc = static_cast<uint16_t>(~X25(0xFFFF, body));
  return body + Hex(fileCrc, 4) + "\nEND\n";
}

inline std::string HexRecord(uint32_t type, uint32_t address, std::span<const uint8_t> data) {
  uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::string line = ":" + Hex(static_cast<uint32_t>(data.size()), 2) + Hex(address, 4) + Hex(type, 2);
  for (uint8_t b : data) {
    line += Hex(b, 2);
    sum += b;
  }
  return line + Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\n";
}

// An I00 file of an image of up to 524288 bytes. logicVersion >= 0 writes
// "#LogicVer:" into line 3; -1 leaves the version to the file's name. The
// records run from the first byte that is not 0xFF to the last one; a new
// extended linear address record opens every 64 KiB.
inline std::string MakeI00File(std::span<const uint8_t> image, int logicVersion, std::size_t recordBytes = 32) {
  std::string text = "#IT: configuration flash image\n#written by velmo flash make\n";
  text += logicVersion >= 0 ? "#LogicVer:" + std::to_string(logicVersion) + "\n" : "#no version line\n";
  std::size_t first = 0, end = image.size() < kI00ImageBytes ? image.size() : kI00ImageBytes;
  while (first < end && image[first] == 0xFF) ++first;
  while (end > first && image[end - 1] == 0xFF) --end;
  if (first == end) return text + HexRecord(0x01, 0, {});
  uint32_t segment = 0xFFFFFFFFu;
  for (std::size_t at = first; at < end;) {
    const uint32_t linear = static_cast<uint32_t>(at >> 16);
    if (linear != segment) {
      const uint8_t upper[2] = {static_cast<uint8_t>(linear >> 8), static_cast<uint8_t>(linear)};
      text += HexRecord(0x04, 0, upper);
      segment = linear;
    }
    std::size_t n = recordBytes;
    if (n > end - at) n = end - at;
    const std::size_t toSegmentEnd = 0x10000 - (at & 0xFFFF);
    if (n > toSegmentEnd) n = toSegmentEnd;
    text += HexRecord(0x00, static_cast<uint32_t>(at & 0xFFFF), image.subspan(at, n));
    at += n;
  }
  return text + HexRecord(0x01, 0, {});
}

}  // namespace velmo::tool::flash
