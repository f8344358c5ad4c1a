// The motor data block of the feedback device: field lookup and display,
// block validation, the calibration word encoding and the library's memory
// image of the flash data area of second-generation devices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "velmo/motordata/motor_data_types.h"
#include "velmo/motordata/progress.h"

namespace velmo::motordata {

inline constexpr int kBlockBytes = 384;
inline constexpr int kImageBytes = 17152;            // flash 0x3BD00 to 0x3FFFF
inline constexpr uint32_t kFlashDataStart = 0x3BD00;
inline constexpr int kImageSineOffset = 16642;       // flash 0x3FE02
inline constexpr int kImageCalibByte = 16692;        // flash 0x3FE34
inline constexpr int kImageBlock = 16768;            // flash 0x3FE80: the block copy
inline constexpr int kImageChecksum = kImageBytes - 1;
// The longest field text (a compact float near 2^128 with five decimals).
inline constexpr std::size_t kFieldTextMax = 46;

using Block = std::array<int32_t, kBlockBytes>;
using Image = std::array<uint8_t, kImageBytes>;

// The library-wide motor data state.
struct MotorDataState {
  Block cache{};      // one entry per block address, filled by LoadFields
  Image image{};      // the flash data area as last read
  uint8_t portBits = 0;   // shadow of the EEPROM port bits in register 22
  uint8_t portRead = 0;   // last byte the EEPROM port read from register 24
  ProgressFn progress;   // velmo/motordata/progress.h
};

// The one instance (in the library's process-wide state).
MotorDataState& Store();

// Table lookups by name, letter case ignored; null when absent or when the
// table's names are not strictly ascending.
const MdbField* FindField(std::string_view name);
const CalibParam* FindCalibParam(std::string_view name);

// Value of a compact float (exponent byte, mantissa byte).
double CompactFloatValue(uint8_t exponent, uint8_t mantissa);
// Text of a field from the cache: 1, or 99 for a kind without a display rule.
int32_t FieldText(const MdbField& field, const Block& cache, std::string* text);

// A block handed in: 40 for an element outside 0 to 255, 41 when its bytes
// do not sum to 255 modulo 256, else 1.
int32_t ValidateBlock(const int32_t* block);
int32_t ValidateBlock(const Block& block);
// The sum of a block's bytes modulo 256 is 255.
bool BlockSumValid(const Block& block);

// The block copy in an image meets the checksum rule.
bool ImageChecksumValid(const Image& image);
// Sets the copy's last byte so that it does.
void ComputeImageChecksum(Image* image);

// Calibration words of the device's EEPROM.
struct CalibWords {
  uint16_t atAddress;  // the word at the parameter's address
  uint16_t below;      // kind 2: the word below it
};
CalibWords EncodeCalib(const CalibParam& param, uint32_t value);
// Kind 2 reads `below` too; kind 1 ignores it.
int32_t DecodeCalib(const CalibParam& param, uint16_t atAddress, uint16_t below);

// Reads the named fields' bytes from the drive into the cache.
int32_t LoadFields();

}  // namespace velmo::motordata
