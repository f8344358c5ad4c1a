// The service commands (enabled, faults, sample, watch, unit) run as a user
// would: against a velmo-sim of their own whose live value follows a script,
// and offline.
// velmo-sim serves a pseudo-terminal: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/drive.h"
#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"
#include "tools/velmo/cmd_diagnostics.h"

namespace velmo::testing {
namespace {

// Splits at line breaks and drops them. A break at the very end adds no empty line, and empty text
// gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// The script hands out 300, 302, 304 and starts again, one value per read. Naming the variable
// twice takes two reads per sample, so four samples use eight values: 300,302 then 304,300 then
// 302,304 then 300,302. An extra read, or one shared by both columns, would shift what follows.
TEST(DiagnosticsCommandTest, WatchThroughAPipeWritesOneCsvLinePerSample) {
  SimProcess sim("velmo-diag");
  ASSERT_TRUE(sim.Start("--script 87/2:seq:300,302,304")) << "velmo-sim did not start";
  const ToolRun run =
      RunTool("--port 5 watch PosFBMTrn posfbmtrn --count 4 --every 20", sim.Env(5));
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(5u, lines.size()) << run.out;
  // The second name was typed in lower case; the heading gives the catalogue's spelling.
  EXPECT_EQ("time_s,PosFBMTrn,PosFBMTrn", lines[0]);
  const char* values[] = {"300,302", "304,300", "302,304", "300,302"};
  // Below zero, so that a first sample at time 0 passes the strictly rising check.
  double previous = -1;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string& line = lines[k + 1];
    // The first comma ends the time; the rest of the line holds both values with their own comma.
    const std::size_t comma = line.find(',');
    ASSERT_NE(std::string::npos, comma) << line;
    EXPECT_EQ(values[k], line.substr(comma + 1)) << line;
    const double t = std::strtod(line.substr(0, comma).c_str(), nullptr);
    EXPECT_GT(t, previous) << line;
    // Sample k may come no earlier than k times 20 ms, with 1 ms of slack: 0.059 s for the last.
    // There is no upper limit, so a slow machine does not fail the test.
    EXPECT_GE(t, 0.02 * static_cast<double>(k) - 0.001) << line;  // paced by --every
    previous = t;
  }
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(DiagnosticsCommandTest, SampleFaultsAndUnitAgainstTheDrive) {
  // A saved state with fault entries; the drive is told to write entry 2 next.
  SimProcess sim("velmo-diag");
  {
    // This drive serves to write the state file, which has to exist before velmo-sim starts with
    // --state.
    sim::Drive drive;
    // The first byte of an entry is its fault code; all eight come back in the Bytes column.
    drive.SetFaultEntry(0, {6, 0, 0, 0, 0, 0, 0, 1});
    drive.SetFaultEntry(1, {9, 1, 2, 3, 4, 5, 6, 7});
    drive.SetFaultEntry(5, {77, 0, 0, 0, 0, 0, 0, 0});
    drive.SetFaultEntry(3, {0, 5, 5, 5, 5, 5, 5, 5});  // code 0: no fault recorded
    ASSERT_TRUE(drive.SaveState(sim.File("state")));
  }
  ASSERT_TRUE(sim.Start("--state '" + sim.File("state") + "' --script 87/2:seq:300,302,304"))
      << "velmo-sim did not start";
  // The cases run in order on one simulator, and later ones rely on earlier ones. Register 54 set
  // to 2 names the next entry to write, so faults starts at entry 1, goes back to 0 and round to
  // 5, and leaves out entry 3 with its code 0. Register 42 is set to 33 before faults and must
  // read 33 after it. Address 149 doubles to 298, which is 42 modulo 256, the request for register
  // 21.
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"sample PosFBMTrn 3", "PosFBMTrn: mean 302 Turns, spread 1.632993 Turns over 3 samples\n"},
      {"unit fpga write 54 2", "register 54 <- 2 (0x02)\n"},
      {"unit fpga write 42 0x21", "register 42 <- 33 (0x21)\n"},  // MTRAddress, low byte
      {"unit fpga write 21 0x37", "register 21 <- 55 (0x37)\n"},
      {"unit fpga read 149", "register 149 = 55 (0x37)\n"},  // 149 reaches register 21
      {"faults",
       "#  Entry  Code  Fault                Bytes\n"
       "1      1     9  Output Over Current  09 01 02 03 04 05 06 07\n"
       "2      0     6  Bus Over Voltage     06 00 00 00 00 00 00 01\n"
       "3      5    77  unknown fault code   4D 00 00 00 00 00 00 00\n"},
      {"unit fpga read 42", "register 42 = 33 (0x21)\n"},  // put back after the history
      {"unit eeprom write 10 30 7", "cell 10 <- data 7 (0x07), register tag 30\n"},
      {"unit eeprom read 0x0A", "cell 10: data 7 (0x07), register tag 30\n"},
      {"enabled KVP VBus ISPErase", "Name      Node 0          Kind\n"
                                    "KVP       disabled        static\n"
                                    "VBus      enabled         dynamic\n"
                                    "ISPErase  not applicable  static\n"},
  };
  // The sample case reads 300, 302 and 304: mean 302, squared deviations 4, 0 and 4, and the root
  // of 8 / 3 is 1.632993. The spread divides by the number of samples; dividing by one less would
  // give 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(std::string("--port 5 ") + c.args, sim.Env(5));
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.out, run.out);
  }
}

