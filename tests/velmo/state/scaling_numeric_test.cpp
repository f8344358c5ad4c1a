// Rounding and the drive's mantissa-exponent number format.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "velmo/state/scaling.h"

namespace velmo {
namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

TEST(ScalingRoundTo, HalvesGoUpAndOthersToNearest) {
  struct Case {
    double x;
    int32_t digits;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 3.0},          {-2.5, 0, -2.0},       {-2.6, 0, -3.0},
      {-2.4, 0, -2.0},        {0.154375, 3, 0.154},  {10.416666, 2, 10.42},
      {-11558.716, 2, -11558.72}, {101.75675, 1, 101.8}, {0.125, 2, 0.13},
      {-0.125, 2, -0.12},     {194.304, 8, 194.304}, {7.0, 0, 7.0},
      {-0.4, 0, 0.0},         {1234.5, -2, 1200.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTo(c.x, c.digits), c.expected) << c.x << " to " << c.digits;
  }
}

TEST(ScalingRoundTo, NonFiniteValuesStayNonFinite) {
  EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), 2)));
  EXPECT_EQ(RoundTo(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
}

TEST(ScalingRoundToInt, HalfUpThenOutOfRangeGivesTheSmallestInteger) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {2.5, 3},
      {-2.5, -2},
      {-87.984, -88},
      {-75.5, -75},
      {5173.99, 5174},
      {2147483647.4, 2147483647},
      {2147483647.5, kIntMin},
      {-2147483648.4, kIntMin},
      {-2147483647.6, kIntMin},
      {-2147483647.4, kIntMin + 1},
      {1e300, kIntMin},
      {std::numeric_limits<double>::infinity(), kIntMin},
      {-std::numeric_limits<double>::infinity(), kIntMin},
      {std::nan(""), kIntMin},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

// Unlike RoundToInt, the cut holds at the range's ends: a file's 1e99 is the
// largest version, not the smallest.
TEST(ScalingTruncToInt, CutTowardZeroHeldAtTheEnds) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {3.9, 3},
      {-3.9, -3},
      {-0.5, 0},
      {2147483647.9, 2147483647},
      {1e99, 2147483647},
      {-2147483648.9, kIntMin},
      {-std::numeric_limits<double>::infinity(), kIntMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncToInt(c.x), c.expected) << c.x;
}

TEST(ScalingMantExp, DecodesEveryMode) {
  struct Case {
    int32_t n, raw, mode;
    double expected;
  };
  const Case cases[] = {
      {3, 19, 0, 5.5},         // KIP 19: exponent 2, mantissa 3 of 8
      {3, 63, 0, 240.0},
      {4, 138, 2, 1.625},      // exponent 8 read modulo 8
      {4, 138, 4, 416.0},      // exponent 8 read modulo 16
      {4, 112, 1, 1024.0},     // exponent 7 means 10
      {4, 112, 4, 128.0},
      {4, 127, 1, 1984.0},
      {4, 127, 0, 248.0},
      {4, 255, 4, 63488.0},
      {4, 127, 3, 1920.0},     // lowest mantissa bit cleared: 14 of 16
      {4, 255, 5, 61440.0},
      {4, 17, 5, 2.0},
      {4, 0, 2, 1.0},
      {4, -17, 0, 0.46875},    // e = -1, m = -1: truncating division
      {4, -3, 3, 0.75},        // m = 2 * floor(-3 / 2) = -4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeMantExp(c.n, c.raw, c.mode), c.expected)
        << "n " << c.n << " raw " << c.raw << " mode " << c.mode;
  }
}

TEST(ScalingMantExp, EncodesTheWorkedExamples) {
  EXPECT_EQ(EncodeMantExp(4, 248, 2), 127);
  EXPECT_EQ(EncodeMantExp(4, 249, 2), 1256);
  EXPECT_EQ(EncodeMantExp(4, 573.9, 1), 111);
  EXPECT_EQ(EncodeMantExp(4, 574, 1), 112);
  EXPECT_EQ(EncodeMantExp(4, 248, 4), 128);
  EXPECT_EQ(EncodeMantExp(3, 300, 0), 1064);
  EXPECT_EQ(MantExpOutOfRange(4), 1256);
  EXPECT_EQ(MantExpOutOfRange(3), 1064);
}

