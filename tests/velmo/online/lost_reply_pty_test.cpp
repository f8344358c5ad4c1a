// A noisy serial line: the virtual drive drops every Nth reply. Every value
// whose encoding depends on a drive fact read inside the conversion (the logic
// version, the DeadBand width) must either come through right or fail with a
// status; a lost reply never stands for a fact.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"

namespace velmo::online {
namespace {

struct Variable {
  const char* name;
  double a;  // two settings the drive holds, written in turn
  double b;
  // A lost reply fails with 0; the motor memory read behind the DeadBand
  // width fails with 99 when the reply to its address read is lost.
  int32_t otherLostCode;
};

void PrintTo(const Variable& var, std::ostream* out) { *out << var.name; }

bool IsLostReply(const Variable& var, int32_t status) {
  return status == 0 || status == var.otherLostCode;
}

class LostReplyPtyTest : public testing::PtyDriveTest,
                         public ::testing::WithParamInterface<Variable> {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    config.model = 26;
    config.logic = 3;       // the encodings of 3 and up differ from those of 0 to 2
    config.firmware = "3.2B";  // motor byte 511 = 3: a 6-bit DeadBand register
    StartDrive(13, config, 115200);
  }

  void Clean() { drive_->DropEveryNth(0); }
  // Drops every nth reply from here on, the first one at the `first`th
  // request of what follows (1 to n).
  void Noisy(int n, int first) {
    drive_->DropEveryNth(n);
    for (int k = first; k < n; ++k) {
      int32_t value = 0;
      ASSERT_EQ(ReadUnitFPGA_Velmo(kLogicVerRegister, &value), 1);
    }
  }
  static constexpr int32_t kLogicVerRegister = 30;
};

// KVI (26), KVP (27), ARF0 and ARF1 (28), I2TF0 (29), CmdF0 (32) take the
// logic version; DeadBand (14) takes the width from motor memory.
const Variable kVariables[] = {
    {"KVI", 4.909, 0.614, 0},  {"KVP", 2.0, 0.5, 0},    {"ARF0", 194.304, 12.144, 0},
    {"ARF1", 60.72, 24.29, 0}, {"I2TF0", 0.1, 0.02, 0}, {"CmdF0", 100.0, 400.0, 0},
    {"DeadBand", 2.0, 0.5, 99},
};

const int kDropEvery[] = {3, 5, 7, 13};

TEST_P(LostReplyPtyTest, WritesAndReadsSucceedRightOrFail) {
  const Variable& var = GetParam();
  // What the drive holds for each setting, seen on a clean line.
  Clean();
  double heldA = 0;
  double heldB = 0;
  ASSERT_EQ(PutVariableOnline_Velmo(var.name, var.a), 1);
  ASSERT_EQ(GetVariableOnline_Velmo(var.name, &heldA), 1);
  ASSERT_EQ(PutVariableOnline_Velmo(var.name, var.b), 1);
  ASSERT_EQ(GetVariableOnline_Velmo(var.name, &heldB), 1);
  ASSERT_NE(heldA, heldB);

  for (int n : kDropEvery) {
    SCOPED_TRACE("drop every " + std::to_string(n));
    for (int round = 0; round < 4; ++round) {
      const bool toA = round % 2 == 0;
      const double want = toA ? var.a : var.b;
      const double held = toA ? heldA : heldB;
      const double other = toA ? var.b : var.a;
      // Start from the other setting, so a write that reports success but
      // writes a wrong code cannot pass by leaving the right one in place.
      Clean();
      ASSERT_EQ(PutVariableOnline_Velmo(var.name, other), 1);
      // The first lost reply falls on each of the first requests in turn:
      // the conversion's own reads come first.
      Noisy(n, round + 1);
      const int32_t put = PutVariableOnline_Velmo(var.name, want);
      Clean();
      double now = -1;
      ASSERT_EQ(GetVariableOnline_Velmo(var.name, &now), 1);
      if (put == 1) {
        EXPECT_EQ(now, held) << "write reported success, round " << round;
      } else {
        EXPECT_TRUE(IsLostReply(var, put)) << put;
        ASSERT_EQ(PutVariableOnline_Velmo(var.name, want), 1);
      }

      Noisy(n, round + 1);
      double got = -1;
      const int32_t get = GetVariableOnline_Velmo(var.name, &got);
      if (get == 1) {
        EXPECT_EQ(got, held) << "read reported success, round " << round;
      } else {
        EXPECT_TRUE(IsLostReply(var, get)) << get;
        EXPECT_EQ(got, -1);  // untouched
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LogicAndWidth, LostReplyPtyTest, ::testing::ValuesIn(kVariables),
                         [](const ::testing::TestParamInfo<Variable>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmo::online
