// `velmo --fieldbus NODE[,CONTROLLER]` and `--ip ADDRESS:PORT`, run as a user
// would: with our motion library from the environment or with --sim.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <cstdio>
#include <string>

namespace {

using velmo::testing::ToolRun;

// Runs the tool with the motion library variables given (empty: unset).
ToolRun RunTool(const std::string& installDir, const std::string& mdkDir,
                const std::string& args) {
  // Both variables are cleared first, so a motion library set up on the machine running the tests
  // cannot change a result; env then applies the assignments appended below.
  std::string env = "env -u ZEK_INSTALL_DIR -u ZEK_MDK_DIR";
  // An empty folder leaves the variable unset, not set to an empty value; the quotes keep a path
  // with spaces in one piece.
  if (!installDir.empty()) env += " ZEK_INSTALL_DIR='" + installDir + "'";
  if (!mdkDir.empty()) env += " ZEK_MDK_DIR='" + mdkDir + "'";
  return velmo::testing::RunTool(args, env);
}

const std::string kGen3 = std::string(VELMO_MOTION_DIR) + "/gen3";
const std::string kGen4 = std::string(VELMO_MOTION_DIR) + "/gen4";

// Each case writes the same register and must print the same line, so the choice of library,
// controller or address does not show in the output. The node numbers include the highest that
// answers: 32 with gen3, 64 with the virtual drive.
TEST(FieldbusOptionTest, CommandsRunOverTheFieldbus) {
  // The address in --ip may be left out, giving just the port, and both options also accept the =
  // form.
  struct Case {
    std::string install, mdk;
    const char* args;
  } cases[] = {
      {"", "", "--sim --fieldbus 1 reg write 40 60"},
      {"", "", "--sim --fieldbus 64,2 reg write 40 60"},
      {"", "", "--sim --fieldbus 3 --ip 10.0.0.1:502 reg write 40 60"},
      {"", "", "--sim --fieldbus=3 --ip=:502 reg write 40 60"},
      {kGen3, "", "--fieldbus 32 reg write 40 60"},
      {"", kGen4, "--fieldbus 1,1 reg write 40 60"},
      // --sim wins over what the environment names.
      {"/nowhere", "", "--sim --fieldbus 1 reg write 40 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.install, c.mdk, c.args);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("register 40 <- 60 (0x3C)\n", run.out);
  }
}

// A failing run exits with 1, explains itself on stderr and leaves stdout empty.
TEST(FieldbusOptionTest, FailuresAreOneLineErrors) {
  struct Case {
    std::string install, mdk;
    const char* args;
    std::string error;
  } cases[] = {
      {"", "", "--fieldbus 1 reg read 3",
       "velmo: no motion library: set ZEK_INSTALL_DIR or ZEK_MDK_DIR to its folder (or use "
       "--sim)\n"},
      // The folder a variable names, and what is wrong with it.
      {"", "/nowhere-at-all", "--fieldbus 1 reg read 3",
       "velmo: no motion library: ZEK_MDK_DIR names /nowhere-at-all: no such folder\n"},
      {"", std::string(VELMO_MOTION_DIR) + "/gen4-partial", "--fieldbus 1 reg read 3",
       "velmo: no motion library: ZEK_MDK_DIR names " + std::string(VELMO_MOTION_DIR) +
           "/gen4-partial: its motion library lacks _breloMessage@8\n"},
      {kGen3, "", "--fieldbus 33 reg read 3",
       "velmo: fieldbus node 33 did not answer (motion library V3)\n"},
      {"", "", "--sim --fieldbus 65 reg read 3",
       "velmo: fieldbus node 65 did not answer (motion library V4)\n"},
      {"", "", "--sim --ip 10.0.0.1:502 reg read 3",
       "velmo: option --ip needs --fieldbus NODE[,CONTROLLER]\n"},
      {"", "", "--sim --fieldbus 1,x reg read 3",
       "velmo: option --fieldbus needs NODE[,CONTROLLER] as numbers (for the bus commands a list "
       "or range of nodes), not '1,x'\n"},
      {"", "", "--sim --fieldbus 1 --ip 10.0.0.1 reg read 3",
       "velmo: option --ip needs ADDRESS:PORT, not '10.0.0.1'\n"},
      {"", "", "--sim --fieldbus 1 --ip 10.0.0.1:70000 reg read 3",
       "velmo: option --ip needs ADDRESS:PORT, not '10.0.0.1:70000'\n"},
      {"", "", "--sim --fieldbus 1 --ip 192.168.100.200x:1 reg read 3",
       "velmo: network address '192.168.100.200x' is longer than 15 characters\n"},
      {"", "", "--sim --sim-arg --model=28 --fieldbus 1 reg read 3",
       "velmo: --sim-arg does not apply to the fieldbus: the motion library's virtual drive is "
       "used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.install, c.mdk, c.args);
    EXPECT_EQ(1, run.status);
    // Compares the whole text, so an extra line or a missing newline fails too.
    EXPECT_EQ(c.error, run.err);
    EXPECT_EQ("", run.out);
  }
}

// version names the adaptor generation the fieldbus link uses.
TEST(FieldbusOptionTest, VersionNamesTheAdaptorInUse) {
  // With --sim the adaptor is V4 although neither variable is set.
  const ToolRun run = RunTool("", "", "--sim --fieldbus 1 version");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("fieldbus adaptor:    V4\n")) << run.out;
  // With no link option and both variables unset there is no library to name, yet the line must
  // still appear, reading None.
  const ToolRun offline = RunTool("", "", "version");
  EXPECT_NE(std::string::npos, offline.out.find("fieldbus adaptor:    None\n")) << offline.out;
}

}  // namespace
