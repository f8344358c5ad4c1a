// The drive models: the 5-bit code the drive reports in its Model register,
// with the peak current and bus-voltage factor the value scaling uses.
#pragma once

#include <cstdint>

namespace velmo {

struct DriveModelInfo {
  int32_t code;
  const char* drive;   // designation of the power stage
  double peakCurrent;  // I, amperes
  double busFactor;    // F
};

// One row per valid model code.
inline constexpr DriveModelInfo kDriveModels[] = {
    // code  drive                            I     F
    {14, "RL-30 (90 Vdc, 3/9 Arms)",          9.0,  0.25},
    {15, "RL-60 (90 Vdc, 6/18 Arms)",        18.0,  0.25},
    {26, "RM-480 (240 Vac, 48/96 Arms)",     96.0,  1.0},
    {27, "RM-240 (240 Vac, 24/48 Arms)",     48.0,  1.0},
    {28, "RM-60 (240 Vac, 6/18 Arms)",       18.0,  1.0},
    {29, "RM-120 (240 Vac, 12/30 Arms)",     30.0,  1.0},
    {30, "RM-15 (240 Vac, 1.5/4.5 Arms)",     4.5,  1.0},
    {31, "RM-30 (240 Vac, 3/9 Arms)",         9.0,  1.0},
};

// The row of a model code, or null for a code that is not a drive model.
constexpr const DriveModelInfo* FindDriveModel(int32_t code) {
  for (const DriveModelInfo& m : kDriveModels) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

}  // namespace velmo
