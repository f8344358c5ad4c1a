// The mistakes a new user makes with the velmo tool and velmo-sim: each must
// end in one clear "velmo: ..." line and a failing exit status, never in a
// silently chosen other port, node, register or link.
// The virtual drive needs pseudo-terminals: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tools/tool_runner.h"

namespace {

using velmo::testing::Slurp;

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

TEST(UserMistakes, RefusedWithOneLine) {
  struct Case {
    const char* env;
    const char* args;
    const char* error;  // part of the one-line error
  };
  const std::string notATerminal = std::string("VELMO_COM4='") + VELMO_SOURCE_DIR + "/README.md'";
  const Case cases[] = {
      {"", "", "no command given"},
      // Two links at once, or a virtual drive option without the drive.
      {"", "--port 3 --sim info", "give either --port or --sim, not both"},
      {"", "--port 3 --fieldbus 1 info", "give either --port or --fieldbus, not both"},
      {"", "--sim-arg --model=26 info", "--sim-arg needs --sim"},
      {"", "--sim --sim-arg --model 26 info", "after '=': --sim-arg --model=26"},
      // Port 0 would run the command offline; big numbers must not wrap
      // round onto port 3 or node 1; a leading 0 is not octal.
      {"", "--port 0 info", "port number of 1 or more, not '0'"},
      {"", "--port -2 info", "port number of 1 or more"},
      {"", "--port 4294967299 info", "option --port needs a number, not '4294967299'"},
      {"", "--node 4294967297 get KVP", "option --node needs a number"},
      {"", "--node 010 get KVP", "--node must be 0 to 6, not 10"},
      {"", "--baud 0x4B00 --sim info", "option --baud needs a number"},
      // The drive has 128 registers; the line would carry only the low bits.
      {"", "--sim reg read 200", "ADDR must be 0 to 127, not 200"},
      {"", "--sim reg read -1", "ADDR must be 0 to 127, not -1"},
      {"", "--sim reg write -1 3", "ADDR must be 0 or more, not -1"},
      {"", "--sim reg write 30 -1", "VALUE must be 0 or more, not -1"},
      {"", "--sim eeprom read -3", "CELL must be 0 or more, not -3"},
      {"", "--sim eeprom write 1 -2 3", "TAG must be 0 or more, not -2"},
      {"", "--sim set SerialNum ABCDEFGHIJKLMNOPQRSTUVWXYZ0",
       "status 12: System Error (a serial number has at most 24 characters, not 27)"},
      {"", "enum opmode", "names are matched exactly: OpMode"},
      // A port that cannot be opened names the device that was tried.
      {"VELMO_COM4=/nonexistent/tty", "--port 4 model",
       "status 2: No such communication port (port 4 is /nonexistent/tty, from VELMO_COM4)"},
      {notATerminal.c_str(), "--port 4 model", "from VELMO_COM4)"},
      {"", "--port 40 model", "(port numbers go up to 32)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " velmo " + c.args);
    const ToolRun run = RunTool(c.args, c.env[0] != '\0' ? std::string("env ") + c.env : "");
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("velmo: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// Names and choices in another letter case than the catalogue's.
TEST(UserMistakes, LetterCaseOfNamesAndChoices) {
  struct Case {
    const char* args;
    const char* output;
  };
  const Case cases[] = {
      {"--node 1 get opmode", "OpMode = 2 (SetupS2-1)\n"},
      {"--node 1 set opmode velocity", "OpMode = 1 (Velocity)\n"},
      {"--node 1 --model 28 --logic 3 prop kvp",
       "KVP: datatype 27, minimum 0.004, maximum 252.555, default 0.064, unit ' Arms/rad/sec'\n"},
      {"--sim set OpMode POSITION", "OpMode = 3 (Position)\n"},
      {"--sim mode --gui position", "control mode 2 (position)\n"},
      {"--sim mode Torque/Current", "control mode 0 (torque)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.output);
  }
  // A text that is no choice in any case is still refused.
  const ToolRun run = RunTool("--sim mode sideways");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.err, "velmo: usage: velmo mode [--gui] [OPMODE]\n");
}

// A leading 0 is not octal; 0x is hex.
TEST(UserMistakes, NumbersAreDecimalOrHex) {
  struct Case {
    const char* args;
    const char* output;
  };
  const Case cases[] = {
      {"--sim reg read 010", "register 10 = 0 (0x00)\n"},
      {"--sim reg read 0x1E", "register 30 = 3 (0x03)\n"},
      {"--sim reg write 030 07", "register 30 <- 7 (0x07)\n"},
      {"--sim mode 03", "control mode 1 (velocity or position)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.output);
  }
}

TEST(UserMistakes, HelpKeepsUsageAndSummaryApart) {
  const ToolRun run = RunTool("--help");
  ASSERT_EQ(run.status, 0) << run.err;
  // A usage too long for its column ends its line; the summary follows below.
  EXPECT_NE(run.out.find("\n  reg read ADDR | write ADDR VALUE\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  eeprom read CELL | write CELL TAG VALUE\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("--trace         with model, mode and raw"), std::string::npos) << run.out;
}

std::string TempPath(const std::string& name) {
  return velmo::testing::ProgramTempFolder().File(name);
}

// velmo-sim refuses a state file it could not save at exit before it serves
// anything, rather than losing the session's EEPROM writes.
TEST(UserMistakes, SimRefusesAStateFileItCannotWrite) {
  const std::string out = TempPath("unwritable.txt");
  const std::string command = std::string("timeout 10 '") + VELMO_SIM_TOOL +
                              "' --state /nonexistent-dir/drive.txt > '" + out + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1) << "124 means it served instead of failing";
  EXPECT_EQ(Slurp(out), "velmo-sim: cannot write the state file /nonexistent-dir/drive.txt\n");
  std::remove(out.c_str());
}

// velmo-sim takes "--option=value" as the tool's --sim-arg does, and a state
// file it only checked for writing is not left behind empty.
TEST(UserMistakes, SimTakesOptionsWithEquals) {
  const std::string link = TempPath("link.txt");
  const std::string pid = TempPath("pid.txt");
  const std::string state = TempPath("state.txt");
  std::remove(link.c_str());
  std::remove(state.c_str());
  const std::string start = std::string("'") + VELMO_SIM_TOOL + "' --model=26 --logic=2 --state='" +
                            state + "' --link-file='" + link + "' >/dev/null 2>&1 & echo $! > '" +
                            pid + "'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::string device;
  for (int i = 0; i < 100 && device.empty(); ++i) {
    const std::string text = Slurp(link);
    if (!text.empty() && text.back() == '\n') device = text.substr(0, text.size() - 1);
    if (device.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(std::ifstream(state).good()) << "no empty state file while serving";
  if (!device.empty()) {
    const ToolRun run = RunTool("--port 4 reg read 4", "env VELMO_COM4='" + device + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "register 4 = 210 (0xD2)\n");  // model 26 in bits 7-3, logic 2
  }
  const std::string stop = "p=$(cat '" + pid + "'); kill -TERM $p; for i in $(seq 100); do "
                           "case \"$(ps -o stat= -p $p 2>/dev/null)\" in ''|Z*) exit 0;; esac; "
                           "sleep 0.05; done; exit 1";
  EXPECT_EQ(std::system(stop.c_str()), 0) << "velmo-sim did not end on SIGTERM";
  ASSERT_FALSE(device.empty()) << "velmo-sim gave no device path";
  EXPECT_TRUE(std::ifstream(state).good()) << "state saved at exit";
  std::remove(state.c_str());
  std::remove(pid.c_str());
}

}  // namespace

#endif  // !defined(_WIN32)
