// Fault history, sampling of a scripted live value, and raw service access,
// against the virtual drive in-process (with its exchange log) and over a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/messages.h"
#include "sim/live_script.h"
#include "tests/velmo/image_drive_fixture.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"

namespace velmo::testing {
namespace {

// Preset for the numeric outputs. No expected mean or spread in these tests equals it, so finding
// it after a call shows that the call did not write there. The value is exact in a double, which
// allows plain equality checks.
constexpr double kUntouched = -777.0;

// PosFBMTrn: a signed 16-bit count of turns in registers 87 (high) and 86,
// read once per sample and shown unchanged, with the unit " Turns".
sim::LiveScript TurnsSequence(std::vector<int64_t> values) {
  sim::LiveScript s;
  s.kind = sim::LiveScript::Kind::Sequence;
  s.address = 87;
  s.bytes = 2;
  // The readings start over when the list runs out: -32768 and 32767 over four samples give the
  // mean -0.5, where holding the last reading would give 16383.25.
  s.values = std::move(values);
  return s;
}

// Each output starts from a value that no successful call produces, so a test can tell "written"
// from "left alone" for the numbers and the unit separately.
struct Outputs {
  double mean = kUntouched;
  double spread = kUntouched;
  char unit[16] = "untouched";
};

class SamplingTest : public ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    ConnectLogic(3);
  }
};

TEST_F(SamplingTest, MeanAndSpreadOfScriptedReadings) {
  struct Case {
    std::vector<int64_t> readings;
    int32_t count;
    // The spread divides by the number of samples, not by one less: 300, 302, 304 deviate by -2,
    // 0, 2, so the variance is 8 / 3 and the root 1.632993. The full form keeps six decimals and
    // the short form three. In the last case 2 / 9 is first cut to 0.222222, whose root rounds to
    // 0.471404; the unrounded variance would give 0.471405.
    double mean, spread, shortMean, shortSpread;
  } cases[] = {
      {{300, 302, 304}, 3, 302.0, 1.632993, 302.0, 1.633},
      {{-40, -40}, 5, -40.0, 0.0, -40.0, 0.0},       // constant: no spread
      {{32767}, 9, 32767.0, 0.0, 32767.0, 0.0},       // constant at the top of the range
      {{-32768, 32767}, 4, -0.5, 32767.5, -0.5, 32767.5},
      {{1, 2}, 1, 1.0, 0.0, 1.0, 0.0},                // a single sample
      {{10, 11, 11}, 3, 10.666667, 0.471404, 10.667, 0.471},  // variance rounded first: 0.222222
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first reading " << c.readings[0] << ", " << c.count
                                      << " samples");
    drive().Script(TurnsSequence(c.readings));
    Outputs full;
    ASSERT_EQ(1, GetParmMeanRMS_Velmo("PosFBMTrn", c.count, &full.mean, &full.spread, full.unit));
    EXPECT_DOUBLE_EQ(c.mean, full.mean);
    EXPECT_DOUBLE_EQ(c.spread, full.spread);
    // A negative zero compares equal to 0.0 in the check above, so a constant reading needs this
    // separate look at the sign.
    EXPECT_FALSE(std::signbit(full.spread));
    EXPECT_STREQ(" Turns", full.unit);
    // Set again so that the short form also begins at the first reading. Otherwise the case {1, 2}
    // with one sample would deliver 2 to the second call.
    drive().Script(TurnsSequence(c.readings));
    Outputs brief;
    ASSERT_EQ(1, GetParmMeanRMS_VelmoT("PosFBMTrn", c.count, &brief.mean, &brief.spread));
    EXPECT_DOUBLE_EQ(c.shortMean, brief.mean);
    EXPECT_DOUBLE_EQ(c.shortSpread, brief.spread);
  }
}

