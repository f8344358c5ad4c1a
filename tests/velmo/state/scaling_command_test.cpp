// Command gain and offset from the two command levels, their inverses, and
// the auxiliary feedback type.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "velmo/state/scaling.h"

namespace velmo {
namespace {

// Checks the conversion of two command levels to a gain and an offset and back, the limits that a
// level limit puts on both, and the mapping between auxiliary feedback types and flags. Each
// function returns a status and writes its result through a pointer: 1 is success, 9 a refused
// model, 22 a refused control mode or type. Command source 1 uses the PWM scale, 0 and 2 the
// analog one. Expected values are compared exactly, so the rounding of gains and offsets is part
// of what is tested.
TEST(ScalingCommand, GainAndOffsetFromLevels) {
  struct Case {
    const char* what;
    int32_t plus, minus, cmdSrc, mode, model;
    double gain, offset;
  };
  // The gain follows the span between the levels: 5174 and -3000 span 8174 instead of 10348, so
  // 0.8999838 becomes 0.7109071. The PWM offset is the minus level as a percentage of the span,
  // -3000 / 8174 = -36.702, so symmetric levels give -50 there but 0 on the analog scale.
  const Case cases[] = {
      {"analog velocity, default levels", 5174, -5174, 0, 1, 31, 0.8999838, 0.0},
      {"PWM velocity", 5174, -5174, 1, 1, 31, 0.2312958, -50.0},
      {"analog torque RM-480", 5174, -5174, 0, 0, 26, 7.996278, 0.0},
      {"analog torque RM-30", 5174, -5174, 2, 0, 31, 0.7496511, 0.0},
      {"control mode 2 counts as velocity", 5174, -5174, 0, 2, 31, 0.8999838, 0.0},
      {"offset analog", 5174, -3000, 0, 1, 31, 0.7109071, 3.418},
      {"offset PWM", 5174, -3000, 1, 1, 31, 0.1827031, -36.702},
      {"reversed levels", -5174, 5174, 0, 1, 31, -0.8999838, 0.0},
  };
  for (const Case& c : cases) {
    double gain = 0;
    double offset = 0;
    EXPECT_EQ(CmdGainFromLevels(c.plus, c.minus, c.cmdSrc, c.mode, c.model, &gain), 1) << c.what;
    EXPECT_EQ(gain, c.gain) << c.what;
    EXPECT_EQ(CmdOffsetFromLevels(c.plus, c.minus, c.cmdSrc, c.mode, c.model, &offset), 1)
        << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
  }
}

// Equal levels succeed even with model 16, which is refused with 9 as soon as the levels differ.
// The outputs start at 5 so that the zeros must have been written.
TEST(ScalingCommand, EqualLevelsAreGainZeroBeforeTheModelTest) {
  for (int32_t model : {31, 16}) {  // 16 is no model
    for (int32_t cmdSrc : {0, 1}) {
      double gain = 5;
      double offset = 5;
      EXPECT_EQ(CmdGainFromLevels(100, 100, cmdSrc, 1, model, &gain), 1) << model;
      EXPECT_EQ(CmdOffsetFromLevels(100, 100, cmdSrc, 1, model, &offset), 1) << model;
      EXPECT_EQ(gain, 0.0);
      EXPECT_EQ(offset, 0.0);
    }
  }
  double gain = 5;
  double offset = 5;
  EXPECT_EQ(CmdGainFromLevels(100, -100, 0, 1, 16, &gain), 9);
  EXPECT_EQ(CmdOffsetFromLevels(100, -100, 0, 1, 16, &offset), 9);
  // Gain 0 writes two equal levels whatever the offset, and its offsets span 0 to 0.
  int32_t plus = 1;
  int32_t minus = 2;
  for (int32_t cmdSrc : {0, 1}) {
    ASSERT_EQ(PlusLevelFromGainOffset(0, 3.5, cmdSrc, 1, 31, &plus), 1);
    ASSERT_EQ(MinusLevelFromGainOffset(0, 3.5, cmdSrc, 1, 31, &minus), 1);
    EXPECT_EQ(plus, minus);
    double upper = 1;
    double lower = -1;
    ASSERT_EQ(CmdOffsetRange(0, 32767, cmdSrc, 1, 31, &upper, &lower), 1);
    EXPECT_EQ(upper, 0.0);
    EXPECT_EQ(lower, 0.0);
  }
}

// Model 16 together with a bad mode gives 9, so the model is tested first. Unlike
// CmdGainFromLevels, which takes mode 2 as velocity, these operations refuse it.
TEST(ScalingCommand, LevelOperationsCheckModelThenControlMode) {
  int32_t level = 0;
  double a = 0;
  double b = 0;
  for (int32_t mode : {2, -1}) {
    EXPECT_EQ(PlusLevelFromGainOffset(1, 0, 0, mode, 31, &level), 22);
    EXPECT_EQ(MinusLevelFromGainOffset(1, 0, 0, mode, 31, &level), 22);
    EXPECT_EQ(MaxCmdGain(0, 32767, 0, mode, 31, &a), 22);
    EXPECT_EQ(CmdOffsetRange(1, 32767, 0, mode, 31, &a, &b), 22);
    EXPECT_EQ(PlusLevelFromGainOffset(1, 0, 0, mode, 16, &level), 9);
  }
  EXPECT_EQ(MinusLevelFromGainOffset(1, 0, 0, 1, 16, &level), 9);
  EXPECT_EQ(MaxCmdGain(0, 32767, 0, 0, 16, &a), 9);
  EXPECT_EQ(CmdOffsetRange(1, 32767, 0, 0, 16, &a, &b), 9);
}

TEST(ScalingCommand, LevelsFromGainAndOffset) {
  struct Case {
    const char* what;
    double gain, offset;
    int32_t cmdSrc, mode, model;
    int32_t plus, minus;
  };
  // The PWM row goes past 32767, so the levels are not clamped. Gain 2.0 spans about 89479 counts;
  // offset 1.5 puts the minus level at 1.5 % of that, 1342, and the plus level at 101.5 %, 90821.
  const Case cases[] = {
      {"default velocity levels", 0.8999838, 0.0, 0, 1, 31, 5174, -5174},
      {"PWM velocity", 2.0, 1.5, 1, 1, 31, 90821, 1342},
      {"analog torque RM-480", 5.0, -2.0, 0, 0, 26, 2732, -3739},
  };
  for (const Case& c : cases) {
    int32_t plus = 0;
    int32_t minus = 0;
    EXPECT_EQ(PlusLevelFromGainOffset(c.gain, c.offset, c.cmdSrc, c.mode, c.model, &plus), 1);
    EXPECT_EQ(MinusLevelFromGainOffset(c.gain, c.offset, c.cmdSrc, c.mode, c.model, &minus), 1);
    EXPECT_EQ(plus, c.plus) << c.what;
    EXPECT_EQ(minus, c.minus) << c.what;
  }
}

// Levels -> gain and offset -> levels gives the same levels, as long as the
// rounded gain and offset resolve a level count (analog spans up to 20000).
TEST(ScalingCommand, LevelDerivationsInvert) {
  for (int32_t cmdSrc : {0, 1, 2}) {
    for (int32_t mode : {0, 1}) {
      for (int32_t model : {14, 26, 30}) {
        for (int32_t plus = -32767; plus <= 32767; plus += 2011) {
          for (int32_t minus = -32767; minus <= 32767; minus += 1777) {
            // Equal levels give gain 0 and offset 0, which no longer tell what the common level
            // was.
            if (plus == minus) continue;
            // An offset rounded to three decimals is off by up to 0.0005. On the PWM scale, where
            // the span is 100 %, that moves a level by at most a third of a count even at the full
            // span of 65534, so only the analog sources need the cut.
            if (cmdSrc != 1 && std::abs(plus - minus) > 20000) continue;
            SCOPED_TRACE(testing::Message() << "src " << cmdSrc << " mode " << mode << " model "
                                            << model << " levels " << plus << "/" << minus);
            double gain = 0;
            double offset = 0;
            ASSERT_EQ(CmdGainFromLevels(plus, minus, cmdSrc, mode, model, &gain), 1);
            ASSERT_EQ(CmdOffsetFromLevels(plus, minus, cmdSrc, mode, model, &offset), 1);
            // The gain's seven decimals must resolve a level count too.
            if (std::abs(gain) < 4e-7 * std::max(std::abs(plus), std::abs(minus))) continue;
            int32_t p = 0;
            int32_t m = 0;
            ASSERT_EQ(PlusLevelFromGainOffset(gain, offset, cmdSrc, mode, model, &p), 1);
            ASSERT_EQ(MinusLevelFromGainOffset(gain, offset, cmdSrc, mode, model, &m), 1);
            EXPECT_EQ(p, plus);
            EXPECT_EQ(m, minus);
          }
        }
      }
    }
  }
}

TEST(ScalingCommand, MaxGainAndOffsetRange) {
  double gain = 0;
  // With offset 0 the analog levels are symmetric, so the maximum is the default gain scaled up to
  // the limit: 0.8999838 * 32767 / 5174 = 5.6996. Offset 3 pushes one level further out and leaves
  // less room for gain.
  EXPECT_EQ(MaxCmdGain(0, 32767, 0, 1, 31, &gain), 1);
  EXPECT_EQ(gain, 5.6996);
  EXPECT_EQ(MaxCmdGain(3, 32767, 0, 1, 31, &gain), 1);
  EXPECT_EQ(gain, 4.6208);
  EXPECT_EQ(MaxCmdGain(0, 32767, 1, 1, 31, &gain), 1);  // offset 0: only the upper end binds
  EXPECT_EQ(gain, 0.7324);
  // At offset -20 the plus level sits at 80 % of the span, so the span may be larger: 0.7324 / 0.8
  // = 0.9155.
  EXPECT_EQ(MaxCmdGain(-20, 32767, 1, 1, 31, &gain), 1);
  EXPECT_EQ(gain, 0.9155);
  EXPECT_EQ(MaxCmdGain(0, 32767, 0, 0, 26, &gain), 1);
  EXPECT_EQ(gain, 50.6405);

  double upper = 0;
  double lower = 0;
  EXPECT_EQ(CmdOffsetRange(0.9, 32767, 0, 1, 31, &upper, &lower), 1);
  EXPECT_EQ(upper, 68.528);
  EXPECT_EQ(lower, -68.528);
  EXPECT_EQ(CmdOffsetRange(-0.9, 32767, 0, 1, 31, &upper, &lower), 1);
  EXPECT_EQ(upper, 68.528);
  // At gain 0.9 the limit lies at 0.7324 / 0.9 = 81.378 % of the span. The minus level reaches it
  // at offset -81.378 and the plus level, 100 % above the minus level, at -18.622.
  EXPECT_EQ(CmdOffsetRange(0.9, 32767, 1, 1, 31, &upper, &lower), 1);
  EXPECT_EQ(upper, -18.622);
  EXPECT_EQ(lower, -81.378);
}

// At the largest gain the binding level sits at the limit.
TEST(ScalingCommand, MaxGainPutsALevelAtTheLimit) {
  constexpr int32_t kLimit = 32767;
  for (int32_t cmdSrc : {0, 1}) {
    for (double offset : {-10.0, -2.5, 0.0, 1.0, 6.0, 12.0}) {
      double gain = 0;
      ASSERT_EQ(MaxCmdGain(offset, kLimit, cmdSrc, 1, 28, &gain), 1);
      int32_t plus = 0;
      int32_t minus = 0;
      ASSERT_EQ(PlusLevelFromGainOffset(gain, offset, cmdSrc, 1, 28, &plus), 1);
      ASSERT_EQ(MinusLevelFromGainOffset(gain, offset, cmdSrc, 1, 28, &minus), 1);
      // Which level binds depends on the offset, so the larger magnitude of the two is tested.
      const int32_t widest = std::max(std::abs(plus), std::abs(minus));
      // The gain is rounded to four decimals, half up, which can carry the
      // binding level one count past the limit.
      EXPECT_LE(widest, kLimit + 1) << "src " << cmdSrc << " offset " << offset;
      // Rounding the gain down leaves the binding level a little short of the limit, hence the
      // margin of three counts.
      EXPECT_GE(widest, kLimit - 3) << "src " << cmdSrc << " offset " << offset;
    }
  }
}

TEST(ScalingAuxFB, TypesAndFlagsBothWays) {
  struct Case {
    int32_t type;
    AuxFBFlags flags;
  };
  const Case cases[] = {
      {0, {1, 1, 0, 0, 0}}, {1, {1, 0, 0, 0, 0}}, {2, {1, 1, 0, 0, 1}}, {3, {1, 0, 0, 0, 1}},
      {4, {1, 1, 1, 1, 1}}, {5, {1, 1, 0, 1, 1}}, {6, {0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    AuxFBFlags f{};
    // The added 0.9 shows that the fraction is dropped: 5.9 is type 5, where rounding would give
    // 6.
    ASSERT_EQ(AuxFBTypeToFlags(c.type + 0.9, &f), 1) << c.type;
    EXPECT_EQ(f.mitEn, c.flags.mitEn) << c.type;
    EXPECT_EQ(f.hallsDis, c.flags.hallsDis) << c.type;
    EXPECT_EQ(f.divisorSrc, c.flags.divisorSrc) << c.type;
    EXPECT_EQ(f.enDatEnb, c.flags.enDatEnb) << c.type;
    EXPECT_EQ(f.src, c.flags.src) << c.type;
    int32_t type = 99;
    EXPECT_EQ(AuxFBTypeFromFlags(c.flags.mitEn, c.flags.hallsDis, c.flags.divisorSrc,
                                 c.flags.enDatEnb, c.flags.src, &type),
              1);
    EXPECT_EQ(type, c.type);
  }
}

// The way back is not one to one: type 5 is recognised with mitEn 0 as well as 1. A combination
// that fits no type still returns status 1 with type -1, so a caller must look at the type and not
// just at the status.
TEST(ScalingAuxFB, OtherFlagCombinations) {
  int32_t type = 99;
  EXPECT_EQ(AuxFBTypeFromFlags(0, 1, 0, 1, 1, &type), 1);  // the second EnDat 2.1 Linear form
  EXPECT_EQ(type, 5);
  EXPECT_EQ(AuxFBTypeFromFlags(0, 7, 0, -2, 255, &type), 1);  // any non-zero value is set
  EXPECT_EQ(type, 5);
  EXPECT_EQ(AuxFBTypeFromFlags(0, 0, 0, 0, 0, &type), 1);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(AuxFBTypeFromFlags(1, 0, 1, 0, 0, &type), 1);
  EXPECT_EQ(type, -1);
}

TEST(ScalingAuxFB, TypesOutsideZeroToSixAreRefused) {
  // NaN and -1e300 do not fit an integer, and converting them is undefined in C++, so the range
  // has to be tested on the double.
  for (double v : {7.0, -1.0, 100.0, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    // The flags start as the opposite of what is expected. A refusal still writes them, leaving
    // the same set as type 1, so only the status tells the two apart.
    AuxFBFlags f{0, 1, 1, 1, 1};
    EXPECT_EQ(AuxFBTypeToFlags(v, &f), 22) << v;
    EXPECT_EQ(f.mitEn, 1);
    EXPECT_EQ(f.hallsDis + f.divisorSrc + f.enDatEnb + f.src, 0);
  }
  AuxFBFlags f{};
  EXPECT_EQ(AuxFBTypeToFlags(-0.5, &f), 1);  // truncated toward zero: type 0
  EXPECT_EQ(f.hallsDis, 1);
}

}  // namespace
}  // namespace velmo
