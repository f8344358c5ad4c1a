// The model, mode and raw commands of the velmo tool against a virtual drive.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <cstdio>
#include <string>

namespace {

using ToolResult = velmo::testing::ToolRun;

// Checks what the model, mode and raw commands print by running the tool once for each command
// line and comparing the captured text. Velmo passes its arguments straight to RunTool with no
// extra environment. Short outputs are compared whole, while register values that are not fixed
// here are left out of the searched text.
ToolResult Velmo(const std::string& args) { return velmo::testing::RunTool(args); }

TEST(OnlineModelCommands, ModelAndMode) {
  struct Case {
    const char* args;
    const char* out;
  };
  // The same number 3 gives control mode 1 without --gui and control mode 2 with it, so both forms
  // are needed to pin the choice.
  const Case cases[] = {
      {"--sim --sim-arg --model=29 model", "model 29\n"},
      {"--sim --sim-arg --model=14 model", "model 14\n"},
      {"--sim mode 0", "control mode 0 (torque)\n"},
      {"--sim mode 3", "control mode 1 (velocity or position)\n"},
      {"--sim mode --gui 3", "control mode 2 (position)\n"},
  };
  for (const Case& c : cases) {
    const ToolResult run = Velmo(c.args);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args;
  }
}

TEST(OnlineModelCommands, RawWithTraceShowsTheRegisters) {
  const ToolResult run = Velmo("--sim --sim-arg --logic=2 --trace raw ILmtPlus");
  ASSERT_EQ(run.status, 0) << run.err;
  // The drive's LogicVer is read (twice, twice) before register 13 is read twice.
  EXPECT_NE(run.out.find("ILmtPlus raw "), std::string::npos) << run.out;
  // The count of 6 is four reads of register 30 plus two of register 13. The value 0x02 follows
  // from --logic=2. The text stops at the arrow of the first register 13 read, leaving its value
  // open.
  EXPECT_NE(run.out.find("registers touched (6 exchanges):\n"
                         "  read   30 -> 0x02\n  read   30 -> 0x02\n"
                         "  read   30 -> 0x02\n  read   30 -> 0x02\n  read   13 -> "),
            std::string::npos)
      << run.out;

  const ToolResult plain = Velmo("--sim raw hstset");
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The name was typed as hstset but must be printed in the catalogue's spelling.
  EXPECT_EQ(plain.out.rfind("HstSet raw ", 0), 0u) << plain.out;
  EXPECT_EQ(plain.out.find("registers"), std::string::npos);
}

TEST(OnlineModelCommands, Failures) {
  struct Case {
    const char* args;
    const char* err;
  };
  // CmdGain and SerialNum fail at different stages: the first is refused for having no register
  // map entry, the second gets as far as a read that ends in status 99.
  const Case cases[] = {
      {"--sim mode 7", "velmo: setting OpMode 7 failed: status 23: Data is out of range\n"},
      {"--sim raw CmdGain", "velmo: 'CmdGain' has no register map entry (see velmo vars)\n"},
      {"--sim raw", "velmo: usage: velmo raw NAME\n"},
      {"--sim mode x", "velmo: usage: velmo mode [--gui] [OPMODE]\n"},
      {"--sim raw SerialNum", "velmo: reading SerialNum failed: status 99: System Error\n"},
  };
  for (const Case& c : cases) {
    const ToolResult run = Velmo(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

}  // namespace
