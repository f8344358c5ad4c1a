/*
 * Converts raw drive register counts to engineering values and back, with the formula chosen by a
 * numeric datatype code. A conversion looks up the model's row, asks its inputs for the logic
 * version or DeadBand width when the datatype needs one, and only then runs the formula. The With
 * and From functions share the same two templates and differ just in where those facts come from.
 * Further functions relate a pair of command levels to a gain and an offset, and feedback types to
 * flag sets. No state is kept between calls, and results go out through pointers beside a status
 * code.
 */
#include "velmo/state/scaling.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "velmo/state/drive_models.h"
#include "velmo/status/status_codes.h"

namespace velmo {

namespace {

using namespace ::velmo::status;

// Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that literal
// would give a wider type. It doubles as the result for a value without a 32-bit raw form.
constexpr int32_t kInt32Min = -2147483647 - 1;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo30 = 1073741824.0;
constexpr double kFloatMax = std::numeric_limits<float>::max();

// The table ends at 1e22 because that is the largest power of ten a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Negative powers as the nearest doubles, the same on every platform (the
// C library's pow differs in the last bit between platforms).
constexpr double kPow10Negative[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                     1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                     1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Exponents from -22 to 22 come from the tables; only those beyond reach std::pow, where the last
// bit may depend on the platform.
double Pow10(int32_t digits) {
  if (digits >= 0 && digits < static_cast<int32_t>(std::size(kPow10))) return kPow10[digits];
  if (digits < 0 && -digits < static_cast<int32_t>(std::size(kPow10Negative))) {
    return kPow10Negative[-digits];
  }
  return std::pow(10.0, digits);
}

// An integral double as a 32-bit integer; -2147483648 outside the range.
int32_t ToInt32(double integral) {
  // The test is negated so that a NaN, which fails both comparisons, also takes this exit instead
  // of reaching the cast, which would be undefined for it.
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) return kInt32Min;
  return static_cast<int32_t>(integral);
}

// The command unit per raw count: kRPM in velocity, amperes in torque.
double CommandUnit(int32_t controlMode, const DriveModelInfo& m) {
  // Any nonzero mode counts as velocity here; callers that must refuse other modes check first.
  // Velocity gives 2400000 / 2^30, about 0.002235 per count; torque on a 9 A model gives 36 /
  // 19336, about 0.00186.
  return controlMode != 0 ? 1e5 * 6 * 4 / kTwo30 : m.peakCurrent * 4 / 19336;
}

bool IsControlMode(int32_t mode) { return mode == 0 || mode == 1; }

// Inputs already known: asking for them always succeeds.
struct GivenInputs {
  // Held by reference, so the DriveInputs must outlive this object. The With functions build it as
  // a temporary inside the call, which keeps that true.
  const DriveInputs& in;
  int32_t LogicVersion(int32_t* version) const {
    *version = in.logicVersion;
    return kSuccess;
  }
  int32_t DeadBandWidth(int32_t* width) const {
    *width = in.deadBandWidth;
    return kSuccess;
  }
};

// The drive facts a formula uses. They are asked for before it runs and only
// by the formulas that use them, so that a conversion touches the drive only
// when it must; a fact that cannot be had fails the conversion with its status.
struct Facts {
  // A formula that reads a fact AskFacts did not fetch would silently run on these defaults, that
  // is, as the earliest logic version and a 5-bit DeadBand.
  int32_t logicVersion = 0;
  int32_t deadBandWidth = 5;
};

// Must list exactly the datatypes whose cases read inputs.logicVersion in ToEngineering and ToRaw.
// A case added there but not here would always take its low-version branch.
bool UsesLogicVersion(int32_t datatype) {
  return datatype == 26 || datatype == 27 || datatype == 28 || datatype == 29 || datatype == 32;
}
constexpr int32_t kDeadBandType = 14;

// Inputs is any type with LogicVersion and DeadBandWidth methods that return a status. At most one
// of them is called per conversion.
template <typename Inputs>
int32_t AskFacts(int32_t datatype, const Inputs& inputs, Facts* facts) {
  if (UsesLogicVersion(datatype)) return inputs.LogicVersion(&facts->logicVersion);
  if (datatype == kDeadBandType) return inputs.DeadBandWidth(&facts->deadBandWidth);
  return kSuccess;
}

// 2^w - 1, the largest DeadBand register value.
double DeadBandTop(int32_t width) {
  // A width outside 1 to 31 is treated as 5 bits. The results are 31 for 5 bits and 63 for 6, and
  // the 64-bit shift keeps width 31 from overflowing.
  if (width < 1 || width > 31) width = 5;
  return static_cast<double>((int64_t{1} << width) - 1);
}

// Raw to engineering. The model is checked first, then the facts, then the control mode where a
// case uses it, so an unknown model is reported even for a datatype that ignores the model. *value
// is written only at the end, so a failure leaves it as it was.
template <typename Inputs>
int32_t ToEngineering(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                      const Inputs& asked, double* value) {
  const DriveModelInfo* m = FindDriveModel(model);
  if (m == nullptr) return kWrongModel;
  Facts inputs;
  if (int32_t st = AskFacts(datatype, asked, &inputs); st != kSuccess) return st;
  const double I = m->peakCurrent;
  const double F = m->busFactor;
  const double r = raw;
  double v = 0;
  switch (datatype) {
    case 11:
      if (!IsControlMode(controlMode)) return kWrongOpMode;
      v = controlMode == 1 ? RoundTo(r * 0.5588, 4) : RoundTo(I * r / 19336, 4);
      break;
    case 12: v = RoundTo(r * 180 / 2047, 1); break;
    case 13: v = RoundTo(I / 604.25 * r, 1); break;
    // The register counts down from its top value: with 5 bits, raw 11 reads as (31 - 11) / 10 =
    // 2.0, while 6 bits would give 5.2 for the same raw. This is why the width must be known.
    case 14: v = RoundTo((DeadBandTop(inputs.deadBandWidth) - r) / 10, 1); break;
    // Raw 0 gives 1 / 32 / 6.4 * 1000, rounded to 4.88; ToRaw turns 4.88 back into 32 - 32.018,
    // which rounds to 0.
    case 15: v = RoundTo(1 / (32 - r) / 6.4 * 1000, 2); break;
    case 16: v = RoundTo(1e8 * (r * 6) / kTwo30, 2); break;
    case 17: v = r; break;
    case 18: v = RoundTo(r * -1.4855 * F, 1); break;
    case 19: v = RoundTo(r * 100 * 0.0078125, 2); break;
    case 20: v = RoundTo(r * 0.00390625, 2); break;
    case 21: v = RoundTo(std::sqrt(r / 178.98) * I, 2); break;
    case 22: v = RoundTo(I * r / 604.25, 3); break;
    case 23: return kSuccess;  // nothing to convert; the caller's value stands
    case 24: v = r; break;
    case 25: v = RoundTo(DecodeMantExp(3, raw, 0) * (F * 79.226 / I), 4); break;
    // The logic version selects both the factor and the exponent layout, so the two must change
    // together, here and in the matching case of ToRaw.
    case 26: {
      const bool late = inputs.logicVersion > 2;
      const double factor = late ? 0.0118 : 0.095;
      const double p = DecodeMantExp(4, raw, late ? 4 : 2) * factor;
      // A zero mantissa and exponent decode to 1, not 0, so p equals the factor exactly. That
      // lowest code is shown as 0, and ToRaw sends 0 back to it.
      v = p == factor ? 0.0 : RoundTo(p, 3);
      break;
    }
    case 27:
      v = inputs.logicVersion > 2 ? RoundTo(DecodeMantExp(4, raw, 4) * (I * 0.000221), 3)
                                    : RoundTo(DecodeMantExp(4, raw, 2) * (I * 0.000442), 3);
      break;
    case 28:
      v = inputs.logicVersion > 2 ? RoundTo(DecodeMantExp(4, raw, 4) * 1.518, 8)
                                    : RoundTo(DecodeMantExp(4, raw, 1) * 24.29, 2);
      break;
    case 29:
      v = inputs.logicVersion > 1 ? RoundTo(DecodeMantExp(4, raw, 4) * 2.316e-05, 8)
                                    : RoundTo(DecodeMantExp(4, raw, 2) * 2.316e-05, 8);
      break;
    case 30: v = RoundTo(DecodeMantExp(4, raw, 2) * 0.00296, 4); break;
    case 31: v = RoundTo(DecodeMantExp(4, raw, 2) * 0.3795, 2); break;
    case 32:
      v = inputs.logicVersion > 2 ? RoundTo(DecodeMantExp(4, raw, 5) * 1.518, 8)
                                    : RoundTo(DecodeMantExp(4, raw, 3) * 24.29, 2);
      break;
    case 33: v = r; break;
    case 34: v = r; break;
    case 42: v = RoundTo(r * 1.4855 * F, 2); break;
    case 43:
      // Codes run downward from 256, with 0 as a special case: raw 196 gives 60 * 0.66225, rounded
      // to 40. Small nonzero codes would exceed 100 and are capped there.
      v = raw == 0 ? 0.0 : RoundTo(std::fmin((256 - r) * 0.6622516556291391, 100), 0);
      break;
    case 44: v = RoundTo(r * 0.6622516556291391, 0); break;
    case 51: v = RoundTo((-50.76 - r) / 0.6768 + 25, 1); break;
    case 52: v = RoundTo(r * 1.01146 * I, 1); break;
    case 53: v = RoundTo(6810 / (128 / r - 1), 1); break;
    case 54: {
      // Values above 127 are read as a negative signed byte, so 200 becomes -56.
      const double t = raw > 127 ? r - 256 : r;
      v = RoundTo((t - 50.76) / 0.6768 + 25, 1);
      break;
    }
    case 99: v = r; break;
    case 241: {
      // Only the lowest three bits count, so raw 13 gives 5. The unsigned copy keeps the shifts
      // well defined for a negative raw.
      const uint32_t u = static_cast<uint32_t>(raw);
      v = 4 * ((u >> 2) & 1u) + 2 * ((u >> 1) & 1u) + (u & 1u);
      break;
    }
    case 242:
    case 243:
    case 245: v = r; break;
    case 244: v = RoundTo(r * 0.087890625, 0); break;
    case 246:
    // The raw integer is signed but the register is unsigned, so 2^32 is added to negatives: raw
    // -1 is shown as 4294967295.
    case 247: v = raw < 0 ? r + kTwo32 : r; break;
    // Truncates to three decimals instead of rounding: raw 100 gives 390.625, then 390, then 0.39.
    // Writing 0.39 gives 99.84, which rounds back to 100.
    case 248: v = std::trunc(r / 0.256) / 1000; break;
    case 603:
    case 604:
      if (!IsControlMode(controlMode)) return kWrongOpMode;
      v = controlMode == 1 ? RoundTo(r * 2.234, 2) : RoundTo(I * r / 4834, 2);
      break;
    case 752: v = r; break;
    default: return kWrongDataType;
  }
  *value = v;
  return kSuccess;
}

// Engineering to raw, with the same order of checks as ToEngineering. Success does not prove the
// value fitted: cases built on EncodeMantExp hand on its out-of-range marker in *raw, and those
// built on RoundToInt hand on -2147483648. The caller has to look for these.
template <typename Inputs>
int32_t ToRaw(int32_t datatype, int32_t controlMode, int32_t model, double v,
              const Inputs& asked, int32_t* raw) {
  const DriveModelInfo* m = FindDriveModel(model);
  if (m == nullptr) return kWrongModel;
  Facts inputs;
  if (int32_t st = AskFacts(datatype, asked, &inputs); st != kSuccess) return st;
  const double I = m->peakCurrent;
  const double F = m->busFactor;
  int32_t x = 0;
  switch (datatype) {
    case 11:
      if (!IsControlMode(controlMode)) return kWrongOpMode;
      x = RoundToInt(controlMode == 1 ? v / 0.5588 : v * 19336 / I);
      break;
    case 12: x = RoundToInt(v * 2047 / 180); break;
    case 13: x = RoundToInt(v * 604.25 / I); break;
    case 14: x = RoundToInt(DeadBandTop(inputs.deadBandWidth) - v * 10); break;
    case 15: x = RoundToInt(32 - 1 / v / 6.4 * 1000); break;
    case 16: x = RoundToInt(kTwo30 * v / 6 / 1e8); break;
    // Drops both the sign and the fraction, so -3.7 becomes 3; the read side does not restore the
    // sign.
    case 17: x = ToInt32(std::trunc(std::fabs(v))); break;
    case 18: x = RoundToInt(v / -1.4855 / F); break;
    case 19: x = RoundToInt(v * 128 / 100); break;
    case 20: x = RoundToInt(v * 256); break;
    case 21: x = RoundToInt(178.98 * (v / I) * (v / I)); break;
    case 24: x = RoundToInt(v); break;
    case 25: x = EncodeMantExp(3, RoundTo(v / (F * 79.226 / I), 4), 0); break;
    case 26: {
      const bool late = inputs.logicVersion > 2;
      const double k = late ? 0.0118 : 0.095;
      // Without this lift, 0 would divide to a value below 1, which EncodeMantExp refuses. Lifted
      // to k it encodes as raw 0, which reads back as 0.
      if (v >= 0 && v < k) v = k;  // the smallest setting the register holds
      // The mode numbers of the two directions differ: with 4 mantissa bits, encode mode 0 pairs
      // with decode mode 4, as both use 16 exponents. For 0.1 the quotient 8.474576 encodes as 49,
      // which decodes to 8.5 and reads back as 0.1.
      x = late ? EncodeMantExp(4, RoundTo(v / k, 6), 0) : EncodeMantExp(4, RoundTo(v / k, 4), 2);
      break;
    }
    case 27:
      x = inputs.logicVersion > 2 ? EncodeMantExp(4, RoundTo(v / (I * 0.000221), 6), 0)
                                    : EncodeMantExp(4, RoundTo(v / (I * 0.000442), 6), 2);
      break;
    case 28:
      x = inputs.logicVersion > 2 ? EncodeMantExp(4, RoundTo(v / 1.518, 6), 0)
                                    : EncodeMantExp(4, RoundTo(v / 24.29, 3), 1);
      break;
    case 29:
      x = inputs.logicVersion > 1 ? EncodeMantExp(4, RoundTo(v / 2.316e-05, 4), 0)
                                    : EncodeMantExp(4, RoundTo(v / 2.316e-05, 4), 2);
      break;
    case 30: x = EncodeMantExp(4, RoundTo(v / 0.00296, 6), 2); break;
    case 31: x = EncodeMantExp(4, RoundTo(v / 0.3795, 3), 2); break;
    case 32:
      // Encode mode 4 pairs with decode mode 5, and mode 3 with mode 3. Decoding in these modes
      // ignores the lowest mantissa bit.
      x = inputs.logicVersion > 2 ? EncodeMantExp(4, RoundTo(v / 1.518, 6), 4)
                                    : EncodeMantExp(4, RoundTo(v / 24.29, 3), 3);
      break;
    case 34: x = RoundToInt(v); break;
    case 43: {
      // The sign flips because the register counts down: 40 becomes -60.4, rounds to -60, and the
      // mask below stores 196.
      double t = v * -1.51;
      if (t == 0) t = 0.0;  // -0 becomes +0
      x = RoundToInt(t);
      // The register holds the low 8 bits. A percentage whose code needs more
      // bits would wrap onto an accepted code (170 % onto 0, -169.5 % onto
      // 256, which the reversed limit pair admits but the byte cannot hold),
      // so it is refused as out of range.
      if (x < -255 || x > 255) return kOutOfRange;
      x &= 0xFF;
      break;
    }
    case 44: x = RoundToInt(v * 1.51); break;
    case 51: x = RoundToInt(-((v - 25) * 0.6768 + 50.76)); break;
    case 52: x = RoundToInt(v / (I * 1.01146)); break;
    case 53: x = RoundToInt(128 / (6810 / v + 1)); break;
    case 242:
    case 243:
    case 245: x = RoundToInt(v); break;
    case 244: x = RoundToInt(v * 2048 / 180); break;
    case 246:
    case 247: {
      // Unsigned 32-bit registers: every value the read side shows, 0 to
      // 2^32 - 1, goes back to its bit pattern, and a negative value is
      // stored as it is (the same bit pattern read back unsigned). Anything
      // outside both ranges is refused rather than written as a wrong number.
      const double t = RoundTo(v, 0);
      // The cast goes through uint32_t because converting a double above 2147483647 straight to
      // int32_t is undefined. 4294967295 is stored as -1.
      if (t >= 0 && t < kTwo32) {
        x = static_cast<int32_t>(static_cast<uint32_t>(t));
      } else if (t < 0 && t >= -2147483648.0) {
        x = static_cast<int32_t>(t);
      } else {
        // A NaN also ends here, since it fails every comparison above.
        return kOutOfRange;
      }
      break;
    }
    case 248:
      // Narrowed to single precision first; a value beyond its range has no
      // raw value (and must not reach the narrowing conversion).
      x = std::fabs(v) <= kFloatMax
              ? RoundToInt(static_cast<double>(static_cast<float>(v) * 256.0f))
              : kInt32Min;
      break;
    case 603:
    case 604:
      if (!IsControlMode(controlMode)) return kWrongOpMode;
      x = RoundToInt(controlMode == 1 ? v / 2.234 : v * 4834 / I);
      break;
    case 752: x = RoundToInt(v); break;
    default: return kUnhandledCase;  // read-only values and codes without a case
  }
  *raw = x;
  return kSuccess;
}

}  // namespace

// Rounds to the nearest multiple of 10^-digits, with ties going toward positive infinity: at 0
// digits, 2.5 gives 3 and -2.5 gives -2. std::round would move negative ties the other way and so
// change raw codes.
double RoundTo(double x, int32_t digits) {
  const double p = Pow10(digits);
  const double y = x * p;
  const double up = std::ceil(y);
  if (up - y > 0.5) return std::floor(y) / p;
  return up / p;
}

// A result outside 32 bits, or a NaN, becomes -2147483648 rather than the nearest limit.
int32_t RoundToInt(double x) { return ToInt32(RoundTo(x, 0)); }

// Unlike ToInt32, this clamps to the nearest 32-bit limit and turns a NaN into 0. The bounds are
// tested before the cast, which would be undefined beyond them.
int32_t TruncToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return kInt32Min;
  return static_cast<int32_t>(x);
}

