// Model and operating mode of the drive on the link, against the virtual drive.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace velmo::state {
namespace {

constexpr int32_t kPort = 5;
constexpr int kRegOpMode = 1;    // OpMode in bits 7-6
constexpr int kRegSwitches = 25;  // SetupS2-1 in bit 0

// Each test starts from a reset library whose nodes hold model 31, so the virtual drive's model 29
// makes every stored read visible. The link is opened on a reference to the drive this fixture
// owns, so the drive has to exist before the port is opened and outlive the link.
class OnlineModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibrary();
    comm::ResetCommState();
    sim::DriveConfig config;
    config.model = 29;
    drive_ = std::make_unique<sim::Drive>(config);
    sim::UseInProcessDrive(*drive_, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  void TearDown() override {
    // Port 0 closes the link, after which online calls return 3. It goes first, while the drive
    // the link talks to still exists, and the library is reset last so that no node values reach
    // the next test.
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    comm::ResetCommState();
    ResetLibrary();
  }
  void SetOpModeAndSwitch(int opMode, int switchS21) {
    // The low six bits belong to other settings and are kept: 0x67 with OpMode 2 becomes 0x27 |
    // 0x80 = 0xA7.
    drive_->SetReg(kRegOpMode, static_cast<uint8_t>((drive_->Reg(kRegOpMode) & 0x3F) | (opMode << 6)));
    drive_->Pin(kRegSwitches, static_cast<uint8_t>(switchS21));
  }

  std::unique_ptr<sim::Drive> drive_;
};

TEST_F(OnlineModelTest, ModelReadUpdatesNodeZeroAndOnlineModel) {
  // With node 2 current, the test can tell that an online read stores into node 0 and leaves the
  // current node at 31.
  Nodes().currentNode = 2;
  int32_t model = 0;
  ASSERT_EQ(GetModelOnline_Velmo(&model), 1);
  EXPECT_EQ(model, 29);
  EXPECT_EQ(Nodes().onlineModel, 29);
  EXPECT_EQ(Nodes().nodes[0].model, 29);
  EXPECT_EQ(Nodes().nodes[2].model, 31);
}

TEST_F(OnlineModelTest, CheckModelComparesWithTheCurrentNode) {
  // On node 0 the model is taken before the read replaces it: 31 against 29
  // differs once, then the node holds the drive's model.
  EXPECT_EQ(CKModel_Velmo(), 9);
  EXPECT_EQ(Nodes().nodes[0].model, 29);
  EXPECT_EQ(CKModel_Velmo(), 1);

  // On any node but 0 the mismatch does not heal itself: the read refreshes node 0 only, so 28
  // against 29 gives 9 until SetModel_Velmo changes node 3.
  Nodes().currentNode = 3;
  ASSERT_EQ(SetModel_Velmo(28), 1);
  EXPECT_EQ(CKModel_Velmo(), 9);
  EXPECT_EQ(Nodes().nodes[0].model, 29);
  EXPECT_EQ(Nodes().onlineModel, 29);
  EXPECT_EQ(Nodes().nodes[3].model, 28);
  ASSERT_EQ(SetModel_Velmo(29), 1);
  EXPECT_EQ(CKModel_Velmo(), 1);
}

TEST_F(OnlineModelTest, FailedReadChangesNothing) {
  InitComPort(0, 19200);
  int32_t model = 5;
  EXPECT_EQ(GetModelOnline_Velmo(&model), 3);
  EXPECT_EQ(model, 5);
  EXPECT_EQ(Nodes().onlineModel, 31);
  EXPECT_EQ(Nodes().nodes[0].model, 31);
  EXPECT_EQ(CKModel_Velmo(), 3);
  int32_t mode = 0;
  // Starting from 1 makes a wrong store visible, because a successful SetOpModeOnline_Velmo(0)
  // would have left 0 here.
  Nodes().onlineControlMode = 1;
  EXPECT_EQ(GetModeOnline_Velmo(&mode), 3);
  EXPECT_EQ(SetOpModeOnline_Velmo(0), 3);
  EXPECT_EQ(Nodes().onlineControlMode, 1);
}

TEST_F(OnlineModelTest, ModeReadFollowsTheRule) {
  struct Case {
    int opMode;
    int switchS21;
    int32_t mode;
    int32_t guiMode;
  };
  // OpMode 0 and 1 give their own number and ignore the switch. OpMode 2 lets S2-1 choose, on for
  // 0 and off for 1. OpMode 3 ignores the switch again but reads as 1 in the plain call and 2 in
  // the GUI call.
  const std::vector<Case> cases = {
      {0, 1, 0, 0}, {1, 1, 1, 1}, {2, 1, 0, 0}, {2, 0, 1, 1}, {3, 0, 1, 2}, {3, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "OpMode " << c.opMode << " S2-1 " << c.switchS21);
    SetOpModeAndSwitch(c.opMode, c.switchS21);
    int32_t mode = -1;
    ASSERT_EQ(GetModeOnline_GUI_Velmo(&mode), 1);
    EXPECT_EQ(mode, c.guiMode);
    // Both calls store into the same field, so it is checked straight after each one; with OpMode
    // 3 it goes from 2 to 1.
    EXPECT_EQ(Nodes().onlineControlMode, c.guiMode);
    ASSERT_EQ(GetModeOnline_Velmo(&mode), 1);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(Nodes().onlineControlMode, c.mode);
  }
}

TEST_F(OnlineModelTest, SetOpModeWritesTheDriveAndTheOnlineMode) {
  struct Case {
    int32_t opMode;
    int switchS21;
    int32_t status;
    int32_t mode;  // online control mode afterwards
  };
  // The rows run in order on one drive. The two refused rows expect mode 1 because the row before
  // them left it there, and OpMode 3 stores the plain reading 1, not the GUI's 2.
  const std::vector<Case> cases = {
      {2, 1, 1, 0}, {2, 0, 1, 1}, {3, 1, 1, 1}, {0, 0, 1, 0}, {1, 1, 1, 1},
      {4, 0, 23, 1},   // out of the register's range: not written
      {-1, 0, 23, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "OpMode " << c.opMode);
    const int before = drive_->Reg(kRegOpMode);
    drive_->Pin(kRegSwitches, static_cast<uint8_t>(c.switchS21));
    EXPECT_EQ(SetOpModeOnline_Velmo(c.opMode), c.status);
    EXPECT_EQ(Nodes().onlineControlMode, c.mode);
    if (c.status == 1) {
      EXPECT_EQ(drive_->Reg(kRegOpMode) >> 6, c.opMode);
      EXPECT_EQ(drive_->Reg(kRegOpMode) & 0x3F, before & 0x3F);  // CmdSrc, CommMode, EMUFunc kept
    } else {
      EXPECT_EQ(drive_->Reg(kRegOpMode), before);
    }
  }
}

// Which registers each operation touches, in order: settings are read twice,
// the switch (a live input) once, and OpMode is written between its old byte
// and its read-back.
TEST_F(OnlineModelTest, RegisterTrafficOfEachOperation) {
  using Exchange = sim::InProcessLink::Exchange;
  const auto rd = [](uint8_t reg, uint8_t value) { return Exchange{Exchange::Read, reg, value}; };
  const auto wr = [](uint8_t reg, uint8_t value) { return Exchange{Exchange::Write, reg, value}; };
  sim::InProcessLink* link = sim::LastInProcessLink();
  ASSERT_NE(link, nullptr);
  drive_->SetReg(kRegOpMode, 0x67);  // OpMode 1 over CmdSrc 2, CommMode 1, EMUFunc 3
  drive_->Pin(kRegSwitches, 0x01);
  const uint8_t model = static_cast<uint8_t>(drive_->Reg(4));

  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t status;
    std::vector<Exchange> log;
  };
  int32_t out = 0;
  // Row order matters: the model check returns 1 only because the first row has already stored the
  // drive's model in node 0. On a freshly reset library it would return 9.
  const std::vector<Case> cases = {
      {"model", [&] { return GetModelOnline_Velmo(&out); }, 1, {rd(4, model), rd(4, model)}},
      {"check model", [] { return CKModel_Velmo(); }, 1, {rd(4, model), rd(4, model)}},
      {"mode", [&] { return GetModeOnline_Velmo(&out); }, 1,
       {rd(1, 0x67), rd(1, 0x67), rd(25, 0x01)}},
      {"GUI mode", [&] { return GetModeOnline_GUI_Velmo(&out); }, 1,
       {rd(1, 0x67), rd(1, 0x67), rd(25, 0x01)}},
      {"set OpMode 2", [] { return SetOpModeOnline_Velmo(2); }, 1,
       {rd(1, 0x67), wr(1, 0xA7), rd(1, 0xA7), rd(25, 0x01)}},
      {"set OpMode 4", [] { return SetOpModeOnline_Velmo(4); }, 23, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied per row, so an empty list for OpMode 4 proves that the range is checked
    // before any register is touched.
    link->ClearLog();
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(link->Log(), c.log);
  }
  EXPECT_EQ(Nodes().onlineControlMode, 0);  // OpMode 2 with S2-1 on: torque
}

// The link is open here, so 8 comes from the null pointer and cannot be confused with the 3 of a
// closed port.
TEST_F(OnlineModelTest, NullOutputsAreRefused) {
  EXPECT_EQ(GetModelOnline_Velmo(nullptr), 8);
  EXPECT_EQ(GetModeOnline_Velmo(nullptr), 8);
  EXPECT_EQ(GetModeOnline_GUI_Velmo(nullptr), 8);
}

}  // namespace
}  // namespace velmo::state
