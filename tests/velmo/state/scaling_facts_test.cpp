// The drive facts a conversion asks for: only the formulas that need the logic
// version or the DeadBand width ask, and the answers they get decide the result.
#include <gtest/gtest.h>

#include <cstdint>

#include "velmo/state/scaling.h"

namespace velmo {
namespace {

// Facts with fixed answers that remember whether they were asked.
class RecordingFacts final : public DriveFacts {
 public:
  RecordingFacts(int32_t logic, int32_t width, int32_t status = 1)
      : logic_(logic), width_(width), status_(status) {}
  int32_t LogicVersion(int32_t* version) const override {
    askedLogic = true;
    if (status_ != 1) return status_;
    *version = logic_;
    return 1;
  }
  int32_t DeadBandWidth(int32_t* width) const override {
    askedWidth = true;
    if (status_ != 1) return status_;
    *width = width_;
    return 1;
  }
  mutable bool askedLogic = false;
  mutable bool askedWidth = false;

 private:
  int32_t logic_;
  int32_t width_;
  int32_t status_;
};

TEST(ScalingFacts, OnlyTheFormulasThatNeedAFactAskForIt) {
  struct Case {
    int32_t datatype;
    bool logic, width;
  };
  const Case cases[] = {
      {12, false, false}, {13, false, false}, {25, false, false}, {30, false, false},
      {14, false, true},  {26, true, false},  {27, true, false},  {28, true, false},
      {29, true, false},  {32, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datatype);
    RecordingFacts toValue(3, 5);
    double value = 0;
    ASSERT_EQ(RawToEngineeringFrom(c.datatype, 1, 31, 20, toValue, &value), 1);
    EXPECT_EQ(toValue.askedLogic, c.logic);
    EXPECT_EQ(toValue.askedWidth, c.width);

    RecordingFacts toRaw(3, 5);
    int32_t raw = 0;
    ASSERT_EQ(EngineeringToRawFrom(c.datatype, 1, 31, value, toRaw, &raw), 1);
    EXPECT_EQ(toRaw.askedLogic, c.logic);
    EXPECT_EQ(toRaw.askedWidth, c.width);
  }
}

TEST(ScalingFacts, TheAnswersDecideTheResult) {
  // DeadBand: the largest register value of the width less the raw value, in tenths.
  struct Case {
    int32_t width;
    double value;
  };
  for (const Case c : {Case{5, 2.2}, Case{6, 5.4}}) {
    double value = 0;
    ASSERT_EQ(RawToEngineeringFrom(14, 1, 31, 9, RecordingFacts(3, c.width), &value), 1);
    EXPECT_EQ(value, c.value) << c.width;
    int32_t raw = 0;
    ASSERT_EQ(EngineeringToRawFrom(14, 1, 31, c.value, RecordingFacts(3, c.width), &raw), 1);
    EXPECT_EQ(raw, 9) << c.width;
  }
  // A formula that changes its encoding with the logic version.
  double early = 0;
  double late = 0;
  ASSERT_EQ(RawToEngineeringFrom(28, 1, 31, 75, RecordingFacts(2, 5), &early), 1);
  ASSERT_EQ(RawToEngineeringFrom(28, 1, 31, 75, RecordingFacts(3, 5), &late), 1);
  EXPECT_NE(early, late);
}

// A fact that cannot be had (a lost reply) fails the conversion with the
// fact's status and leaves the output as it was, in both directions.
TEST(ScalingFacts, AFactThatCannotBeHadFailsTheConversion) {
  for (int32_t datatype : {14, 26, 27, 28, 29, 32}) {
    for (int32_t status : {0, 5}) {
      SCOPED_TRACE(testing::Message() << datatype << " status " << status);
      double value = -7;
      EXPECT_EQ(RawToEngineeringFrom(datatype, 1, 31, 75, RecordingFacts(3, 6, status), &value),
                status);
      EXPECT_EQ(value, -7);
      int32_t raw = -7;
      EXPECT_EQ(EngineeringToRawFrom(datatype, 1, 31, 2.5, RecordingFacts(3, 6, status), &raw),
                status);
      EXPECT_EQ(raw, -7);
    }
  }
  // A formula that needs no fact converts whatever the facts would answer.
  double value = 0;
  EXPECT_EQ(RawToEngineeringFrom(25, 1, 31, 75, RecordingFacts(3, 6, 0), &value), 1);
}

}  // namespace
}  // namespace velmo