// Splits raw into a low mantissa of mantBits bits and an exponent above it, and returns (1 +
// mantissa / 2^mantBits) * 2^exponent. With 4 bits and mode 4, raw 53 has exponent 3 and mantissa
// 5, giving 1.3125 * 8 = 10.5. An unsupported mantissa width gives 0.
double DecodeMantExp(int32_t mantBits, int32_t raw, int32_t mode) {
  if (mantBits < 1 || mantBits > 7) return 0.0;
  const int32_t d = 1 << mantBits;
  const int32_t q = raw / d;      // truncating
  const int32_t rem = raw - q * d;  // sign of raw
  // Modes 4 and 5 keep 16 exponents, the lower modes 8; higher bits of raw are ignored.
  int32_t e = mode >= 4 ? q % 16 : q % 8;
  // In modes 1 and 3 the top exponent code stands for 10, so with 4 bits raw 112 means 1024 and
  // not 128.
  if ((mode == 1 || mode == 3) && e == 7) e = 10;
  double m = rem;
  // Clears the lowest mantissa bit, so 5 counts as 4.
  if (mode == 3 || mode == 5) m = 2 * std::floor(rem / 2.0);
  return std::ldexp(m / d + 1, e);
}

// Finds the code whose decoded value is nearest to v. It picks the exponent first, then the
// mantissa, and returns p * exponent + mantissa. With 4 bits and mode 0, 10.5 gives exponent 3 and
// mantissa 5, so 53. Values below 1 or above the largest code return the marker.
int32_t EncodeMantExp(int32_t mantBits, double v, int32_t mode) {
  if (mantBits < 1 || mantBits > 7) return MantExpOutOfRange(4);
  const int32_t marker = MantExpOutOfRange(mantBits);
  if (mode < 0 || mode > 4) return marker;
  const int32_t p = 1 << mantBits;
  const double pd = p;
  // c is the largest mantissa factor, 1.9375 for 4 bits. Mode 4 stops one step lower, at 1.875, so
  // the all-ones mantissa is not produced.
  const double c = 1 + (mode == 4 ? pd - 2 : pd - 1) / pd;
  // b is the highest exponent: with 4 bits 15 in modes 0 and 4, 7 in mode 2, and 10 in modes 1 and
  // 3.
  const int32_t b = (mode == 0 || mode == 4) ? p - 1 : mode == 2 ? p - 9 : 10;
  const double vmax = std::ldexp(c, b);
  if (!(v <= vmax && v >= 1)) return marker;  // also refuses a value that is not a number
  // Half a mantissa step above c. From there on the next exponent is used: with 4 bits and mode 0,
  // 1.97 lies above 1.96875 and becomes exponent 1, mantissa 0, which is 2.
  const double expLimit = c + 1 / (2 * pd);
  // The midpoint between a mantissa and its successor. The search below accepts v up to and
  // including it, so a tie takes the smaller mantissa.
  auto step = [&](int32_t mant, int32_t ex) { return std::ldexp(1 + (mant + 0.5) / pd, ex); };
  auto smallestMant = [&](int32_t ex) {
    for (int32_t mant = 0; mant < p; ++mant) {
      if (v <= step(mant, ex)) return mant;
    }
    return -1;
  };

  int32_t e = -1;
  if (mode == 0 || mode == 2 || mode == 4) {
    for (int32_t k = 0; k < p; ++k) {
      if (v < std::ldexp(expLimit, k)) {
        e = k;
        break;
      }
    }
    if (e < 0) return marker;
    const int32_t mant = smallestMant(e);
    if (mant < 0) return marker;
    return p * e + mant;
  }

  // Modes 1 and 3: exponents 0 to P - 10, then 10.
  const int32_t topSmall = p - 10;
  for (int32_t k = 0; k <= topSmall; ++k) {
    if (v < std::ldexp(expLimit, k)) {
      e = k;
      break;
    }
  }
  // Modes 1 and 3 have a gap between the largest small-exponent value and 1024, and t is its
  // middle. With 4 bits that is (1024 + 124) / 2 = 574.
  const double t = (std::ldexp(1.0, 10) + std::ldexp(c, topSmall)) / 2;
  if (e < 0) e = v < t ? topSmall : 10;
  int32_t mant = smallestMant(e);
  if (mant < 0) {
    // v lies in the lower half of the gap, above every step of the small exponent, so the largest
    // mantissa is the nearest code. With 4 bits, 500 becomes raw 111, which decodes to 124.
    if (v <= t) {
      mant = p - 1;
    } else if (v <= std::ldexp(1.03125, 10)) {
      mant = 0;
    } else {
      mant = smallestMant(10);
      if (mant < 0) return marker;
    }
  }
  // Exponent 10 is stored as code 7, the reverse of the substitution in DecodeMantExp.
  if (e == 10) e = 7;
  if (mode == 3) mant = 2 * (mant / 2);
  return p * e + mant;
}

