// Node records, the control-mode rule and the node state exports.
#include <gtest/gtest.h>

#include <vector>

#include "velmo.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace velmo::state {
namespace {

// Checks the per-node records and the exports that read and write them. Nodes() returns the shared
// state that the tests and the exports both work on: a test picks a record through currentNode or
// changes one directly, then looks at what an export reports or stores. ControlModeFromOpMode is
// tested apart from the records, with its inputs passed as arguments. The calls answer 1 when they
// succeed; 8, 22 and 23 are refusals.
class NodeStateTest : public ::testing::Test {
 protected:
  // The records outlive a test, so they are reset on both sides: before, for the values after
  // load, and after, so that no changed node reaches another fixture.
  void SetUp() override { ResetLibrary(); }
  void TearDown() override { ResetLibrary(); }
};

TEST_F(NodeStateTest, InitialValuesAfterLoad) {
  int32_t value = -1;
  ASSERT_EQ(GetModel_Velmo(&value), 1);
  EXPECT_EQ(value, 31);
  ASSERT_EQ(GetDriveType_Velmo(&value), 1);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(GetSetupS21_Velmo(&value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 0);

  const NodeState& s = Nodes();
  EXPECT_EQ(s.currentNode, 0);
  EXPECT_EQ(s.onlineControlMode, 0);
  EXPECT_EQ(s.onlineModel, 31);
  EXPECT_EQ(s.commandSet.node, -1);  // no set under way
  for (int32_t n = 0; n < kNodeCount; ++n) {
    const NodeRecord* r = s.At(n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->model, 31);
    EXPECT_EQ(r->logicVersion, 0);
    EXPECT_EQ(r->controlMode, 0);
  }
  EXPECT_EQ(s.At(7), nullptr);
  EXPECT_EQ(s.At(-1), nullptr);
}

TEST_F(NodeStateTest, ExportsActOnTheCurrentNodeOnly) {
  Nodes().currentNode = 4;
  ASSERT_EQ(SetModel_Velmo(99), 1);  // not validated
  ASSERT_EQ(SetDriveType_Velmo(2), 1);
  // These two fields are set in the record itself; the getters must read them from node 4 because
  // currentNode is 4.
  Nodes().nodes[4].switchS21 = 1;
  Nodes().nodes[4].biquadInFile = 1;
  int32_t value = 0;
  GetModel_Velmo(&value);
  EXPECT_EQ(value, 99);
  GetDriveType_Velmo(&value);
  EXPECT_EQ(value, 2);
  GetSetupS21_Velmo(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 1);

  // Back on node 0 the load values 31 and 1 must still be there, which shows that the writes went
  // to node 4 alone.
  Nodes().currentNode = 0;
  GetModel_Velmo(&value);
  EXPECT_EQ(value, 31);
  GetDriveType_Velmo(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 0);
}

TEST_F(NodeStateTest, DriveTypeOutsideOneAndTwoIsRefused) {
  Nodes().currentNode = 2;
  for (int32_t type : {0, 3, -1}) {
    EXPECT_EQ(SetDriveType_Velmo(type), 23) << type;
  }
  // After three refusals the type is still the 1 from load, so a refused value is not stored.
  int32_t value = 0;
  GetDriveType_Velmo(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(GetDriveType_Velmo(nullptr), 8);
}

TEST_F(NodeStateTest, SetupOfflineNodeGivesLogicVersionThree) {
  ASSERT_EQ(SetupOfflineNode_Velmo(5), 1);
  EXPECT_EQ(Nodes().nodes[5].logicVersion, 3);
  EXPECT_EQ(Nodes().nodes[4].logicVersion, 0);
  EXPECT_EQ(SetupOfflineNode_Velmo(7), 23);
  EXPECT_EQ(SetupOfflineNode_Velmo(-1), 23);
}

TEST_F(NodeStateTest, ControlModeRule) {
  struct Case {
    int32_t opMode;
    int32_t switchS21;
    int32_t offline, online, gui;  // 23: the rule gives that status
  };
  // Modes 0 and 1 ignore the switch. Mode 2 inverts it, so switch 1 gives 0 and switch 0 gives 1,
  // and other switch values are refused. Mode 3 gives 1, except 2 under the GUI rule.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0},    {0, 5, 0, 0, 0},    {1, 1, 1, 1, 1},    {1, 7, 1, 1, 1},
      {2, 1, 0, 0, 0},    {2, 0, 1, 1, 1},    {2, 2, 23, 23, 23}, {2, -1, 23, 23, 23},
      {3, 0, 1, 1, 2},    {3, 9, 1, 1, 2},    {4, 0, 23, 23, 23}, {-1, 0, 23, 23, 23},
  };
  for (const Case& c : cases) {
    const std::pair<ModeRule, int32_t> rules[] = {
        {ModeRule::kOffline, c.offline}, {ModeRule::kOnline, c.online}, {ModeRule::kGui, c.gui}};
    for (const auto& [rule, expected] : rules) {
      SCOPED_TRACE(testing::Message() << "OpMode " << c.opMode << " S2-1 " << c.switchS21
                                      << " rule " << static_cast<int>(rule));
      // 77 is no result of the rule, so finding it afterwards proves that a refusal leaves the
      // output alone.
      int32_t mode = 77;
      const int32_t status = ControlModeFromOpMode(c.opMode, c.switchS21, rule, &mode);
      if (expected == 23) {
        EXPECT_EQ(status, 23);
        EXPECT_EQ(mode, 77);
      } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(mode, expected);
      }
    }
  }
}

TEST_F(NodeStateTest, ModeFromFile) {
  // The switch is stored as the inverse of the mode, which agrees with the rule for OpMode 2: mode
  // 0 goes with switch 1.
  ASSERT_EQ(SetModeFromFile(3, 0), 1);
  EXPECT_EQ(Nodes().nodes[3].controlMode, 0);
  EXPECT_EQ(Nodes().nodes[3].switchS21, 1);
  ASSERT_EQ(SetModeFromFile(3, 1), 1);
  EXPECT_EQ(Nodes().nodes[3].controlMode, 1);
  EXPECT_EQ(Nodes().nodes[3].switchS21, 0);
  EXPECT_EQ(SetModeFromFile(3, 2), 22);
  EXPECT_EQ(SetModeFromFile(3, -1), 22);
  EXPECT_EQ(Nodes().nodes[3].controlMode, 1);  // unchanged by the refusals
  // Mode 0 is valid here, so 23 comes from the node number, while a bad mode on a good node gives
  // 22.
  EXPECT_EQ(SetModeFromFile(9, 0), 23);
}

TEST_F(NodeStateTest, LinkDriveTypeIsNodeZeros) {
  // The current node is deliberately not 0, to show that the link's drive type ignores it.
  Nodes().currentNode = 2;
  SetLinkDriveType(2);
  EXPECT_EQ(Nodes().nodes[0].driveType, 2);
  EXPECT_EQ(Nodes().nodes[2].driveType, 1);
}

}  // namespace
}  // namespace velmo::state