// On a line that loses replies the history is shown whole, as on a clean
// line, or the command fails naming what it could not read: never with an
// entry left out or a byte read as 0. One drop rate per test (each run takes
// seconds of lost-reply timeouts).
class FaultsOnANoisyLine : public ::testing::TestWithParam<int> {};

TEST_P(FaultsOnANoisyLine, AreWholeOrFail) {
  SimProcess sim("velmo-diag");
  {
    sim::Drive drive;
    for (int entry = 0; entry < 12; ++entry) {
      const uint8_t code = static_cast<uint8_t>(entry % 2 == 0 ? 6 : 9);
      drive.SetFaultEntry(entry, {code, static_cast<uint8_t>(entry + 1), 0, 0, 0, 0, 0, 7});
    }
    ASSERT_TRUE(drive.SaveState(sim.File("state")));
  }
  const std::string state = "--state '" + sim.File("state") + "'";
  ASSERT_TRUE(sim.Start(state)) << "velmo-sim did not start";
  const ToolRun clean = RunTool("--port 5 faults", sim.Env(5));
  ASSERT_EQ(0, clean.status) << clean.err;
  ASSERT_EQ(13u, Lines(clean.out).size()) << clean.out;  // a heading and the 12 entries

  ASSERT_TRUE(sim.Start(state + " --drop-every " + std::to_string(GetParam())))
      << "velmo-sim did not start";
  // The drops fall elsewhere on each run: the drive counts requests across runs.
  for (int run = 0; run < 2; ++run) {
    const ToolRun noisy = RunTool("--port 5 faults", sim.Env(5));
    if (noisy.status == 0) {
      EXPECT_EQ(clean.out, noisy.out) << "run " << run;
    } else {
      EXPECT_EQ(1, noisy.status);
      EXPECT_EQ("", noisy.out);
      EXPECT_EQ(0u, noisy.err.find("velmo: ")) << noisy.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DropEvery, FaultsOnANoisyLine, ::testing::Values(13, 19, 29));

TEST(DiagnosticsCommandTest, OfflineNodeAndRefusals) {
  const ToolRun offline =
      RunTool("--node 2 --drive-type fieldbus enabled GearIn auxfbtype ISPErase FaultHistory VBus");
  EXPECT_EQ(0, offline.status) << offline.err;
  EXPECT_EQ("Name          Node 2          Kind\n"
            "GearIn        not applicable  static\n"
            "AuxFBType     enabled         static\n"
            "ISPErase      not applicable  static\n"
            "FaultHistory  disabled        static\n"
            "VBus          enabled         dynamic\n",
            offline.out);
  // Without a drive the firmware version is unknown: the TQK selection of an
  // older logic version cannot be answered, the others can.
  const ToolRun unknown = RunTool("--node 1 enabled SelTQKParam KVP");
  EXPECT_EQ(0, unknown.status) << unknown.err;
  EXPECT_EQ("Name         Node 1    Kind\n"
            "SelTQKParam  status 5  static\n"
            "KVP          disabled  static\n",
            unknown.out);
  // On the drive the firmware version is read first.
  const ToolRun drive = RunTool("--sim enabled SelTQKParam");
  EXPECT_EQ(0, drive.status) << drive.err;
  EXPECT_EQ("Name         Node 0    Kind\n"
            "SelTQKParam  disabled  static\n",
            drive.out);
  struct Case {
    const char* args;
    const char* err;
  } refused[] = {
      {"--sim unit fpga write 200 1",
       "velmo: unit fpga write 200 1 failed: status 4: Wrong FPGA or EEPROM address in drive\n"},
      {"--sim unit eeprom write 10 128 5",
       "velmo: unit eeprom write 10 128 5 failed: status 4: Wrong FPGA or EEPROM address in drive\n"},
      {"--sim unit fpga read", "velmo: usage: velmo unit fpga read ADDR | write ADDR VALUE\n"},
      {"--sim unit fpga read x1", "velmo: 'x1' is not a number (decimal or 0x hex)\n"},
      {"--sim sample VBus 0",
       "velmo: COUNT must be a number of samples, 1 to 1000000, not '0'\n"},
      {"--sim sample SerialNum 3", "velmo: SerialNum is a text, not a number that can be sampled\n"},
      {"--sim watch NoSuch --count 1", "velmo: unknown variable 'NoSuch' (see velmo vars)\n"},
      {"sample VBus 3", "velmo: sample reads the drive; give --port, --sim or --fieldbus\n"},
      {"enabled KVP",
       "velmo: node 0 is the drive on the link: give --port, --sim or --fieldbus, or --node 1 to 6\n"},
      {"--node 1 enabled SelTQKParam", "velmo: enabled failed: status 5: Sending wrong data to FPGA\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ("", run.out);
  }
}

// The trend column of the live view: eight levels from the lowest to the
// highest value shown, the latest last.
TEST(DiagnosticsCommandTest, SparklineSpansTheValuesShown) {
  // The values 0 to 7 give one block each. Equal values leave no range to scale by and come out at
  // the fourth block. With width 4 the 1000 drops out; if it still set the range, 0 and 1 would
  // both sit at the bottom.
  struct Case {
    std::vector<double> values;
    std::size_t width;
    const char* line;
  } cases[] = {
      {{}, 24, ""},
      {{5, 5, 5}, 24, "\u2584\u2584\u2584"},  // flat: the middle
      {{0, 1, 2, 3, 4, 5, 6, 7}, 24,
       "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"},
      {{-1, 1, -1}, 24, "\u2581\u2588\u2581"},
      // Only the latest `width` values count, for the levels too.
      {{1000, 0, 1, 0, 1}, 4, "\u2581\u2588\u2581\u2588"},
      {{1, 2}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, velmo::tool::Sparkline(c.values, c.width)) << c.values.size() << " values";
  }
}

// A malformed script is refused before the drive serves, with its reason.
TEST(DiagnosticsCommandTest, VelmoSimRefusesAMalformedScript) {
  TempFolder folder("velmo-diag");
  ASSERT_TRUE(folder.Ready());
  // One script per rule: a register over 127, a kind other than ramp or seq, and a ramp without
  // its STEP.
  struct Case {
    const char* script;
    const char* reason;
  } cases[] = {
      {"200:seq:1", "velmo-sim: --script: the script's registers must lie within 0 to 127"},
      {"87/2:sine:1", "velmo-sim: --script: a script is a ramp or a seq"},
      {"87:ramp:1", "velmo-sim: --script: a ramp is REG[/BYTES]:ramp:START:STEP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string err = folder.File("err");
    // A simulator that took the script would go on serving, so timeout ends it after 10 seconds,
    // and its own status 124 then fails the check for 2.
    const std::string command = std::string("timeout 10 '") + VELMO_SIM_TOOL + "' --script '" +
                                c.script + "' >/dev/null 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    // system gives a wait status, and WEXITSTATUS has a meaning only for a process that exited
    // normally.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(2, WEXITSTATUS(raw));
    const std::vector<std::string> lines = Lines(Slurp(err));
    ASSERT_FALSE(lines.empty());
    // The first line alone is compared; more text may follow the reason.
    EXPECT_EQ(c.reason, lines[0]);
  }
}

}  // namespace
}  // namespace velmo::testing

#endif