// For callers that already hold the drive's facts; the lookup itself cannot fail.
int32_t RawToEngineeringWith(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                             const DriveInputs& inputs, double* value) {
  return ToEngineering(datatype, controlMode, model, raw, GivenInputs{inputs}, value);
}

int32_t EngineeringToRawWith(int32_t datatype, int32_t controlMode, int32_t model, double value,
                             const DriveInputs& inputs, int32_t* raw) {
  return ToRaw(datatype, controlMode, model, value, GivenInputs{inputs}, raw);
}

// Takes the facts from a DriveFacts, which is asked only for datatypes that need one; a failed
// request becomes the result and *value stays untouched.
int32_t RawToEngineeringFrom(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                             const DriveFacts& facts, double* value) {
  return ToEngineering(datatype, controlMode, model, raw, facts, value);
}

int32_t EngineeringToRawFrom(int32_t datatype, int32_t controlMode, int32_t model, double value,
                             const DriveFacts& facts, int32_t* raw) {
  return ToRaw(datatype, controlMode, model, value, facts, raw);
}

// ---- command input scaling ----

int32_t CmdGainFromLevels(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t controlMode,
                          int32_t model, double* gain) {
  // Equal levels are a gain of exactly 0, whatever the model.
  if (plus == minus) {
    *gain = 0;
    return kSuccess;
  }
  const DriveModelInfo* m = FindDriveModel(model);
  if (m == nullptr) return kWrongModel;
  // The mode is not checked here, unlike in the reverse functions, so every nonzero mode scales as
  // velocity.
  const double unit = CommandUnit(controlMode, *m);
  // 25.7 is twice the 12.85 used for the offset, the full width of a range symmetric about zero.
  // Source 1 uses a one-sided range of 100 instead.
  const double k = cmdSrc != 1 ? unit / 25.7 : unit / 100;
  // Subtracting as unsigned avoids the undefined overflow of signed integers when the levels lie
  // far apart.
  const int32_t span =
      static_cast<int32_t>(static_cast<uint32_t>(plus) - static_cast<uint32_t>(minus));
  *gain = RoundTo(k * span, 7);
  return kSuccess;
}

