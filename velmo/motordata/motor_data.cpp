/*
 * Looks up table rows by name, turns cached motor data bytes into display text, checks and sets
 * block checksums, and converts calibration values to and from EEPROM words. LoadFields copies the
 * bytes of the named fields from the drive into the cache held by Store(). FieldText reads a cache
 * handed to it and never the drive, so that cache must be filled first. Blocks and the block copy
 * inside an image follow one rule: all bytes, the last included, sum to 255 modulo 256.
 */
#include "velmo/motordata/motor_data.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "velmo/motordata/calib_param_table.h"
#include "velmo/motordata/mdb_field_table.h"
#include "velmo/online/register_map.h"
#include "velmo/status/status_codes.h"

namespace velmo::motordata {

namespace {

using status::kSuccess;

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i]));
    const int y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Binary search over rows ascending by name; a table out of order finds nothing.
template <typename Row, std::size_t N>
const Row* FindByName(const std::array<Row, N>& rows, std::string_view name) {
  // The order is checked on each lookup, so one misplaced row, or two names that differ only in
  // letter case, disables the whole table and not just that row.
  for (std::size_t i = 1; i < N; ++i) {
    if (CompareNoCase(rows[i - 1].name, rows[i].name) >= 0) return nullptr;
  }
  int low = 0;
  int high = static_cast<int>(N) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = CompareNoCase(name, rows[static_cast<std::size_t>(middle)].name);
    if (order == 0) return &rows[static_cast<std::size_t>(middle)];
    if (order < 0) high = middle - 1;
    else low = middle + 1;
  }
  return nullptr;
}

uint8_t CacheByte(const Block& cache, int32_t address) {
  return static_cast<uint8_t>(cache[static_cast<std::size_t>(address)] & 0xFF);
}

}  // namespace

const MdbField* FindField(std::string_view name) { return FindByName(table::kMdbFieldTable, name); }

const CalibParam* FindCalibParam(std::string_view name) { return FindByName(table::kCalibParamTable, name); }

double CompactFloatValue(uint8_t exponent, uint8_t mantissa) {
  // The exponent byte is two's complement, so 0xFF means -1. Exponent 1 with mantissa 64 gives (1
  // + 64/128) x 2 = 3.0. Zero has no such form and takes the pair -128 and 0.
  const int e = exponent >= 0x80 ? exponent - 256 : exponent;
  if (e == -128 && mantissa == 0) return 0.0;
  if (mantissa < 128) return std::ldexp(1.0 + mantissa / 128.0, e);
  return -std::ldexp(2.0 + (mantissa - 128) / 128.0, e);
}

int32_t FieldText(const MdbField& field, const Block& cache, std::string* text) {
  char buffer[64];
  const uint8_t b = CacheByte(cache, field.address);
  switch (field.kind) {
    case 1: std::snprintf(buffer, sizeof buffer, "%d", b); break;
    case 2: std::snprintf(buffer, sizeof buffer, "%d", b + 2000); break;
    case 3: std::snprintf(buffer, sizeof buffer, "%d", b * 2); break;
    case 11: {
      // 6810 / (128 / b - 1) on unsigned integers. A byte above 128 makes the
      // divisor wrap to its largest value (0). Byte 0 has no quotient: as the
      // byte goes to 0 the limit goes to 0, so it shows 0. Bytes 65 to 128
      // make the divisor 0: no finite limit, shown as "Inf".
      if (b == 0) {
        std::snprintf(buffer, sizeof buffer, "0");
      } else if (128u / b - 1u == 0u) {
        std::snprintf(buffer, sizeof buffer, "Inf");
      } else {
        // Both divisions drop the remainder: byte 10 gives 128 / 10 = 12, then 6810 / 11 = 619.
        std::snprintf(buffer, sizeof buffer, "%u", 6810u / (128u / b - 1u));
      }
      break;
    }
    case 101: {
      const uint8_t mantissa = CacheByte(cache, field.address - 1);
      double x = CompactFloatValue(b, mantissa) * 100000.0;
      // Rounds to five decimals with halves going up, before snprintf formats the result.
      x = (x - std::floor(x) >= 0.5) ? std::ceil(x) : std::floor(x);
      std::snprintf(buffer, sizeof buffer, "%0.5f", x / 100000.0);
      break;
    }
    case 201: {
      std::string name;
      for (int i = 0; i < 16; ++i) {
        const uint8_t c = CacheByte(cache, field.address + i);
        // A zero byte ends the name early; a name that fills all 16 bytes has no terminator.
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
      }
      *text = name;
      return kSuccess;
    }
    default: return status::kUnhandledCase;
  }
  *text = buffer;
  return kSuccess;
}

