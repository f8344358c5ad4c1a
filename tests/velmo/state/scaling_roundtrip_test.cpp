// Raw -> engineering -> raw over the whole raw range of every register the
// catalogue converts, for every drive model and both logic-version encodings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "velmo/library.h"
#include "velmo/online/register_map.h"
#include "velmo/state/drive_models.h"
#include "velmo/state/scaling.h"

namespace velmo {
namespace {

// Mantissa-exponent registers: the raw values the encoder can produce under
// a logic version. Others decode to a value the encoder writes differently
// (an exponent of 8 read modulo 8, an odd mantissa whose lowest bit the
// decoder clears).
bool IsCanonical(int32_t datatype, int32_t lv, int32_t raw) {
  switch (datatype) {
    case 25: return raw < 64;
    case 26:
    case 27:
    case 28: return lv > 2 || raw < 128;
    case 29: return lv > 1 || raw < 128;
    case 30:
    case 31: return raw < 128;
    case 32: return raw % 2 == 0 && (lv > 2 || raw < 128);
    default: return true;
  }
}

// Where the engineering value is shown coarser than one raw count, the
// reverse conversion cannot come back to every raw value; the value shown is
// still stable (checked for every register below).
bool ResolvesEveryCount(int32_t datatype, int32_t mode, const DriveModelInfo& m) {
  switch (datatype) {
    case 12: return false;                         // 0.1 degree shown, 0.088 degree a count
    case 13: return m.peakCurrent / 604.25 > 0.1;  // 0.1 A shown
    case 20: return false;                         // 0.01 shown, 0.0039 a count
    case 43:
    case 44: return false;                         // whole percent, 0.66 % a count
    case 244: return false;                        // whole degree, 0.088 degree a count
    case 603:
    case 604: return mode == 1 || m.peakCurrent / 4834 > 0.01;  // 0.01 A shown in torque mode
    default: return true;
  }
}

// The mantissa-exponent registers: the factor and decimals they are shown
// with. A raw value comes back when its mantissa step is at least twice the
// shown resolution. The ends of the range are left out: there the shown value
// can round past what the encoder accepts (KVP's smallest value at 3
// decimals, KPP's and ITF0's largest), which the examples cover.
bool MantExpResolves(int32_t datatype, int32_t lv, const DriveModelInfo& m, int32_t raw) {
  const double I = m.peakCurrent;
  double factor = 0;
  int digits = 0;
  bool wideExponent = lv > 2;  // exponent read modulo 16
  switch (datatype) {
    case 25: factor = m.busFactor * 79.226 / I; digits = 4; wideExponent = false; break;
    case 26: factor = lv > 2 ? 0.0118 : 0.095; digits = 3; break;
    case 27: factor = lv > 2 ? I * 0.000221 : I * 0.000442; digits = 3; break;
    case 28:
    case 32: factor = lv > 2 ? 1.518 : 24.29; digits = lv > 2 ? 8 : 2; break;
    case 29: factor = 2.316e-05; digits = 8; wideExponent = lv > 1; break;
    case 30: factor = 0.00296; digits = 4; wideExponent = false; break;
    case 31: factor = 0.3795; digits = 2; wideExponent = false; break;
    default: return true;
  }
  const int32_t d = datatype == 25 ? 8 : 16;
  const int32_t top = datatype == 25 ? 63 : wideExponent ? 255 : 127;
  if (raw == 0 || raw >= top - 1) return false;
  int32_t e = raw / d;
  if (!wideExponent && (datatype == 28 || datatype == 32) && e == 7) e = 10;
  return factor * std::ldexp(1.0, e) / d >= 2 * std::pow(10.0, -digits);
}

TEST(ScalingRoundTrip, EveryRegisterOfTheCatalogue) {
  ResetLibrary();
  for (const online::RegEntry& e : online::Map().Entries()) {
    const catalogue::Descriptor* d = catalogue::Cat().FindVar(e.name);
    if (d == nullptr) continue;
    const int32_t datatype = d->datatype;
    int32_t probe = 0;
    if (EngineeringToRawWith(datatype, 0, 31, 1.0, DriveInputs{3, 5}, &probe) == 99) continue;
    int32_t lower = std::min(e.minOther, e.minTorque);
    int32_t upper = std::max(e.maxOther, e.maxTorque);
    if (e.convCode == online::kCodeReversedLimits) {
      lower = 0;  // 0 and 105 to 255: the pair is stored largest first
      upper = 255;
    }
    if (datatype == 246 || datatype == 247) {
      lower = -2147483647 - 1;  // unsigned 32-bit: every bit pattern, sampled below
      upper = 2147483647;
    }
    const bool modeDependent = datatype == 11 || datatype == 603 || datatype == 604;
    for (const DriveModelInfo& m : kDriveModels) {
      for (int32_t lv : {2, 3}) {
        for (int32_t mode : {0, 1}) {
          if (!modeDependent && mode == 1) continue;
          const DriveInputs in{lv, e.bitWidth};
          const bool linearExact = ResolvesEveryCount(datatype, mode, m);
          auto check = [&](int32_t raw) {
            if (!IsCanonical(datatype, lv, raw)) return true;
            auto where = [&] {
              return testing::Message() << std::string(e.name) << " model " << m.code << " lv "
                                        << lv << " mode " << mode << " raw " << raw;
            };
            double v = 0;
            int32_t back = 0;
            double again = 0;
            if (RawToEngineeringWith(datatype, mode, m.code, raw, in, &v) != 1 ||
                EngineeringToRawWith(datatype, mode, m.code, v, in, &back) != 1) {
              ADD_FAILURE() << where() << ": conversion failed";
              return false;
            }
            const bool mantExp = datatype >= 25 && datatype <= 32;
            if (mantExp && (back == MantExpOutOfRange(4) || back == MantExpOutOfRange(3))) {
              // Only at the ends of a mantissa-exponent range (see above).
              if (MantExpResolves(datatype, lv, m, raw)) {
                ADD_FAILURE() << where() << ": value " << v << " refused by the encoder";
                return false;
              }
              return true;
            }
            if (linearExact && MantExpResolves(datatype, lv, m, raw) && back != raw) {
              ADD_FAILURE() << where() << ": value " << v << " came back as " << back;
              return false;
            }
            if (RawToEngineeringWith(datatype, mode, m.code, back, in, &again) != 1 ||
                again != v) {
              ADD_FAILURE() << where() << ": value " << v << " shown again as " << again;
              return false;
            }
            return true;
          };
          bool ok = true;
          if (e.convCode == online::kCodeReversedLimits) {
            ok = check(0);
            for (int32_t raw = 105; raw <= 255 && ok; ++raw) ok = check(raw);
          } else if (int64_t{upper} - lower <= 70000) {
            for (int32_t raw = lower; raw <= upper && ok; ++raw) ok = check(raw);
          } else {
            // Wide registers: an odd stride through the range, and its ends.
            const int64_t stride = (int64_t{upper} - lower) / 60000 | 1;
            for (int64_t raw = lower; raw <= upper && ok; raw += stride) {
              ok = check(static_cast<int32_t>(raw));
            }
            for (int32_t raw : {lower, lower + 1, upper - 1, upper}) ok = ok && check(raw);
          }
        }
      }
    }
  }
}

// DeadBand in its two widths: each width's whole range comes back.
TEST(ScalingRoundTrip, DeadBandInBothWidths) {
  for (int32_t width : {5, 6}) {
    for (int32_t raw = 0; raw < (1 << width); ++raw) {
      double v = 0;
      ASSERT_EQ(RawToEngineeringWith(14, 0, 31, raw, DriveInputs{0, width}, &v), 1);
      int32_t back = 0;
      ASSERT_EQ(EngineeringToRawWith(14, 0, 31, v, DriveInputs{0, width}, &back), 1);
      EXPECT_EQ(back, raw) << "width " << width;
    }
  }
}

}  // namespace
}  // namespace velmo