TEST_F(SamplingTest, ConvertedValueOfARampIsAveraged) {
  // Bus voltage: ten bits left-aligned in registers 55 and 54, raw 200, 202,
  // 204 -> 1.4855 V per count on this model.
  sim::LiveScript ramp;
  ramp.address = 55;
  ramp.bytes = 2;
  // Ten bits left-aligned in sixteen leave the low six empty, hence the shift: 200 becomes 12800,
  // which is 0x32 in register 55 and 0x00 in 54. The step of two counts is 128 in the same form.
  ramp.start = 200 << 6;
  ramp.step = 2 << 6;
  drive().Script(ramp);
  double readings[3] = {};
  // The expected figures come from single reads of the same ramp, so the test does not repeat the
  // conversion to volts. Three calls use up the three steps.
  for (double& r : readings) ASSERT_EQ(1, GetVariableOnline_Velmo("VBus", &r));
  // If the ramp stood still, the comparisons below would hold with a spread of zero and prove
  // nothing.
  ASSERT_LT(readings[0], readings[1]);
  drive().Script(ramp);
  Outputs o;
  ASSERT_EQ(1, GetParmMeanRMS_Velmo("VBus", 3, &o.mean, &o.spread, o.unit));
  EXPECT_NEAR((readings[0] + readings[1] + readings[2]) / 3, o.mean, 1e-6);
  // Three values a distance d apart deviate by -d, 0 and d, which gives a spread of d times the
  // root of 2/3. With two counts of 1.4855 V, d is 2.971 and the spread about 2.426.
  EXPECT_NEAR((readings[2] - readings[0]) / 2 * std::sqrt(2.0 / 3.0), o.spread, 1e-6);
  EXPECT_STREQ(" Volts", o.unit);
}

TEST_F(SamplingTest, FailingReadInTheMiddleLeavesTheOutputsUnwritten) {
  drive().Script(TurnsSequence({300, 302, 304}));
  // The second sample's first register read goes unanswered.
  int topReads = 0;
  // The observer switches the loss on from inside the running call, because the test has no other
  // point between two samples at which to step in. Register 87 is read once per sample, so
  // counting its reads counts samples.
  link().SetObserver([&](const sim::InProcessLink::Exchange& e) {
    if (e.kind == sim::InProcessLink::Exchange::Read && e.reg == 87 && ++topReads == 1) {
      drive().DropEveryNth(1);
    }
  });
  // One set of outputs serves both calls: the first must leave the presets in place, or the checks
  // after the second would fail too.
  Outputs o;
  EXPECT_EQ(0, GetParmMeanRMS_Velmo("PosFBMTrn", 3, &o.mean, &o.spread, o.unit));
  EXPECT_EQ(kUntouched, o.mean);
  EXPECT_EQ(kUntouched, o.spread);
  EXPECT_STREQ("untouched", o.unit);
  link().SetObserver(nullptr);
  drive().DropEveryNth(0);
  drive().Script(TurnsSequence({300, 302, 304}));
  // The lambda holds this counter by reference, so it has to return to zero before the second run,
  // which lets one more sample through before the loss begins.
  topReads = 0;
  link().SetObserver([&](const sim::InProcessLink::Exchange& e) {
    if (e.kind == sim::InProcessLink::Exchange::Read && e.reg == 87 && ++topReads == 2) {
      drive().DropEveryNth(1);
    }
  });
  EXPECT_EQ(0, GetParmMeanRMS_VelmoT("PosFBMTrn", 3, &o.mean, &o.spread));
  EXPECT_EQ(kUntouched, o.mean);
  EXPECT_EQ(kUntouched, o.spread);
  // The observer refers to a local counter, while the link outlives the test body, so it must be
  // gone before the function returns.
  link().SetObserver(nullptr);
}

