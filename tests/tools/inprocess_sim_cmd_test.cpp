// --sim with the virtual drive inside the tool's own process (what Windows,
// which has no pseudo-terminals, uses; --sim-arg --in-process asks for it
// here): every command answers as with the drive on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tools/tool_runner.h"

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

TEST(InProcessSim, CommandsAnswerAsOnAPseudoTerminal) {
  const velmo::testing::TempFolder folder("velmo-inprocess");
  ASSERT_TRUE(folder.Ready());
  const std::string file = "'" + folder.File("set.txt") + "'";
  const std::string commands[] = {
      "info",
      "get KVI ARF0 VBus OpMode",
      "set KVI 4.909",
      "model",
      "mode Velocity",
      "--trace raw HstSet",
      "reg read 30",
      "eeprom read 255",
      "enabled KVP VBus ISPErase",
      "faults",
      "sample VBus 3",
      "unit fpga read 30",
      "--sim-arg --feedback=gen1 motor show",
      "--sim-arg --feedback=gen1 tqk get SINGain",
      "backup " + file,
      "restore " + file,
      "--file " + file + " read user",
      "flash erase",
      "flash config",
      "--sim-arg --model=26 --sim-arg --logic=2 get KVI ILmtPlus",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ToolRun pty = RunTool("--sim " + command);
    ASSERT_EQ(pty.status, 0) << pty.err;
    const ToolRun inProcess = RunTool("--sim --sim-arg --in-process " + command);
    EXPECT_EQ(inProcess.status, 0) << inProcess.err;
    EXPECT_EQ(inProcess.out, pty.out);
    EXPECT_EQ(inProcess.err, pty.err);
  }
}

// The drive's line trace comes from the in-process link as from the
// pseudo-terminal server.
TEST(InProcessSim, TheDrivesTraceShowsEachExchange) {
  const ToolRun run = RunTool("--sim --sim-arg --in-process --sim-arg --trace reg read 30");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "register 30 = 3 (0x03)\n");
  EXPECT_NE(run.err.find("velmo-sim: read   30 = 0x03\n"), std::string::npos) << run.err;
}

}  // namespace
