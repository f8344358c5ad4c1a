// Factory settings that differ between drive models, as raw register values.
// The drive packs them into their EEPROM cells: DM2Map with the model code in
// cell 3, VBusOV with DeadBand in cells 16/15, VBusUV with PWMFreq in cells
// 18/17, VBusRG in cells 20/19, HstSet in cell 21, I2TTrip in cell 37.
// DeadBand is kept as tenths of a microsecond because its raw value depends on
// the register width the firmware uses: raw = (2^width - 1) - tenths.
#pragma once

#include <array>
#include <cstdint>

namespace velmo::sim {

struct ModelDefaults {
  uint8_t model;           // model code in bits 7-3 of register 4
  const char* designation;
  uint8_t dm2Map;          // monitor output 2: IFB
  uint8_t i2tTrip;
  int8_t hstSet;
  uint8_t pwmFreqBelow4;   // logic versions 2 and 3
  uint8_t pwmFreq4;        // logic version 4
  int16_t vbusOV;          // 10-bit signed
  int16_t vbusRG;
  int16_t vbusUV;
  uint8_t deadBandTenthsBelow4;
  uint8_t deadBandTenths4;
};

// clang-format off
inline constexpr std::array<ModelDefaults, 8> kModelTable{{
  //  code  name      DM2 I2TTrip HstSet PWMF<4 PWMF4  VBusOV VBusRG VBusUV  DB<4 DB4
  {   31, "RM-30",    2,  20,     -88,   17,    17,    -274,  -267,     5,   22,  15},
  {   30, "RM-15",    2,  20,     -88,   17,    17,    -274,  -267,     5,   22,  15},
  {   15, "RL-60",    2,  20,     -85,   22,    22,    -245,  -245,   -46,   10,  10},
  {   14, "RL-30",    2,  20,     -85,   22,    22,    -245,  -245,   -46,   10,  10},
  {   29, "RM-120",   2,  29,     -85,   13,    17,    -274,  -267,  -101,   35,  22},
  {   27, "RM-240",   2,  45,     -98,   13,    13,    -274,  -267,  -101,   25,  25},
  {   26, "RM-480",   2,  45,     -98,   13,    13,    -274,  -267,  -101,   25,  25},
  {   28, "RM-60",    2,  20,     -87,   13,    17,    -274,  -267,     5,   35,  15},
}};
// clang-format on

}  // namespace velmo::sim