// The offset is the position of the levels relative to their distance. Levels 3000 and 1000 give
// 4000 * 12.85 / 2000 = 25.7, or 1000 * 100 / 2000 = 50 for source 1. The unit cancels out, so the
// model is only checked for validity.
int32_t CmdOffsetFromLevels(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t /*controlMode*/,
                            int32_t model, double* offset) {
  // A gain of 0 has no offset: both levels give the same command.
  if (plus == minus) {
    *offset = 0;
    return kSuccess;
  }
  if (FindDriveModel(model) == nullptr) return kWrongModel;
  // Converted to double first, so that neither the sum nor the difference of two large levels can
  // overflow.
  const double p = plus;
  const double n = minus;
  *offset = cmdSrc != 1 ? RoundTo((p + n) * 12.85 / (p - n), 3) : RoundTo(n * 100 / (p - n), 3);
  return kSuccess;
}

namespace {

// The model and control mode checks of the level, gain-limit and offset-range
// operations; on success *unit is the command unit per raw count.
int32_t LevelContext(int32_t controlMode, int32_t model, double* unit) {
  // The model is checked before the mode. Callers return either failure before they write their
  // outputs.
  const DriveModelInfo* m = FindDriveModel(model);
  if (m == nullptr) return kWrongModel;
  if (!IsControlMode(controlMode)) return kWrongOpMode;
  *unit = CommandUnit(controlMode, *m);
  return kSuccess;
}

}  // namespace