TEST(ScalingMantExp, EncoderBoundsPerMode) {
  struct Case {
    int32_t n, mode;
    double vmax;
    int32_t rawAtMax;
  };
  const Case cases[] = {
      {4, 0, 63488, 255}, {4, 1, 1984, 127}, {4, 2, 248, 127},
      {4, 3, 1984, 126},  {4, 4, 61440, 254}, {3, 0, 240, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " mode " << c.mode);
    const int32_t marker = MantExpOutOfRange(c.n);
    EXPECT_EQ(EncodeMantExp(c.n, c.vmax, c.mode), c.rawAtMax);
    EXPECT_EQ(EncodeMantExp(c.n, std::nextafter(c.vmax, 1e9), c.mode), marker);
    EXPECT_EQ(EncodeMantExp(c.n, 1.0, c.mode), 0);
    EXPECT_EQ(EncodeMantExp(c.n, std::nextafter(1.0, 0.0), c.mode), marker);
    EXPECT_EQ(EncodeMantExp(c.n, 0.0, c.mode), marker);
    EXPECT_EQ(EncodeMantExp(c.n, -5.0, c.mode), marker);
    EXPECT_EQ(EncodeMantExp(c.n, std::nan(""), c.mode), marker);
  }
}

TEST(ScalingMantExp, HalfwayValuesGoToTheLowerMantissaStep) {
  struct Case {
    double v;
    int32_t mode;
    int32_t expected;
  };
  const Case cases[] = {
      {1.03125, 0, 0},           // halfway between 1 and 1.0625
      {1.0312500001, 0, 1},
      {1.09375, 2, 1},           // halfway between steps 1 and 2
      {2.0625, 0, 16},           // exponent 1: halfway between 2 and 2.125
      {2.0625000001, 0, 17},
      {3.875, 0, 31},            // 2 * 1.9375 exactly
      // Past the top step of an exponent the next exponent takes over, from
      // halfway to the next power of two on.
      {1.96875, 0, 16},
      {1.9687499999, 0, 15},
      {1.90625, 4, 16},          // mode 4 tops out at mantissa 14
      {1.9062499999, 4, 14},
      // Modes 1 and 3: exponents 0 to 6, then 10.
      {126.0, 1, 111},
      {573.99, 3, 110},          // mantissa 15 cleared to 14
      {1056.0, 1, 112},
      {1056.0000001, 1, 113},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeMantExp(4, c.v, c.mode), c.expected) << c.v << " mode " << c.mode;
  }
}

// Every raw value the encoder can produce decodes to a value that encodes back
// to the same raw value, for each pairing the conversions use.
TEST(ScalingMantExp, EncoderInvertsTheDecoderOverCanonicalRaws) {
  struct Pair {
    int32_t n, encodeMode, decodeMode, rawCount;
    bool evenMantissa;
  };
  const Pair pairs[] = {
      {4, 0, 4, 256, false}, {4, 2, 2, 128, false}, {4, 1, 1, 128, false},
      {4, 3, 3, 128, true},  {4, 4, 5, 256, true},  {3, 0, 0, 64, false},
  };
  for (const Pair& p : pairs) {
    for (int32_t raw = 0; raw < p.rawCount; ++raw) {
      if (p.evenMantissa && raw % 2 != 0) continue;
      const double v = DecodeMantExp(p.n, raw, p.decodeMode);
      EXPECT_EQ(EncodeMantExp(p.n, v, p.encodeMode), raw)
          << "n " << p.n << " modes " << p.encodeMode << "/" << p.decodeMode << " raw " << raw;
    }
  }
}

}  // namespace
}  // namespace velmo
