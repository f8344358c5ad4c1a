// The factory motor data block of the virtual drive's feedback device, as the
// drive shows it in motor memory bytes 0 to 383: non-zero bytes only (all
// others are 0). Compact floats are an exponent byte at the field's address and
// a mantissa byte below it. MemSum (byte 1) is chosen so that the sum of the
// 384 bytes modulo 256 is 255, which makes the block valid.
#pragma once

#include <array>
#include <cstdint>

namespace velmo::sim {

struct MotorBlockByte {
  uint16_t address;
  uint8_t value;
  const char* field;
};

// clang-format off
inline constexpr std::array<MotorBlockByte, 42> kMotorBlockTable{{
  {  0, 0x02, "MemVer 2"},
  {  1, 0x32, "MemSum: makes the block sum 255"},
  {118, 0x1A, "JMtot mantissa (1.2 Kg-cm2)"},
  {119, 0x00, "JMtot exponent"},
  {120, 0x53, "Kdv mantissa (0.0515 MN-m/kRPM)"},
  {121, 0xFB, "Kdv exponent"},
  {122, 0x1A, "Rll mantissa (2.4 Ohm)"},
  {123, 0x01, "Rll exponent"},
  {124, 0x5A, "Kt mantissa (0.85 N-m/Arms)"},
  {125, 0xFF, "Kt exponent"},
  {126, 0x7B, "Ke mantissa (0.49 Vrms/rad/sec)"},
  {127, 0xFE, "Ke exponent"},
  {238, 0x17, "DCWeek"},
  {239, 0x18, "DCYear (2024)"},
  {256, 0x04, "MPoles (8 poles)"},
  {370, 0x40, "MTF0 mantissa (3 Hz)"},
  {371, 0x01, "MTF0 exponent"},
  {372, 0x40, "MICont mantissa (6 Arms)"},
  {373, 0x02, "MICont exponent"},
  {374, 0x10, "MIPeak mantissa (18 Arms)"},
  {375, 0x04, "MIPeak exponent"},
  {376, 0x76, "KVPAuto mantissa (0.06 Arms/rad/sec)"},
  {377, 0xFB, "KVPAuto exponent"},
  {378, 0x03, "Ldll mantissa (0.008 Henry)"},
  {379, 0xF9, "Ldll exponent"},
  {380, 0x0B, "Lqll mantissa (0.0085 Henry)"},
  {381, 0xF9, "Lqll exponent"},
  {382, 0x20, "MotTLim / RLim (2270 Ohm)"},
  {383, 0x04, "DPoles (pole pairs)"},
  {240, 0x56, "MNum 'V'"},
  {241, 0x4D, "MNum 'M'"},
  {242, 0x36, "MNum '6'"},
  {243, 0x30, "MNum '0'"},
  {244, 0x2D, "MNum '-'"},
  {245, 0x34, "MNum '4'"},
  {246, 0x30, "MNum '0'"},
  {247, 0x30, "MNum '0'"},
  {248, 0x30, "MNum '0'"},
  {249, 0x2D, "MNum '-'"},
  {250, 0x54, "MNum 'T'"},
  {251, 0x51, "MNum 'Q'"},
  {252, 0x4B, "MNum 'K'"},
}};
// clang-format on

constexpr bool MotorBlockValid() {
  unsigned sum = 0;
  for (const MotorBlockByte& b : kMotorBlockTable) {
    if (b.address >= 384) return false;
    sum += b.value;
  }
  return sum % 256 == 255;
}
static_assert(MotorBlockValid(), "factory motor data block must sum to 255");

}  // namespace velmo::sim