// Reverses the gain and offset formulas for the upper end of the input range. With source 1,
// offset 50 and the gain of a 2000-count span, this gives 150 * 2000 / 100 = 3000. A gain of 0
// gives level 0.
int32_t PlusLevelFromGainOffset(double gain, double offset, int32_t cmdSrc, int32_t controlMode,
                                int32_t model, int32_t* plus) {
  double u = 0;
  if (int32_t st = LevelContext(controlMode, model, &u); st != kSuccess) return st;
  *plus = cmdSrc != 1 ? RoundToInt((offset + 12.85) * gain * 0.5 / (u / 25.7) / 12.85)
                      : RoundToInt((offset + 100) * gain / (u / 100) / 100);
  return kSuccess;
}

// The counterpart for the lower end: the same source 1 example gives 50 * 2000 / 100 = 1000. With
// source 1 and offset 0 the minus level is 0 for any finite gain.
int32_t MinusLevelFromGainOffset(double gain, double offset, int32_t cmdSrc, int32_t controlMode,
                                 int32_t model, int32_t* minus) {
  double u = 0;
  if (int32_t st = LevelContext(controlMode, model, &u); st != kSuccess) return st;
  *minus = cmdSrc != 1 ? RoundToInt((offset - 12.85) * gain * 0.5 / (u / 25.7) / 12.85)
                       : RoundToInt(gain * offset / (u / 100) / 100);
  return kSuccess;
}

