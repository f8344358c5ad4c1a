// velmo get, set and info on a virtual drive, run as a user would.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <cstdio>
#include <string>

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

// The whole text is compared, so a changed label, column width, line order or extra line fails
// here. The other tests of the default virtual drive expect the same serial number, firmware and
// logic version.
TEST(OnlineCommands, InfoShowsTheDrive) {
  const ToolRun run = RunTool("--sim info");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "model:            28 (RM-60 240Vac 6/18Arms)\n"
            "logic version:    3\n"
            "firmware:         3.2B\n"
            "serial number:    VS060-000001\n"
            "operating mode:   2 (SetupS2-1)\n"
            "control mode:     1 (velocity)\n"
            "fault:            0 (No Fault)\n"
            "extended fault:   0 (No Extended Fault)\n");
  EXPECT_EQ(run.err, "");
}

// Each option for the virtual drive needs its own --sim-arg before it. Only the lines that the
// options affect are searched for, so the rest of the output may vary.
TEST(OnlineCommands, InfoOfOtherDrives) {
  ToolRun run = RunTool("--sim --sim-arg --model=14 --sim-arg --firmware=S1.0C info");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("model:            14 (RL-30 90Vdc  3/9Arms)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("firmware:         S1.0C\n"), std::string::npos) << run.out;

  run = RunTool("--sim --sim-arg --logic=2 info");
  ASSERT_EQ(run.status, 0) << run.err;
  // The three lines are one string, so they must also follow each other in this order.
  EXPECT_NE(run.out.find("logic version:    2\n"
                         "firmware:         (not kept below logic version 3)\n"
                         "serial number:    (not kept below logic version 3)\n"),
            std::string::npos)
      << run.out;
}

// Names match whatever their case: hstset is printed as HstSet. The output keeps the order of the
// arguments.
TEST(OnlineCommands, GetShowsUnitsTextsAndChoices) {
  const ToolRun run = RunTool("--sim get hstset opmode CmdSrc SerialNum VerLW LogicVer");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "HstSet = 78.5 degrees C\n"
            "OpMode = 2 (SetupS2-1)\n"
            "CmdSrc = 0 (Analog Input)\n"
            "SerialNum = VS060-000001\n"
            "VerLW = 3.2B\n"
            "LogicVer = 3 Version\n");
}

// Pairs are applied from left to right and each prints a line, so CmdSrc, given twice, appears
// twice. A choice with a space needs shell quotes, or an underscore in place of the space.
TEST(OnlineCommands, SetTakesNumbersAndChoiceTextsAndShowsTheValueReadBack) {
  const ToolRun run = RunTool(
      "--sim set OpMode Position CmdSrc 'PWM Input' CmdSrc Command_Variable HstSet 75.5 "
      "SerialNum XY-7");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "OpMode = 3 (Position)\n"
            "CmdSrc = 1 (PWM Input)\n"
            "CmdSrc = 2 (Command Variable)\n"
            "HstSet = 75.6 degrees C\n"  // the nearest register value
            "SerialNum = XY-7\n");
}

TEST(OnlineCommands, Failures) {
  struct Case {
    const char* args;
    const char* err;
  };
  // Each err is only the start of the expected message; the SerialNum entry, with 25 characters,
  // stops after the status and leaves its text open.
  const Case cases[] = {
      {"--sim set KPP 1000", "velmo: set KPP failed: status 23: Data is out of range\n"},
      {"--sim set SerialNum ABCDEFGHIJKLMNOPQRSTUVWXY", "velmo: set SerialNum failed: status 12: "},
      {"--sim get Nope", "velmo: unknown variable 'Nope' (see velmo vars)\n"},
      {"--sim set OpMode Sideways", "velmo: 'Sideways' is neither a number nor a choice of OpMode\n"},
      {"--sim set KPP", "velmo: set needs NAME VALUE pairs\n"},
      {"--sim get", "velmo: get needs at least one variable name\n"},
      {"info", "velmo: info reads the drive; give --port, --sim or --fieldbus\n"},
      {"--sim info extra", "velmo: usage: velmo info\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.args << ": " << run.err;
    // The first newline must be the last character. Empty text would pass here, since both sides
    // become npos, but the prefix test above rejects it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.args << ": one line";
  }
}

}  // namespace