// The range is checked over the whole block first, so a stray element is reported as bad data even
// when the sum is wrong too.
int32_t ValidateBlock(const int32_t* block) {
  uint32_t sum = 0;
  for (int i = 0; i < kBlockBytes; ++i) {
    if (block[i] < 0 || block[i] > 255) return status::kWrongTqkData;
  }
  for (int i = 0; i < kBlockBytes; ++i) sum += static_cast<uint32_t>(block[i]);
  return sum % 256u == 255u ? kSuccess : status::kWrongTqkChecksum;
}

int32_t ValidateBlock(const Block& block) { return ValidateBlock(block.data()); }

// Unlike ValidateBlock, this masks each element to its low byte and so accepts elements outside 0
// to 255.
bool BlockSumValid(const Block& block) {
  uint32_t sum = 0;
  for (int32_t b : block) sum += static_cast<uint32_t>(b & 0xFF);
  return sum % 256u == 255u;
}

bool ImageChecksumValid(const Image& image) {
  uint32_t sum = 0;
  for (int i = kImageBlock; i < kImageChecksum; ++i) sum += image[static_cast<std::size_t>(i)];
  // Plain equality is enough here: the two terms reach at most 510, below 511, the next value that
  // is 255 modulo 256.
  return (sum % 256u) + image[kImageChecksum] == 255u;
}

// With the other bytes summing to 200 modulo 256, the last byte becomes 55.
void ComputeImageChecksum(Image* image) {
  uint32_t sum = 0;
  for (int i = kImageBlock; i < kImageChecksum; ++i) sum += (*image)[static_cast<std::size_t>(i)];
  (*image)[kImageChecksum] = static_cast<uint8_t>(255u - sum % 256u);
}

// Bits 15-9 hold the id, bit 8 is set and the low byte carries the value. For kind 2 that byte
// holds the upper eight of ten bits, and the lower word carries id - 1 with the last two value
// bits in bits 7-6. Id 5 and value 770 give 3008 and 2432.
CalibWords EncodeCalib(const CalibParam& param, uint32_t value) {
  const uint32_t id = static_cast<uint32_t>(param.id);
  if (param.kind == 1) return {static_cast<uint16_t>(id * 512u + 256u + (value & 0xFFu)), 0};
  return {static_cast<uint16_t>(id * 512u + 256u + ((value / 4u) & 0xFFu)),
          static_cast<uint16_t>(((value % 4u) + 8u * id - 4u) * 64u)};
}

// The id bits are not compared, so the caller must pass words read from this parameter's own
// addresses. Low byte 192 and bits 7-6 equal to 2 give back 770.
int32_t DecodeCalib(const CalibParam& param, uint16_t atAddress, uint16_t below) {
  if (param.kind == 1) return atAddress & 0xFF;
  return 4 * (atAddress & 0xFF) + ((below >> 6) & 3);
}

int32_t LoadFields() {
  Block& cache = Store().cache;
  auto load = [&cache](int32_t address) {
    int32_t byte = 0;
    const int32_t status = online::ReadMotorByte(address, &byte);
    if (status == kSuccess) cache[static_cast<std::size_t>(address)] = byte;
    return status;
  };
  for (const MdbField& field : table::kMdbFieldTable) {
    int32_t status = kSuccess;
    // All 16 bytes are loaded even past a terminator, so no older characters stay in the cache. A
    // failed read stops the loading, with the bytes read until then kept.
    if (field.kind == 201) {
      for (int i = 0; i < 16 && status == kSuccess; ++i) status = load(field.address + i);
    } else {
      status = load(field.address);
      if (status == kSuccess && field.kind == 101) status = load(field.address - 1);
    }
    if (status != kSuccess) return status;
  }
  return kSuccess;
}

}  // namespace velmo::motordata
