// The offline image and enumeration commands of the velmo tool, run as a
// user would.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <cstdio>
#include <string>

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The index in the list and the stored value are different things: ARfx is entry 0 but has value
// 3. The display text can also differ from the file text, as in BiQuad and BIQuad or in the spaces
// that become underscores.
TEST(OfflineCommands, EnumListsIndexValueDisplayAndFileText) {
  ToolRun run = RunTool("enum FilterType");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "0     3      ARfx"));
  EXPECT_TRUE(Contains(run.out, "1     2      BiQuad"));
  EXPECT_TRUE(Contains(run.out, "BIQuad"));
  run = RunTool("enum Model");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "RL-60 90Vdc  6/18Arms"));
  EXPECT_TRUE(Contains(run.out, "RL-60_90Vdc_6/18Arms"));
}

// The scale factors in these texts depend on the drive: VBus reads 380 V/V for RM-60 but 95 V/V
// for model 15. The model may be given by name or by number.
TEST(OfflineCommands, EnumFollowsTheNodesModelAndMode) {
  // Node 2 after preparation: OpMode 2 with switch S2-1 off, so velocity.
  ToolRun run = RunTool("--node 2 --model RM-60 enum DM2Map");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "CmdIn 9155 RPM/V"));
  EXPECT_TRUE(Contains(run.out, "VBus 380 V/V"));
  run = RunTool("--node 2 --model 15 enum DM2Map");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "VBus 95 V/V"));
  // Node 0 without a drive: the given model and the image's mode.
  run = RunTool("--model 27 enum DM1Map");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "IdFB 40.68 Arms/V"));
}

// The name must match in case, it must have a list of choices, and exactly one must be given; the
// four rows break these rules in turn.
TEST(OfflineCommands, EnumRefusesNamesWithoutChoices) {
  for (const char* args : {"enum opmode", "enum KVP", "enum", "enum CmdSrc OpMode"}) {
    SCOPED_TRACE(args);
    ToolRun run = RunTool(args);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err.rfind("velmo: ", 0), 0u) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(OfflineCommands, PropOfAPreparedNode) {
  ToolRun run = RunTool("--node 3 prop ILmtPlus ExtFaults AuxFBType");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "ILmtPlus: datatype 44, minimum 0, maximum 100, default 100, unit ' %'"));
  EXPECT_TRUE(Contains(run.out, "ExtFaults: datatype 1, minimum 0, maximum 31, default 0"));
  EXPECT_TRUE(Contains(run.out, "AuxFBType: datatype 3, minimum 0, maximum 6, default 1"));
  run = RunTool("--node 3 --logic 2 prop ILmtPlus");
  ASSERT_EQ(run.status, 0) << run.err;
  // The same variable changes its datatype and range with the logic version: a percentage up to
  // 100 by default, but an index from 0 to 3 with --logic 2.
  EXPECT_TRUE(Contains(run.out, "ILmtPlus: datatype 1, minimum 0, maximum 3, default 3"));
  // The bus limits fall as the raw value rises; raw 0 reads as plain 0.
  run = RunTool("--node 3 prop VBusOV");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "VBusOV: datatype 18, minimum 760.6, maximum 0, default 407"))
      << run.out;
}

// Only failure and the `velmo: ` prefix are checked here, as the rows fail for different reasons.
// `--logic 3` is a valid version but is given without a node.
TEST(OfflineCommands, BadNodeOptionsFail) {
  for (const char* args : {"--node 7 prop KVP", "--node -1 enum CmdSrc", "--node 2 --model RX-9 prop KVP",
                           "--node 2 --drive-type 3 prop KVP", "--node 2 --logic x prop KVP",
                           "--logic 3 prop KVP", "--node 2 prop NoSuchVar"}) {
    SCOPED_TRACE(args);
    ToolRun run = RunTool(args);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err.rfind("velmo: ", 0), 0u) << run.err;
  }
}

// A value is first compared with the variable's choice texts and only then taken as a number. That
// is why EncOut 500 stores 0, the choice whose text is 500.
TEST(OfflineCommands, SetTakesChoicesByTheirTextsAndShowsWhatWasStored) {
  ToolRun run = RunTool(
      "--node 2 set CmdSrc 'PWM Input' FilterType BIQuad EncOut 500 OpMode Position KVP 0.1");
  ASSERT_EQ(run.status, 0) << run.err;
  // KVP is given as 0.1 and shown as 0.099: the output is the value as stored, in the steps the
  // image can hold, and not an echo of the argument.
  EXPECT_EQ(run.out,
            "CmdSrc = 1 (PWM Input)\n"
            "FilterType = 2 (BiQuad)\n"
            "EncOut = 0 (500)\n"
            "OpMode = 3 (Position)\n"
            "KVP = 0.099 Arms/rad/sec\n");
  // Below logic version 3 a current limit is one of four choices.
  run = RunTool("--node 4 --logic 2 set ILmtPlus 67 ILmtMinus 1");
  ASSERT_EQ(run.status, 0) << run.err;
  // 67 is the text of choice 2. 1 is no choice text, so it counts as the raw value 1, which is
  // displayed as 33.
  EXPECT_EQ(run.out, "ILmtPlus = 2 (67)\nILmtMinus = 1 (33)\n");
  // From logic version 3 it is a percentage: 3 is 3 %, not the choice "100".
  run = RunTool("--node 4 set ILmtPlus 67 ILmtMinus 3");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ILmtPlus = 67 %\nILmtMinus = 3 %\n");
}

// The variables are handled in order, and those before the failing one are still printed. A caller
// therefore has to look at the status, not just at whether there is output.
TEST(OfflineCommands, GetShowsTheImageOfThePreparedNode) {
  ToolRun run = RunTool("--node 5 --model RL-30 get Model OpMode CmdSrc ExtFaults");
  EXPECT_NE(run.status, 0);  // ExtFaults has no image value
  EXPECT_EQ(run.out,
            "Model = 14 (RL-30 90Vdc  3/9Arms)\n"
            "OpMode = 2 (SetupS2-1)\n"
            "CmdSrc = 0 (Analog Input)\n");
  EXPECT_EQ(run.err.rfind("velmo: get ExtFaults failed: status 21", 0), 0u) << run.err;
}

// 50 is refused with --logic 2 because it is neither a choice text nor within the raw range of 0
// to 3, although it would be a valid percentage from logic version 3 on.
TEST(OfflineCommands, SetRefusesWhatTheImageRefuses) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"--node 2 set CmdSrc Bogus", "velmo: 'Bogus' is neither a number nor a choice of CmdSrc"},
      {"--node 2 set KVP", "velmo: set needs NAME VALUE pairs"},
      {"--node 2 set FBDivisor 0", "velmo: set FBDivisor failed: status 23"},
      {"--node 2 set NoSuchVar 1", "velmo: set NoSuchVar failed: status 8"},
      {"--node 2 --logic 2 set ILmtPlus 50", "velmo: set ILmtPlus failed: status 23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = RunTool(c.args);
    EXPECT_NE(run.status, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left open.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
  }
}

}  // namespace