TEST_F(SamplingTest, CountBelowOneIsRefusedBeforeAnyRead) {
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit in an int
  // before the minus sign is applied.
  for (int32_t count : {0, -1, -2147483647 - 1}) {
    link().ClearLog();
    Outputs o;
    EXPECT_EQ(23, GetParmMeanRMS_Velmo("PosFBMTrn", count, &o.mean, &o.spread, o.unit)) << count;
    EXPECT_EQ(23, GetParmMeanRMS_VelmoT("PosFBMTrn", count, &o.mean, &o.spread)) << count;
    EXPECT_EQ(kUntouched, o.mean);
    EXPECT_EQ(kUntouched, o.spread);
    EXPECT_STREQ("untouched", o.unit);
    EXPECT_TRUE(link().Log().empty());
  }
}

TEST_F(SamplingTest, UnknownNameAndUnknownUnit) {
  Outputs o;
  EXPECT_EQ(8, GetParmMeanRMS_Velmo("NoSuchVariable", 3, &o.mean, &o.spread, o.unit));
  EXPECT_EQ(kUntouched, o.mean);
  EXPECT_STREQ("untouched", o.unit);
  // CmdSrc (register 1) reads differently twice: the unit cannot be told,
  // the numbers stand.
  drive().Script(TurnsSequence({300, 302, 304}));
  drive().Alternate(1, 0x00, 0x10);
  // Status 99 is a partial result: mean and spread are written and the unit is emptied. The
  // unknown name above, with status 8, leaves even the unit text alone.
  EXPECT_EQ(99, GetParmMeanRMS_Velmo("PosFBMTrn", 3, &o.mean, &o.spread, o.unit));
  EXPECT_DOUBLE_EQ(302.0, o.mean);
  EXPECT_DOUBLE_EQ(1.632993, o.spread);
  EXPECT_STREQ("", o.unit);
}

TEST_F(SamplingTest, OnePendingWindowMessageIsDispatchedAfterEachSample) {
  std::vector<uint32_t> delivered;
  std::vector<size_t> readsWhenDelivered;
  const platform::WindowHandle window = platform::RegisterWindow([&](uint32_t m, uintptr_t, intptr_t) {
    delivered.push_back(m);
    // The size of the exchange log at delivery tells how far the sampling had come when the
    // message was handled.
    readsWhenDelivered.push_back(link().Log().size());
  });
  // Five messages against three samples: emptying the whole queue at once would deliver all five,
  // and one per sample delivers three.
  for (uint32_t m = 0x400; m < 0x405; ++m) ASSERT_TRUE(platform::PostWindowMessage(window, m, 0, 0));
  drive().Script(TurnsSequence({5}));
  Outputs o;
  EXPECT_EQ(1, GetParmMeanRMS_VelmoT("PosFBMTrn", 3, &o.mean, &o.spread));
  EXPECT_EQ((std::vector<uint32_t>{0x400, 0x401, 0x402}), delivered);
  // Each after its sample's two register reads.
  EXPECT_EQ((std::vector<size_t>{2, 4, 6}), readsWhenDelivered);
  // Two are still waiting for the caller.
  EXPECT_TRUE(platform::PumpOneMessage());
  EXPECT_TRUE(platform::PumpOneMessage());
  EXPECT_FALSE(platform::PumpOneMessage());
  // The window's handler refers to local vectors and must not stay registered after they are gone.
  platform::UnregisterWindow(window);
}

// --- fault history ----------------------------------------------------------------

class FaultHistoryTest : public ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    ConnectLogic(3);
  }
  // Looks through the log since it was last cleared. Only write exchanges count; a read of the
  // same register does not.
  bool Wrote(uint8_t reg) {
    for (const auto& e : link().Log()) {
      if (e.kind == sim::InProcessLink::Exchange::Write && e.reg == reg) return true;
    }
    return false;
  }
};

