// The raw register and EEPROM commands and `velmo version`, run as a user
// would, against the tool's own virtual drive.
// The virtual drive behind --sim needs pseudo-terminals: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include "tools/sim_process.h"
#include "tools/tool_runner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

// Two programs on one velmo-sim: the second is refused while the first holds
// the port, and is told that the port is in use rather than missing.
TEST(LinkCommandTest, APortHeldByAnotherProgramIsInUse) {
  velmo::testing::SimProcess sim("velmo-link");
  ASSERT_TRUE(sim.Start()) << "velmo-sim did not start";
  const std::string out = sim.File("holder_out");
  const std::string pid = sim.File("holder_pid");
  // The holder watches for about 20 s; it is stopped as soon as the second has run.
  const std::string holder = sim.Env(5) + " '" + VELMO_TOOL +
                             "' --port 5 watch VBus --count 400 --every 50 >'" + out +
                             "' 2>/dev/null & echo $! >'" + pid + "'";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  bool holding = false;
  for (int i = 0; i < 200 && !holding; ++i) {  // its first sample: it has the port
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    holding = text.find("\n0") != std::string::npos;
    if (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const ToolRun second = RunTool("--port 5 reg read 30", sim.Env(5));
  std::system(("kill $(cat '" + pid + "') 2>/dev/null").c_str());
  ASSERT_TRUE(holding) << "the first program never read the drive";
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("opening port 5 failed: the port is in use by another program; "
                            "status 2: No such communication port (port 5 is " +
                            sim.Device() + ", from VELMO_COM5)"),
            std::string::npos)
      << second.err;
  // Once the holder has gone, the port opens.
  ToolRun after;
  for (int i = 0; i < 100; ++i) {
    after = RunTool("--port 5 reg read 30", sim.Env(5));
    if (after.status == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(after.status, 0) << after.err;
}

// Outputs are compared whole, with both the decimal and the hexadecimal form: 0x6B is 6 * 16 + 11
// = 107. The second case shows that --sim-arg reaches the drive, since register 30 then reads 2
// instead of 3.
TEST(LinkCommandTest, SucceedingCommands) {
  struct Case {
    const char* args;
    const char* output;
  };
  const Case cases[] = {
      {"--sim reg read 30", "register 30 = 3 (0x03)\n"},
      {"--sim --sim-arg --logic=2 reg read 30", "register 30 = 2 (0x02)\n"},
      {"--sim reg write 100 0x6B", "register 100 <- 107 (0x6B)\n"},
      {"--sim eeprom write 12 30 200", "cell 12 <- data 200 (0xC8), register tag 30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.output);
  }
}

TEST(LinkCommandTest, ModelRegisterOfTheVirtualDrive) {
  const ToolRun run = RunTool("--sim --sim-arg --model=26 reg read 4");
  ASSERT_EQ(run.status, 0) << run.err;
  int value = -1;
  ASSERT_EQ(std::sscanf(run.out.c_str(), "register 4 = %d", &value), 1) << run.out;
  // The model number sits above the low three bits, which are shifted out because their content
  // does not matter here. Model 26 thus accepts any register value from 208 (26 * 8) to 215.
  EXPECT_EQ(value >> 3, 26);
}

// The numeric cases take the first value outside a range: register 128, data 256, cell 256 and
// register tag 128. 99999999999 does not fit 32 bits and must be refused as a number instead of
// being cut down to some valid address.
TEST(LinkCommandTest, FailingCommands) {
  struct Case {
    const char* args;
    const char* error;  // part of the one-line error
  };
  const Case cases[] = {
      {"--sim reg write 128 0", "status 4: Wrong FPGA or EEPROM address in drive"},
      {"--sim reg write 5 256", "status 5: Sending wrong data to FPGA"},
      {"--sim eeprom read 256", "status 4: Wrong FPGA or EEPROM address in drive"},
      {"--sim eeprom write 1 128 0", "status 4:"},
      {"--port 33 reg read 1", "status 2: No such communication port"},
      {"reg read 30", "give --port N or --sim"},
      {"--sim --baud 9600 reg read 1", "baud rate 9600"},
      {"--sim reg read x", "ADDR must be a number"},
      {"--sim reg read 99999999999", "ADDR must be a number"},
      {"--sim reg", "usage: velmo reg"},
      {"--sim eeprom write 1 2", "usage: velmo eeprom"},
      {"--sim --sim-arg --bogus reg read 1", "unknown virtual drive option '--bogus'"},
      {"version extra", "usage: velmo version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("velmo: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    // The first newline must also be the last character, which rules out a second line and a
    // missing line end. An empty error text would pass this comparison, as both sides wrap to the
    // same value, but the prefix check above has already failed it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

TEST(LinkCommandTest, Version) {
  const ToolRun run = RunTool("version");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2.10.2.0 and 2.10.2.0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fieldbus adaptor:    None"), std::string::npos) << run.out;
}

}  // namespace

#endif  // !defined(_WIN32)
