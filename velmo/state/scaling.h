// Value scaling: conversion between the drive's raw register values and
// engineering values, the drive's 8-bit mantissa-exponent number format, the
// command input scaling derived from the two command levels, and the
// auxiliary feedback type composed of five register flags.
//
// Every operation returns a status code (1 = success) and writes its result
// through the last argument(s) only on success, unless noted. None allocates.
#pragma once

#include <cstdint>

namespace velmo {

// ---- numeric building blocks ----

// x rounded to `digits` decimals, halves up (2.5 -> 3, -2.5 -> -2).
double RoundTo(double x, int32_t digits);
// RoundTo(x, 0) as a 32-bit integer; a value outside the 32-bit range (or not
// a number) gives -2147483648.
int32_t RoundToInt(double x);
// x cut toward zero to a 32-bit integer, held at the range's ends; not a
// number gives 0.
int32_t TruncToInt(double x);

// The mantissa-exponent format: n mantissa bits (3 or 4), modes 0 to 5.
double DecodeMantExp(int32_t mantBits, int32_t raw, int32_t mode);
// Modes 0 to 4. A value that cannot be encoded gives MantExpOutOfRange(n),
// which lies outside every mantissa-exponent register's limits.
int32_t EncodeMantExp(int32_t mantBits, double value, int32_t mode);
constexpr int32_t MantExpOutOfRange(int32_t mantBits) { return 1000 + (1 << (2 * mantBits)); }

// ---- raw <-> engineering ----

// What the drive contributes to a conversion besides the value.
struct DriveInputs {
  int32_t logicVersion = 0;   // LV
  int32_t deadBandWidth = 5;  // bit width of the DeadBand register
};

// The conversions with the drive's inputs already known: pure arithmetic.
int32_t RawToEngineeringWith(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                             const DriveInputs& inputs, double* value);
int32_t EngineeringToRawWith(int32_t datatype, int32_t controlMode, int32_t model, double value,
                             const DriveInputs& inputs, int32_t* raw);

// What a conversion asks the drive for, and only when its formula needs it:
// the logic version (LV) and the bit width of the DeadBand register. Each
// answers 1 with the fact, or the status of the read that failed; the
// conversion then fails with that status and converts nothing.
class DriveFacts {
 public:
  virtual int32_t LogicVersion(int32_t* version) const = 0;
  virtual int32_t DeadBandWidth(int32_t* width) const = 0;

 protected:
  ~DriveFacts() = default;
};

// The conversions with the drive's inputs asked for as needed; a fact that
// cannot be had fails the conversion with its status. Codes without
// a case: 21 from RawToEngineering, 99 from EngineeringToRaw. Code 23
// converts to status 1 and leaves *value as it was. EngineeringToRaw answers
// 23 for a value the register cannot hold at all: codes 246/247 outside
// -2^31 to 2^32 - 1, code 43 when the code needs more than 8 bits.
// (The conversions of a node, which read these from the drive or the node's
// record, are RawToEngineering and EngineeringToRaw of online/scaling_drive.h.)
int32_t RawToEngineeringFrom(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                             const DriveFacts& facts, double* value);
int32_t EngineeringToRawFrom(int32_t datatype, int32_t controlMode, int32_t model, double value,
                             const DriveFacts& facts, int32_t* raw);

// ---- command input scaling (CmdGain, CmdOffset from PWMPlus, PWMMinus) ----

// Equal levels are a gain of 0 and an offset of 0: status 1 before the model test.
int32_t CmdGainFromLevels(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t controlMode,
                          int32_t model, double* gain);
int32_t CmdOffsetFromLevels(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t controlMode,
                            int32_t model, double* offset);
// The raw levels that give gain and offset.
int32_t PlusLevelFromGainOffset(double gain, double offset, int32_t cmdSrc, int32_t controlMode,
                                int32_t model, int32_t* plus);
int32_t MinusLevelFromGainOffset(double gain, double offset, int32_t cmdSrc, int32_t controlMode,
                                 int32_t model, int32_t* minus);
// The largest gain magnitude that keeps both levels within +-rawLimit at `offset`.
int32_t MaxCmdGain(double offset, int32_t rawLimit, int32_t cmdSrc, int32_t controlMode,
                   int32_t model, double* gain);
// The offsets that keep both levels within +-rawLimit at `gain`; 0 to 0 at gain 0.
int32_t CmdOffsetRange(double gain, int32_t rawLimit, int32_t cmdSrc, int32_t controlMode,
                       int32_t model, double* upper, double* lower);

// ---- auxiliary feedback type ----

struct AuxFBFlags {
  int32_t mitEn = 0;       // AFBMitEn
  int32_t hallsDis = 0;    // AFBHallsDis
  int32_t divisorSrc = 0;  // AFBDivisorSrc
  int32_t enDatEnb = 0;    // AFBEnDatEnb
  int32_t src = 0;         // AFBSrc
};

// The five flags of a feedback type 0 to 6 (the value truncated toward zero);
// 22 for any other type, with the flags set to AFBMitEn 1 and the rest 0.
int32_t AuxFBTypeToFlags(double value, AuxFBFlags* flags);
// Always 1; *type is the feedback type 0 to 6, or -1 for a combination that
// is no type. A flag counts as set when it is not zero.
int32_t AuxFBTypeFromFlags(int32_t mitEn, int32_t hallsDis, int32_t divisorSrc, int32_t enDatEnb,
                           int32_t src, int32_t* type);

}  // namespace velmo