// Solves both level formulas for the gain at which the level reaches rawLimit in magnitude, and
// takes the smaller. Here a belongs to the minus level and b to the plus level.
int32_t MaxCmdGain(double offset, int32_t rawLimit, int32_t cmdSrc, int32_t controlMode,
                   int32_t model, double* gain) {
  double u = 0;
  if (int32_t st = LevelContext(controlMode, model, &u); st != kSuccess) return st;
  const double r = rawLimit;
  double a = 0;
  double b = 0;
  if (cmdSrc != 1) {
    const double k = u / 25.7 * (r + r) * 12.85;
    a = std::fabs(k / (offset - 12.85));
    b = std::fabs(k / (12.85 + offset));
  } else {
    const double k = u / 100 * r * 100;
    // With offset 0 the minus level sets no limit: the division gives infinity, or a NaN for a
    // zero limit, and fmin then picks b.
    a = std::fabs(k / offset);
    b = std::fabs(k / (100 + offset));
  }
  *gain = RoundTo(std::fmin(a, b), 4);
  return kSuccess;
}

// Gives the offsets that keep both levels within rawLimit at this gain. With source 1, a limit of
// 3000 and the gain of a 2000-count span, q is 150 and the range is -150 to 50. A gain too large
// for any offset shows as upper below lower.
int32_t CmdOffsetRange(double gain, int32_t rawLimit, int32_t cmdSrc, int32_t controlMode,
                       int32_t model, double* upper, double* lower) {
  double u = 0;
  if (int32_t st = LevelContext(controlMode, model, &u); st != kSuccess) return st;
  // Handled apart because q divides by the gain.
  if (gain == 0) {
    // Every offset gives the same two equal levels, which read back as offset 0.
    *upper = 0;
    *lower = 0;
    return kSuccess;
  }
  const double r = rawLimit;
  if (cmdSrc != 1) {
    const double q = std::fabs(u / 25.7 * (r + r) * 12.85 / gain);
    *upper = RoundTo(q - 12.85, 3);
    *lower = RoundTo(12.85 - q, 3);
  } else {
    const double q = std::fabs(u / 100 * r * 100 / gain);
    *upper = RoundTo(q - 100, 3);
    *lower = RoundTo(-q, 3);
  }
  return kSuccess;
}

