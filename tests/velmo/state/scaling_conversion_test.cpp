// Raw <-> engineering conversions with the drive's inputs given.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "velmo/state/drive_models.h"
#include "velmo/state/scaling.h"

namespace velmo {
namespace {

// Feeds literal tables through RawToEngineeringWith and EngineeringToRawWith and compares both the
// status and the number written through the output pointer. Each call gets a datatype code, a
// control mode, a drive model code and a DriveInputs value, so no drive has to be present and no
// state passes between tests. The first two tests pin values in each direction, the middle ones
// pin the edges where a value is refused or has no raw form, and the last ones pin the status
// codes, untouched outputs and the model table behind the scaling. Status 1 means success, but a
// successful reverse conversion can still deliver a marker such as kIntMin or 1256 instead of a
// usable register value.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Rows name the logic version because the mantissa-exponent registers change encoding with it:
// datatype 29 switches between 1 and 2, while 26, 27, 28 and 32 switch between 2 and 3. The width
// matters to the DeadBand rows (datatype 14), which pass it explicitly.
DriveInputs Lv(int32_t logicVersion, int32_t deadBandWidth = 5) {
  return DriveInputs{logicVersion, deadBandWidth};
}

// Rows are filled by position and four neighbouring columns share one type, so a swapped mode and
// model still compiles and shows up only as a wrong result.
struct ToEngCase {
  const char* what;
  // Mode selects the formula for datatypes 11, 603 and 604 only: 0 is torque, scaled by the
  // model's peak current, and 1 is velocity. For example, 1000 counts of datatype 11 on model 30
  // give 1000 * 4.5 / 19336 = 0.2327.
  int32_t datatype, mode, model, raw;
  DriveInputs in;
  double expected;
};

// Raw -> engineering: the documented examples and one value per formula.
TEST(ScalingToEngineering, ValuesPerDatatype) {
  // Several rows pin a choice of encoding. ARF0 raw 112 has exponent 7, which below logic version
  // 3 means 10, so 1024 * 24.29 = 24872.96; from version 3 it stays 7 and 128 * 1.518 = 194.304.
  // KVI raw 0 shows 0.0 although the mantissa-exponent format decodes 0 to 1. DeadBand counts down
  // from the top of its width: 31 - 9 = 22 tenths, or 63 - 9 = 54 tenths. ILmtMinus is a negated
  // byte: 105 stands for -151, the counterpart of ILmtPlus 151, so both show 100.
  const ToEngCase cases[] = {
      {"Command torque", 11, 0, 26, 19336, Lv(0), 96.0},
      {"Command velocity", 11, 1, 26, 1000, Lv(0), 558.8},
      {"CmdIn velocity", 11, 1, 31, -32767, Lv(0), -18310.1996},
      {"CmdIn torque RM-15", 11, 0, 30, 1000, Lv(0), 0.2327},
      {"CommOff", 12, 0, 31, 1000, Lv(0), 87.9},
      {"CommOff low end", 12, 0, 31, -2047, Lv(0), -180.0},
      {"IdCmd", 13, 0, 26, 1000, Lv(0), 158.9},
      {"DeadBand 5 bits", 14, 0, 31, 9, Lv(0, 5), 2.2},
      {"DeadBand 6 bits", 14, 0, 31, 9, Lv(0, 6), 5.4},
      {"PWMFreq", 15, 0, 31, 17, Lv(0), 10.42},
      {"PWMFreq 0", 15, 0, 31, 0, Lv(0), 4.88},
      {"PWMFreq 31", 15, 0, 31, 31, Lv(0), 156.25},
      {"VelFB", 16, 0, 31, 1000, Lv(0), 558.79},
      {"Velocity negative", 16, 0, 31, -32767, Lv(0), -18309.99},
      {"LogicVer", 17, 0, 31, 3, Lv(0), 3.0},
      {"VBusOV RL-30", 18, 0, 14, -274, Lv(0), 101.8},
      {"VBusOV RM-480", 18, 0, 26, -274, Lv(0), 407.0},
      {"VBusUV", 18, 0, 14, 5, Lv(0), -1.9},
      {"KVFF", 19, 0, 31, 200, Lv(0), 156.25},
      {"PosFB", 20, 0, 31, 1000, Lv(0), 3.91},
      {"PosFB top", 20, 0, 31, 16777215, Lv(0), 65536.0},
      {"I2TTrip RM-480", 21, 0, 26, 20, Lv(0), 32.09},
      {"I2TTrip RM-30", 21, 0, 31, 20, Lv(0), 3.01},
      {"IFB", 22, 0, 26, 1000, Lv(0), 158.875},
      {"IdFB negative", 22, 0, 31, -2047, Lv(0), -30.489},
      {"EEData", 24, 0, 31, 65535, Lv(0), 65535.0},
      {"PosFBMTrn", 24, 0, 31, -32768, Lv(0), -32768.0},
      {"KIP", 25, 0, 26, 19, Lv(0), 4.539},
      {"KVI lv2", 26, 0, 31, 138, Lv(2), 0.154},
      {"KVI lv2 raw 0", 26, 0, 31, 0, Lv(2), 0.0},
      {"KVI lv3", 26, 0, 31, 138, Lv(3), 4.909},
      {"KVI lv3 raw 0", 26, 0, 31, 0, Lv(3), 0.0},
      {"KVP lv2", 27, 0, 26, 64, Lv(2), 0.679},
      {"KVP lv3", 27, 0, 26, 64, Lv(3), 0.339},
      {"ARF0 lv2", 28, 0, 31, 112, Lv(2), 24872.96},
      {"ARF0 lv3", 28, 0, 31, 112, Lv(3), 194.304},
      {"ARF1 lv0 counts as below 3", 28, 0, 31, 112, Lv(0), 24872.96},
      {"I2TF0 lv1", 29, 0, 31, 138, Lv(1), 3.763e-05},
      {"I2TF0 lv2", 29, 0, 31, 138, Lv(2), 0.00963456},
      {"ITF0", 30, 0, 31, 4, Lv(0), 0.0037},
      {"KPP", 31, 0, 31, 64, Lv(0), 6.07},
      {"CmdF0 lv2", 32, 0, 31, 110, Lv(2), 2914.8},
      {"CmdF0 lv3", 32, 0, 31, 158, Lv(3), 1457.28},
      {"SerialNum", 33, 0, 31, 7, Lv(0), 7.0},
      {"GearOut", 34, 0, 31, -32768, Lv(0), -32768.0},
      {"VBus RM-480", 42, 0, 26, 300, Lv(0), 445.65},
      {"VBus RL-60", 42, 0, 15, 300, Lv(0), 111.41},
      {"ILmtMinus 105", 43, 0, 31, 105, Lv(0), 100.0},
      {"ILmtMinus 0", 43, 0, 31, 0, Lv(0), 0.0},
      {"ILmtMinus 181", 43, 0, 31, 181, Lv(0), 50.0},
      {"ILmtMinus 1 clips", 43, 0, 31, 1, Lv(0), 100.0},
      {"ILmtPlus 151", 44, 0, 31, 151, Lv(0), 100.0},
      {"ILmtPlus 76", 44, 0, 31, 76, Lv(0), 50.0},
      {"HstSet", 51, 0, 31, -88, Lv(0), 80.0},
      {"IUOffset RM-480", 52, 0, 26, -127, Lv(0), -12331.7},
      {"IVOffset RM-15", 52, 0, 30, 10, Lv(0), 45.5},
      {"MTemp 0", 53, 0, 31, 0, Lv(0), 0.0},
      {"MTemp 32", 53, 0, 31, 32, Lv(0), 2270.0},
      {"MTempLimit 64", 53, 0, 31, 64, Lv(0), 6810.0},
      {"MTemp 127", 53, 0, 31, 127, Lv(0), 864870.0},
      {"HSTemp above 127 is negative", 54, 0, 31, 200, Lv(0), -132.7},
      {"HSTemp", 54, 0, 31, 100, Lv(0), 97.8},
      {"FaultHistory", 99, 0, 31, 200, Lv(0), 200.0},
      {"HallInp", 241, 0, 31, 5, Lv(0), 5.0},
      {"HallInp high bits ignored", 241, 0, 31, 0xFE, Lv(0), 6.0},
      {"GearIn", 242, 0, 31, 5000, Lv(0), 5000.0},
      {"AuxFBDivisor", 243, 0, 31, 16777216, Lv(0), 16777216.0},
      {"AuxFBComAng", 244, 0, 31, 2048, Lv(0), 180.0},
      {"AuxFBComAng negative", 244, 0, 31, -1000, Lv(0), -88.0},
      {"EncOutPPR", 245, 0, 31, 32768, Lv(0), 32768.0},
      {"EnDatPPR all ones", 246, 0, 31, -1, Lv(0), 4294967295.0},
      {"EnDatNumClks", 247, 0, 31, 40, Lv(0), 40.0},
      {"FBDivisor top bit", 247, 0, 31, kIntMin, Lv(0), 2147483648.0},
      {"PosErrorMax", 248, 0, 31, 32768, Lv(0), 128.0},
      {"PosErrorMax 1", 248, 0, 31, 1, Lv(0), 0.003},
      {"PosErrorMax top", 248, 0, 31, 65535, Lv(0), 255.996},
      {"PWMMinus velocity", 603, 1, 31, -5174, Lv(0), -11558.72},
      {"PWMPlus torque", 604, 0, 26, 5174, Lv(0), 102.75},
      {"BQ coefficient", 752, 0, 31, 10989, Lv(0), 10989.0},
  };
  for (const ToEngCase& c : cases) {
    // No row expects -777, so a conversion that reports success without writing its output fails
    // here.
    double v = -777.0;
    EXPECT_EQ(RawToEngineeringWith(c.datatype, c.mode, c.model, c.raw, c.in, &v), 1) << c.what;
    // The comparison is exact, with no tolerance: the conversion must round to its fixed number of
    // decimals and land on the same double as the literal in the table.
    EXPECT_EQ(v, c.expected) << c.what;
  }
}

// Here the value is a double and the result an integer, the mirror of ToEngCase. Expected results
// include markers as well as register values.
struct ToRawCase {
  const char* what;
  int32_t datatype, mode, model;
  double value;
  DriveInputs in;
  int32_t expected;
};

// Engineering -> raw: the documented examples and the edges of the formulas.
TEST(ScalingToRaw, ValuesPerDatatype) {
  // Not every row inverts the table above. PosFB 3.91 * 256 = 1000.96 gives 1001, because two
  // decimals are coarser than one count. Halves round up, so 12.5 gives 13 but -12.5 gives -12. A
  // KVI of 0.0 is raised to the smallest encodable value and gives 0, while -1.0 is not raised and
  // gives the marker 1256 (1064 for KIP). PosErrorMax 128.00195 becomes 128.001953125 in single
  // precision, and times 256 that is 32768.5, hence 32769; in double precision it would have been
  // 32768.
  const ToRawCase cases[] = {
      {"Command torque", 11, 0, 26, 96.0, Lv(0), 19336},
      {"Command velocity", 11, 1, 26, 558.8, Lv(0), 1000},
      {"CommOff", 12, 0, 31, -180.0, Lv(0), -2047},
      {"IdCmd", 13, 0, 26, 158.9, Lv(0), 1000},
      {"DeadBand 5 bits", 14, 0, 31, 2.2, Lv(0, 5), 9},
      {"DeadBand 6 bits", 14, 0, 31, 5.4, Lv(0, 6), 9},
      {"PWMFreq", 15, 0, 31, 10.42, Lv(0), 17},
      {"VelFB", 16, 0, 31, 558.79, Lv(0), 1000},
      {"LogicVer truncates the magnitude", 17, 0, 31, -3.9, Lv(0), 3},
      {"LogicVer huge", 17, 0, 31, 1e12, Lv(0), kIntMin},
      {"VBusOV RL-30", 18, 0, 14, 101.8, Lv(0), -274},
      {"VBusOV RM-480", 18, 0, 26, 407.0, Lv(0), -274},
      {"KVFF", 19, 0, 31, 156.25, Lv(0), 200},
      {"PosFB", 20, 0, 31, 3.91, Lv(0), 1001},
      {"I2TTrip", 21, 0, 26, 32.09, Lv(0), 20},
      {"EEData", 24, 0, 31, 12.5, Lv(0), 13},
      {"EEData negative half", 24, 0, 31, -12.5, Lv(0), -12},
      {"KIP", 25, 0, 26, 4.539, Lv(0), 19},
      {"KIP too large", 25, 0, 26, 1000.0, Lv(0), 1064},
      {"KVI lv2: exponent 8 reads as 0, so 138 comes back as 10", 26, 0, 31, 0.154, Lv(2), 10},
      {"KVI lv2 zero raised to the factor", 26, 0, 31, 0.0, Lv(2), 0},
      {"KVI lv3", 26, 0, 31, 4.909, Lv(3), 138},
      {"KVI negative is not raised", 26, 0, 31, -1.0, Lv(3), 1256},
      {"KVP lv3", 27, 0, 26, 0.339, Lv(3), 64},
      {"ARF0 lv2", 28, 0, 31, 24872.96, Lv(2), 112},
      {"ARF0 lv3", 28, 0, 31, 194.304, Lv(3), 112},
      {"I2TF0 lv2", 29, 0, 31, 0.00963456, Lv(2), 138},
      {"ITF0", 30, 0, 31, 0.0037, Lv(0), 4},
      {"KPP", 31, 0, 31, 6.07, Lv(0), 64},
      {"KPP 1000 Hz", 31, 0, 31, 1000.0, Lv(0), 1256},
      {"CmdF0 lv2", 32, 0, 31, 2914.8, Lv(2), 110},
      {"CmdF0 lv3", 32, 0, 31, 1457.28, Lv(3), 158},
      {"GearOut", 34, 0, 31, -32768.0, Lv(0), -32768},
      {"ILmtMinus 100", 43, 0, 31, 100.0, Lv(0), 105},
      {"ILmtMinus 50", 43, 0, 31, 50.0, Lv(0), 181},
      {"ILmtMinus 0", 43, 0, 31, 0.0, Lv(0), 0},
      {"ILmtMinus -0", 43, 0, 31, -0.0, Lv(0), 0},
      {"ILmtMinus 150 wraps into the refused codes", 43, 0, 31, 150.0, Lv(0), 30},
      {"ILmtMinus widest negative code", 43, 0, 31, 168.9, Lv(0), 1},
      {"ILmtMinus widest positive code", 43, 0, 31, -169.2, Lv(0), 255},
      {"ILmtPlus", 44, 0, 31, 100.0, Lv(0), 151},
      {"HstSet", 51, 0, 31, 80.0, Lv(0), -88},
      {"IUOffset", 52, 0, 26, -12331.7, Lv(0), -127},
      {"MTemp 0", 53, 0, 31, 0.0, Lv(0), 0},
      {"MTemp 2270", 53, 0, 31, 2270.0, Lv(0), 32},
      {"GearIn", 242, 0, 31, 5000.0, Lv(0), 5000},
      {"AuxFBComAng", 244, 0, 31, 180.0, Lv(0), 2048},
      {"EnDatPPR all ones", 246, 0, 31, 4294967295.0, Lv(0), -1},
      {"FBDivisor 2^31", 247, 0, 31, 2147483648.0, Lv(0), kIntMin},
      {"PosErrorMax", 248, 0, 31, 128.0, Lv(0), 32768},
      {"PosErrorMax small", 248, 0, 31, 0.003, Lv(0), 1},
      {"PosErrorMax narrowed to single precision first", 248, 0, 31, 128.00195, Lv(0), 32769},
      {"PWMMinus velocity", 603, 1, 31, -11558.72, Lv(0), -5174},
      {"PWMPlus torque", 604, 0, 26, 102.75, Lv(0), 5174},
      {"BQ", 752, 0, 31, 852.0, Lv(0), 852},
      {"huge value", 24, 0, 31, 3e9, Lv(0), kIntMin},
      {"PWMFreq 32 kHz divides by zero", 15, 0, 31, 0.0, Lv(0), kIntMin},
  };
  for (const ToRawCase& c : cases) {
    // The starting value differs from every expected result, including kIntMin and the 1256 and
    // 1064 markers, so a missing write cannot pass.
    int32_t raw = -777;
    EXPECT_EQ(EngineeringToRawWith(c.datatype, c.mode, c.model, c.value, c.in, &raw), 1) << c.what;
    // A status of 1 does not prove that the value fits the register. Rows expecting kIntMin, 1256
    // or 1064 succeed here and rely on a later limit test to reject the marker.
    EXPECT_EQ(raw, c.expected) << c.what;
  }
}

// At the ends of some mantissa-exponent ranges the value shown rounds past
// what the encoder accepts, so writing it back gives the out-of-range marker
// (and the register's limit test then refuses it).
TEST(ScalingToRaw, ShownEndValuesThatRoundPastTheEncoder) {
  struct Case {
    const char* what;
    int32_t datatype, model, raw;
    DriveInputs in;
    double shown;
  };
  // KPP raw 127 decodes to 248, and 248 * 0.3795 = 94.116 is shown as 94.12; divided back, that is
  // about 248.01, just above the encoder's maximum of 248. KVP fails at the other end: 96 *
  // 0.000442 = 0.042432 is shown as 0.042, which divides back to about 0.99, below the minimum of
  // 1.
  const Case cases[] = {
      {"KPP largest", 31, 31, 127, Lv(0), 94.12},
      {"ITF0 largest", 30, 31, 127, Lv(0), 0.7341},
      {"KVP smallest RM-480", 27, 26, 0, Lv(2), 0.042},
  };
  for (const Case& c : cases) {
    double v = 0;
    // The value produced here is the input of the reverse call below, so a failure has to stop the
    // test.
    ASSERT_EQ(RawToEngineeringWith(c.datatype, 0, c.model, c.raw, c.in, &v), 1) << c.what;
    EXPECT_EQ(v, c.shown) << c.what;
    int32_t raw = 0;
    ASSERT_EQ(EngineeringToRawWith(c.datatype, 0, c.model, v, c.in, &raw), 1) << c.what;
    EXPECT_EQ(raw, 1256) << c.what;
  }
}

// ILmtMinus keeps the low 8 bits of its code. A code that needs more would
// wrap onto a code the register's limits accept (170 % onto 0 %, -169.5 %
// onto 256, which the byte cannot hold), so it is refused.
TEST(ScalingToRaw, CurrentLimitCodesWiderThanAByteAreRefused) {
  // The finite values near the edge sit just outside accepted ones: the table above still takes
  // 168.9 as code 1 and -169.2 as code 255. Infinities and NaN must be refused too, not turned
  // into a marker whose low byte could look like a valid code.
  const double refused[] = {170.0,  169.5,    -169.5, -200.0,      1e12,
                            -1e12, std::nan(""), HUGE_VAL, -HUGE_VAL};
  for (double v : refused) {
    int32_t raw = 5;
    EXPECT_EQ(EngineeringToRawWith(43, 0, 31, v, Lv(3), &raw), 23) << v;
    // Refusal with 23 must leave the caller's number as it was, unlike the marker cases, which
    // write and return 1.
    EXPECT_EQ(raw, 5) << v;
  }
}

// Single precision ends near 3.4e38; a larger value has no raw value rather
// than reaching the narrowing conversion.
TEST(ScalingToRaw, PosErrorMaxBeyondSinglePrecisionHasNoRawValue) {
  // Converting a double beyond float's range to float is undefined behaviour in C++, so the range
  // has to be tested before narrowing. Infinity and NaN end in the same marker.
  for (double v : {1e39, -1e39, 1e300, HUGE_VAL, std::nan("")}) {
    int32_t raw = 5;
    // The status stays 1 here; only the kIntMin written to raw tells the caller that no register
    // value exists.
    EXPECT_EQ(EngineeringToRawWith(248, 0, 31, v, Lv(0), &raw), 1) << v;
    EXPECT_EQ(raw, kIntMin) << v;
  }
}

TEST(ScalingToRaw, UnsignedRegistersRefuseValuesTheyCannotHold) {
  for (int32_t code : {246, 247}) {
    // The accepted span runs from -2147483648 to 4294967295, the union of the signed and unsigned
    // 32-bit ranges. The first two values lie exactly one beyond either end. For these registers
    // kIntMin cannot serve as a marker, since it is the genuine bit pattern of 2147483648, so a
    // misfit needs its own status.
    for (double v : {-2147483649.0, 4294967296.0, 1e20, -1e20, std::nan("")}) {
      int32_t raw = 5;
      EXPECT_EQ(EngineeringToRawWith(code, 0, 31, v, Lv(0), &raw), 23) << code << " " << v;
      EXPECT_EQ(raw, 5);
    }
  }
}

// A negative value is stored as it is: it reads back as the same bit pattern.
TEST(ScalingToRaw, UnsignedRegistersTakeNegativeValuesAsTheyAre) {
  for (int32_t code : {246, 247}) {
    // Two inputs can share one raw value: -1.0 and 4294967295.0 both store -1. Reading back gives
    // the unsigned form, so -5.0 returns as 4294967291.
    for (double v : {-1.0, -5.0, -2147483648.0}) {
      int32_t raw = 5;
      EXPECT_EQ(EngineeringToRawWith(code, 0, 31, v, Lv(0), &raw), 1) << code << " " << v;
      EXPECT_EQ(raw, static_cast<int32_t>(v)) << code;
    }
  }
}

// Failures in the order they are checked: model, datatype, control mode.
TEST(ScalingConversion, ChecksModelThenDatatypeThenControlMode) {
  struct Case {
    const char* what;
    int32_t datatype, mode, model;
    // The two directions have separate columns because they disagree on purpose: an unknown code
    // gives 21 when reading but 99 when writing, and a read-only register converts to a value with
    // 1 yet gives 99 in reverse.
    int32_t toEng, toRaw;
  };
  // Rows with two faults fix the order of the checks. Model 16 with mode 2 gives 9, so the model
  // comes before the mode; datatype 605 with mode 2 gives 21 or 99 rather than 22, so the datatype
  // comes before the mode as well. Datatype 12 with mode 2 succeeds, since mode is checked only
  // where the formula depends on it.
  const Case cases[] = {
      {"model 16 plain copy", 24, 0, 16, 9, 9},
      {"model 16 unknown code", 0, 0, 16, 9, 9},
      {"model 16 bad mode", 11, 2, 16, 9, 9},
      {"model 0", 17, 0, 0, 9, 9},
      {"caller-handled 0", 0, 0, 31, 21, 99},
      {"caller-handled 1", 1, 0, 31, 21, 99},
      {"caller-handled 2", 2, 0, 31, 21, 99},
      {"AuxFBType", 3, 0, 31, 21, 99},
      {"CmdGain", 601, 0, 31, 21, 99},
      {"CmdOffset", 602, 0, 31, 21, 99},
      {"ExtFaults", 701, 0, 31, 21, 99},
      {"HSOT", 751, 0, 31, 21, 99},
      {"unknown 9", 9, 0, 31, 21, 99},
      {"unknown 600", 600, 0, 31, 21, 99},
      {"unknown with bad mode", 605, 2, 31, 21, 99},
      {"IFB read only", 22, 0, 31, 1, 99},
      {"no variable", 23, 0, 31, 1, 99},
      {"SerialNum read only", 33, 0, 31, 1, 99},
      {"VBus read only", 42, 0, 31, 1, 99},
      {"HSTemp read only", 54, 0, 31, 1, 99},
      {"FaultHistory read only", 99, 0, 31, 1, 99},
      {"HallInp read only", 241, 0, 31, 1, 99},
      {"Command mode 2", 11, 2, 31, 22, 22},
      {"Command mode -1", 11, -1, 31, 22, 22},
      {"PWMMinus mode 2", 603, 2, 31, 22, 22},
      {"PWMPlus mode 2", 604, 2, 31, 22, 22},
      {"mode ignored elsewhere", 12, 2, 31, 1, 1},
  };
  for (const Case& c : cases) {
    double v = 0;
    int32_t raw = 0;
    EXPECT_EQ(RawToEngineeringWith(c.datatype, c.mode, c.model, 10, Lv(3), &v), c.toEng) << c.what;
    EXPECT_EQ(EngineeringToRawWith(c.datatype, c.mode, c.model, 10.0, Lv(3), &raw), c.toRaw)
        << c.what;
  }
}

TEST(ScalingConversion, EveryDatatypeRefusesAModelThatIsNoDrive) {
  // The range brackets the valid codes 14, 15 and 26 to 31 with invalid ones on both sides,
  // including a negative code and the gap from 16 to 25.
  for (int32_t model = -1; model <= 40; ++model) {
    // FindDriveModel serves as the reference for what counts as a drive; its own answers are
    // pinned in ModelTableMatchesTheDrives.
    const bool valid = FindDriveModel(model) != nullptr;
    for (int32_t code = 0; code <= 800; ++code) {
      double v = 0;
      int32_t raw = 0;
      const int32_t toEng = RawToEngineeringWith(code, 0, model, 1, Lv(3), &v);
      const int32_t toRaw = EngineeringToRawWith(code, 0, model, 1.0, Lv(3), &raw);
      if (!valid) {
        // ASSERT ends the test at the first mismatch, which keeps one broken check from printing
        // thousands of failures.
        ASSERT_EQ(toEng, 9) << "model " << model << " code " << code;
        ASSERT_EQ(toRaw, 9) << "model " << model << " code " << code;
      } else {
        // Other failures such as 21 or 99 are fine for a valid model, as many of these codes are
        // unknown or read-only. Only 9 is ruled out, so that status stays reserved for the model.
        ASSERT_NE(toEng, 9);
        ASSERT_NE(toRaw, 9);
      }
    }
  }
}

TEST(ScalingConversion, FailuresAndCode23LeaveTheOutputAlone) {
  double v = 42.5;
  // Datatype 23 has no variable: it reports success but writes nothing, so a caller must
  // initialise the output before the call.
  EXPECT_EQ(RawToEngineeringWith(23, 0, 31, 99, Lv(0), &v), 1);
  EXPECT_EQ(v, 42.5);
  EXPECT_EQ(RawToEngineeringWith(0, 0, 31, 99, Lv(0), &v), 21);
  EXPECT_EQ(RawToEngineeringWith(11, 2, 31, 99, Lv(0), &v), 22);
  // One check after both failing calls covers them together, since either one writing would change
  // 42.5.
  EXPECT_EQ(v, 42.5);
  int32_t raw = 77;
  EXPECT_EQ(EngineeringToRawWith(22, 0, 31, 1.0, Lv(0), &raw), 99);
  EXPECT_EQ(EngineeringToRawWith(11, 0, 16, 1.0, Lv(0), &raw), 9);
  EXPECT_EQ(raw, 77);
}

TEST(ScalingConversion, ModelTableMatchesTheDrives) {
  struct Case {
    int32_t code;
    double peak, bus;
  };
  // These factors scale the conversions above. Bus factor 0.25 makes the same VBusOV raw value of
  // -274 read 101.8 on model 14 but 407.0 on model 26.
  const Case cases[] = {{14, 9, 0.25},  {15, 18, 0.25}, {26, 96, 1}, {27, 48, 1},
                        {28, 18, 1},    {29, 30, 1},    {30, 4.5, 1}, {31, 9, 1}};
  for (const Case& c : cases) {
    const DriveModelInfo* m = FindDriveModel(c.code);
    // A missing model must stop the test here, because the next lines dereference the pointer.
    ASSERT_NE(m, nullptr) << c.code;
    EXPECT_EQ(m->peakCurrent, c.peak);
    EXPECT_EQ(m->busFactor, c.bus);
  }
  // 13, 16, 25 and 32 are the direct neighbours of the valid groups, and -14 shows that the sign
  // is not dropped in the lookup.
  for (int32_t code : {0, 13, 16, 25, 32, -14}) EXPECT_EQ(FindDriveModel(code), nullptr) << code;
}

}  // namespace
}  // namespace velmo
