#include "velmo/programming/i00_file.h"

#include "velmo/programming/text_lines.h"
#include "velmo/status/status_codes.h"

namespace velmo::programming {

namespace st = velmo::status;

namespace {

constexpr std::size_t kRecordHeader = 9;  // ":" count(2) address(4) type(2)
constexpr int kTypeData = 0x00;
constexpr int kTypeEnd = 0x01;
constexpr int kTypeLinearAddress = 0x04;

// Two or four hex digits at pos of a line known to hold them.
bool HexField(std::string_view line, std::size_t pos, std::size_t digits, uint32_t* value) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(line[pos + i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

struct Record {
  uint32_t count = 0, address = 0, type = 0;
  std::string_view data;  // 2 x count hex digits, inside the line
};

// A record line as far as its data; the checksum is not looked at.
bool ParseRecord(std::string_view line, Record* r) {
  if (line.size() < kRecordHeader || line[0] != ':') return false;
  if (!HexField(line, 1, 2, &r->count) || !HexField(line, 3, 4, &r->address) ||
      !HexField(line, 7, 2, &r->type)) {
    return false;
  }
  const std::size_t end = kRecordHeader + 2 * std::size_t{r->count};
  if (end > line.size()) return false;
  r->data = line.substr(kRecordHeader, 2 * std::size_t{r->count});
  for (char c : r->data) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Next line that is not blank; false at the end of the text or at a line
// longer than the format allows (*tooLong set).
bool NextRecordLine(LineReader& lines, std::string_view* line, bool* tooLong) {
  while (lines.Next(line)) {
    if (line->size() > kI00MaxLine) {
      *tooLong = true;
      return false;
    }
    if (!Blank(*line)) return true;
  }
  return false;
}

// The decimal number after "#LogicVer:" (blanks before it allowed).
bool ParseLogicVersion(std::string_view rest, int32_t* version) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  int32_t v = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    if (digits == 6) return false;
    v = v * 10 + (rest[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  *version = v;
  return true;
}

}  // namespace

int32_t LogicVersionFromFileName(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return -1;
  const std::string_view part = fileName.substr(0, dot);
  std::string_view ext = fileName.substr(dot + 1);
  auto lowerIs = [&](std::string_view want) {
    if (ext.size() != want.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
      const char c = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
      if (c != want[i]) return false;
    }
    return true;
  };
  if (lowerIs("isc")) return 3;
  if (!lowerIs("i00") || part.size() != 13 || part[3] != '-' || part[10] != '-') return -1;
  int32_t v = 0;
  for (std::size_t i = 7; i <= 9; ++i) {
    if (part[i] < '0' || part[i] > '9') return -1;
    v = v * 10 + (part[i] - '0');
  }
  return v;
}

namespace {

// Header: "#IT:", any line, "#LogicVer:" and the version or any line.
int32_t ReadHeader(LineReader& lines, std::string_view fileName, int32_t* version) {
  std::string_view header[3];
  for (std::string_view& h : header) {
    if (!lines.Next(&h) || h.size() > kI00MaxLine) return st::kWrongFileFormat;
  }
  if (header[0].substr(0, 4) != "#IT:") return st::kWrongFileFormat;
  constexpr std::string_view kLogicVer = "#LogicVer:";
  if (header[2].substr(0, kLogicVer.size()) != kLogicVer) {
    *version = LogicVersionFromFileName(fileName);
    return st::kSuccess;
  }
  return ParseLogicVersion(header[2].substr(kLogicVer.size()), version) ? st::kSuccess : st::kWrongFileFormat;
}

}  // namespace

int32_t ReadI00Header(std::string_view text, std::string_view fileName, int32_t* logicVersion) {
  LineReader lines(text);
  return ReadHeader(lines, fileName, logicVersion);
}

int32_t ReadI00File(std::string_view text, std::string_view fileName, I00File* out) {
  LineReader lines(text);
  std::string_view line;
  int32_t version = -1;
  if (const int32_t status = ReadHeader(lines, fileName, &version); status != st::kSuccess) return status;

  std::vector<uint8_t> image(kI00ImageSize, 0xFF);
  bool tooLong = false;
  Record record;
  if (!NextRecordLine(lines, &line, &tooLong) || !ParseRecord(line, &record)) return st::kWrongFileFormat;

  // The base: a first type-04 record's address shifted left by 16, combined
  // with the address of a data record that opens the file or follows it.
  // Unsigned all the way, so a high linear address lands beyond the image.
  uint64_t base = 0;
  bool firstData = true;
  if (record.type == kTypeLinearAddress) {
    uint32_t linear = 0;
    if (record.count != 2 || !HexField(record.data, 0, 4, &linear)) return st::kWrongFileFormat;
    base = uint64_t{linear} << 16;
    if (!NextRecordLine(lines, &line, &tooLong) || !ParseRecord(line, &record)) return st::kWrongFileFormat;
  }
  uint64_t stored = 0;
  for (;;) {
    if (record.type == kTypeEnd) break;
    if (record.type == kTypeData) {
      if (firstData) base |= record.address;
      for (std::size_t i = 0; i < record.count; ++i) {
        const uint64_t index = base + stored;
        if (index >= kI00ImageSize) return st::kProgramImageOverflow;
        uint32_t byte = 0;
        HexField(record.data, 2 * i, 2, &byte);
        image[static_cast<std::size_t>(index)] = static_cast<uint8_t>(byte);
        ++stored;
      }
    }
    firstData = false;
    if (!NextRecordLine(lines, &line, &tooLong)) break;
    if (!ParseRecord(line, &record)) return st::kWrongFileFormat;
  }
  if (tooLong) return st::kWrongFileFormat;
  out->image = std::move(image);
  out->logicVersion = version;
  return st::kSuccess;
}

}  // namespace velmo::programming