// ---- auxiliary feedback type ----

namespace {

// Flags of the feedback types 0 to 6: AFBMitEn, AFBHallsDis, AFBDivisorSrc,
// AFBEnDatEnb, AFBSrc.
constexpr AuxFBFlags kAuxFBTypes[] = {
    {1, 1, 0, 0, 0},  // 0 Incremental A Quad B
    {1, 0, 0, 0, 0},  // 1 Incremental A Quad B + Halls
    {1, 1, 0, 0, 1},  // 2 1 Vpp Sin Cos Incremental
    {1, 0, 0, 0, 1},  // 3 1 Vpp Sin Cos Incremental + Halls
    {1, 1, 1, 1, 1},  // 4 EnDat 2.1
    {1, 1, 0, 1, 1},  // 5 EnDat 2.1 Linear
    {0, 1, 0, 0, 0},  // 6 Mitutoyo
};
// A second flag combination the drive reports for EnDat 2.1 Linear.
constexpr AuxFBFlags kAuxFBLinearAlt = {0, 1, 0, 1, 1};

// All five flags have to agree, since several types differ in a single flag.
bool SameFlags(const AuxFBFlags& a, const AuxFBFlags& b) {
  return a.mitEn == b.mitEn && a.hallsDis == b.hallsDis && a.divisorSrc == b.divisorSrc &&
         a.enDatEnb == b.enDatEnb && a.src == b.src;
}

}  // namespace