TEST_F(FaultHistoryTest, BytesOfTheDrivesEntries) {
  drive().SetFaultEntry(2, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  drive().SetFaultEntry(63, {1, 2, 3, 4, 5, 6, 7, 0xFE});
  struct Case {
    int32_t entry, index;
    uint8_t fault;
    // The selected address is entry * 8 + index: 2 * 8 + 3 = 19, and 63 * 8 + 7 = 511, the highest
    // that nine bits hold. Entry 0 with index 19 therefore reaches the same byte as entry 2 with
    // index 3.
    int selected;  // MTRAddress afterwards
  } cases[] = {
      {2, 3, 0x44, 19},
      {2, 0, 0x11, 16},
      {63, 7, 0xFE, 511},
      {0, 19, 0x44, 19},  // the index is not limited to the entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entry << "/" << c.index);
    uint8_t fault = 0xAA;
    EXPECT_EQ(1, GetFaultHistory_Velmo(c.entry, c.index, &fault));
    EXPECT_EQ(c.fault, fault);
    // The address is split over two registers: the low eight bits in 42 and the ninth in bit 0 of
    // 43. For 511 that is 0xFF and 1. The mask keeps the other bits of 43 out of the comparison.
    EXPECT_EQ(c.selected, (drive().Reg(43) & 1) << 8 | drive().Reg(42));
  }
}

TEST_F(FaultHistoryTest, RefusedAddressOrFailedReadGivesZero) {
  // Entry 0 is filled with nines so that an out-of-range address folded back onto it would show as
  // 9 instead of 0.
  drive().SetFaultEntry(0, {9, 9, 9, 9, 9, 9, 9, 9});
  struct Case {
    int32_t entry, index;
  } refused[] = {{64, 0}, {-1, 0}, {0, -1}, {268435456, 0}, {2147483647, 2147483647}};
  // Entry 64 gives address 512, one past the end, whose low nine bits are zero. 268435456 * 8 is
  // 2^31, too large for a signed 32-bit product. A refusal still returns 1, so the zero byte is
  // its only sign.
  for (const Case& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.entry << "/" << c.index);
    link().ClearLog();
    uint8_t fault = 0xAA;
    EXPECT_EQ(1, GetFaultHistory_Velmo(c.entry, c.index, &fault));
    EXPECT_EQ(0, fault);
    EXPECT_FALSE(Wrote(42));
    EXPECT_FALSE(Wrote(43));
  }
  // The address lands, the history byte reads differently twice: 0, and the
  // address stays selected.
  drive().Alternate(62, 0x21, 0x22);
  uint8_t fault = 0xAA;
  EXPECT_EQ(1, GetFaultHistory_Velmo(2, 3, &fault));
  EXPECT_EQ(0, fault);
  EXPECT_EQ(19, (drive().Reg(43) & 1) << 8 | drive().Reg(42));
  drive().ClearFaults();
  drive().DropEveryNth(1);
  fault = 0xAA;
  EXPECT_EQ(1, GetFaultHistory_Velmo(0, 1, &fault));
  EXPECT_EQ(0, fault);
  // A null output is the one case here with a status other than 1, and it is reported although the
  // drive is not answering.
  EXPECT_EQ(8, GetFaultHistory_Velmo(0, 1, nullptr));
}

// --- raw access ---------------------------------------------------------------------

using RawAccessTest = FaultHistoryTest;

