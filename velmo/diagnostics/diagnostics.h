// Service access to the drive on the link: its fault history, the mean and
// spread of a fluctuating value, raw FPGA registers and EEPROM cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::diagnostics {

// A fault history byte: entry * 8 + index selected through MTRAddress (0 to
// 511), then read as FaultHistory. 0 when the selection or the read fails.
uint8_t FaultHistoryByte(int32_t entry, int32_t index);

// Mean and spread (standard deviation over the count) of `count` readings.
struct Sampled {
  double mean = 0;
  double spread = 0;
};

// Decimals of the reported mean and spread: 6, or 3 for the short form.
inline constexpr int32_t kFullDigits = 6;
inline constexpr int32_t kShortDigits = 3;

// Reads the variable `count` times, dispatching one pending window message of
// the calling thread after each reading. 23 for a count below 1 (nothing is
// read) and for a reading or result that is not a finite number; the first
// failing read's status. *out is written only on 1.
int32_t SampleVariable(std::string_view name, int32_t count, int32_t digits, Sampled* out);

// The mean and spread of the readings as sampling reports them (the variance
// rounded to 6 decimals, never below 0; mean and spread to `digits`).
// count must be above 0.
Sampled MeanAndSpread(double sum, double sumOfSquares, int32_t count, int32_t digits);

// The unit text of a variable for the drive on the link. False when it
// cannot be determined (unknown name, CmdSrc unreadable).
bool DriveUnit(std::string_view name, std::string* unit);

// Raw access: the register primitives' own range checks and codes.
int32_t ReadUnitFpga(int32_t address, int32_t* value);
int32_t WriteUnitFpga(int32_t address, int32_t value);
int32_t ReadUnitEeprom(int32_t cell, int32_t* tag, int32_t* data);
int32_t WriteUnitEeprom(int32_t cell, int32_t tag, int32_t data);

}  // namespace velmo::diagnostics