// The fraction is dropped, so 6.9 selects type 6 and -0.5 type 0. On failure, including a NaN,
// *flags is still written, with the same flags as type 1, so the status has to be checked.
int32_t AuxFBTypeToFlags(double value, AuxFBFlags* flags) {
  if (!(value > -1 && value < 7)) {  // truncated toward zero: 0 to 6
    *flags = AuxFBFlags{1, 0, 0, 0, 0};
    return kWrongOpMode;
  }
  *flags = kAuxFBTypes[static_cast<int32_t>(value)];
  return kSuccess;
}

// An unknown combination is not an error: the status is success and *type is -1, which callers
// must test for.
int32_t AuxFBTypeFromFlags(int32_t mitEn, int32_t hallsDis, int32_t divisorSrc, int32_t enDatEnb,
                           int32_t src, int32_t* type) {
  // Any nonzero input counts as 1, to match the 0 and 1 entries of the table.
  const AuxFBFlags f{mitEn != 0, hallsDis != 0, divisorSrc != 0, enDatEnb != 0, src != 0};
  *type = -1;
  for (int32_t t = 0; t < static_cast<int32_t>(std::size(kAuxFBTypes)); ++t) {
    if (SameFlags(f, kAuxFBTypes[t])) {
      *type = t;
      return kSuccess;
    }
  }
  // Two combinations read as type 5, but AuxFBTypeToFlags writes only the table's one, so reading
  // and writing back can change mitEn from 0 to 1.
  if (SameFlags(f, kAuxFBLinearAlt)) *type = 5;
  return kSuccess;
}

}  // namespace velmo