TEST_F(RawAccessTest, RegistersAndCellsWithTheLinksRangeCodes) {
  drive().SetReg(72, 0x5A);
  int32_t value = -1;
  link().ClearLog();
  // Only the low seven address bits reach the drive.
  EXPECT_EQ(1, ReadUnitFPGA_Velmo(200, &value));
  EXPECT_EQ(0x5A, value);
  ASSERT_EQ(1u, link().Log().size());
  // 200 is 128 + 72, and dropping the eighth bit leaves 72.
  EXPECT_EQ(72, link().Log()[0].reg);

  EXPECT_EQ(1, WriteUnitFPGA_Velmo(21, 0x21));
  EXPECT_EQ(0x21, drive().Reg(21));
  struct Code {
    int32_t addr, value, status;
  } fpga[] = {{200, 1, 4}, {-1, 1, 4}, {128, 0, 4}, {21, 256, 5}, {21, -1, 5}};
  for (const Code& c : fpga) {
    EXPECT_EQ(c.status, WriteUnitFPGA_Velmo(c.addr, c.value)) << c.addr << " := " << c.value;
  }
  EXPECT_EQ(0x21, drive().Reg(21));

  drive().SetCell(10, 0x5C, 21);
  int32_t tag = -1;
  int32_t data = -1;
  EXPECT_EQ(1, ReadUnitEEPROM_Velmo(10, &tag, &data));
  EXPECT_EQ(21, tag);
  EXPECT_EQ(0x5C, data);
  EXPECT_EQ(1, WriteUnitEEPROM_Velmo(10, 30, 7));
  EXPECT_EQ(7, drive().Cell(10).data);
  EXPECT_EQ(30, drive().Cell(10).tag);
  struct CellCode {
    int32_t cell, tag, data, status;
  } cells[] = {{10, 128, 5, 4}, {256, 1, 5, 4}, {-1, 1, 5, 4}, {10, 1, 256, 5}, {10, -1, 5, 4}};
  for (const CellCode& c : cells) {
    SCOPED_TRACE(::testing::Message() << c.cell << " " << c.tag << " " << c.data);
    EXPECT_EQ(c.status, WriteUnitEEPROM_Velmo(c.cell, c.tag, c.data));
  }
  EXPECT_EQ(7, drive().Cell(10).data);
  tag = data = -1;
  EXPECT_EQ(4, ReadUnitEEPROM_Velmo(256, &tag, &data));
  EXPECT_EQ(-1, tag);
  EXPECT_EQ(-1, data);
}

TEST_F(RawAccessTest, OutputsStayUntouchedWhenTheDriveDoesNotAnswer) {
  drive().DropEveryNth(1);
  int32_t value = -1;
  int32_t tag = -1;
  // Only failure is required here; the exact code of an unanswered request is left open.
  EXPECT_NE(1, ReadUnitFPGA_Velmo(30, &value));
  EXPECT_EQ(-1, value);
  EXPECT_NE(1, ReadUnitEEPROM_Velmo(10, &tag, &value));
  EXPECT_EQ(-1, tag);
  EXPECT_EQ(-1, value);
}

TEST_F(RawAccessTest, ResetDriveSendsNothing) {
  link().ClearLog();
  const uint64_t before = drive().RequestCount();
  EXPECT_EQ(1, Reset_Drive());
  EXPECT_TRUE(link().Log().empty());
  // Counted on the drive's side as well, so the result does not rest on the link's log alone.
  EXPECT_EQ(before, drive().RequestCount());
}

// --- over a pseudo-terminal ---------------------------------------------------------

class DiagnosticsPtyTest : public PtyDriveTest {
 protected:
  void SetUp() override { StartDrive(6, sim::DriveConfig{}, 115200); }
};

TEST_F(DiagnosticsPtyTest, SamplingAndFaultHistoryOverASerialPort) {
  drive_->Script(TurnsSequence({300, 302, 304}));
  Outputs o;
  ASSERT_EQ(1, GetParmMeanRMS_Velmo("PosFBMTrn", 3, &o.mean, &o.spread, o.unit));
  EXPECT_DOUBLE_EQ(302.0, o.mean);
  EXPECT_DOUBLE_EQ(1.632993, o.spread);
  EXPECT_STREQ(" Turns", o.unit);

  drive_->SetFaultEntry(5, {0, 0, 0, 0, 0, 0, 0x13, 0});
  uint8_t fault = 0;
  // Byte 6 is the only one of the entry that is not zero, and a failed read would also give 0, so
  // 0x13 can come only from the right address, 5 * 8 + 6 = 46.
  EXPECT_EQ(1, GetFaultHistory_Velmo(5, 6, &fault));
  EXPECT_EQ(0x13, fault);
  int32_t value = -1;
  // The eighth address bit is dropped over the serial port too: 158 reaches register 30.
  EXPECT_EQ(1, ReadUnitFPGA_Velmo(30 + 128, &value));
  EXPECT_EQ(3, value & 0x0F);  // LogicVer
}

}  // namespace
}  // namespace velmo::testing
