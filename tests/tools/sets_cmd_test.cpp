// The parameter-set commands of the velmo tool (save, load, defaults) and the
// offline image carried between runs with --file, run as a user would.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using velmo::testing::RunTool;
using velmo::testing::TempFolder;
using velmo::testing::ToolRun;

// Checks that parameter sets survive between separate runs of the tool, which share nothing here
// but the files named on the command line. Each test works in its own TempFolder, runs a chain of
// commands in which later ones depend on the files earlier ones wrote, and then looks at both the
// printed text and the files. The order of the runs therefore matters.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Binary mode keeps line ends as they are, so two files can be compared byte for byte. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SetCommands : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no command is tried without a
  // folder.
  void SetUp() override { ASSERT_TRUE(folder_.Ready()); }
  // Quoted for use inside a shell command line; Raw gives the bare path, for opening the file here
  // and for matching messages that print it.
  std::string Path(const std::string& name) const { return "'" + folder_.File(name) + "'"; }
  std::string Raw(const std::string& name) const { return folder_.File(name); }
  TempFolder folder_{"velmo-sets"};
};

TEST_F(SetCommands, DefaultsCarriedThroughTheFileReachTheNextRun) {
  const std::string node = "--node 2 --model RM-60 --file " + Path("image.txt") + " ";
  ToolRun run = RunTool(node + "defaults user");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "applied the default user set to node 2"));
  run = RunTool(node + "defaults mfg");
  ASSERT_EQ(run.status, 0) << run.err;
  // Both sets are in their files now, and a later run starts from them.
  EXPECT_TRUE(Contains(ReadAll(Raw("image.txt")), "KVP              = 0.064000"));
  EXPECT_TRUE(Contains(ReadAll(Raw("image.txt.mfg")), "DeadBand         = 3.500000"));
  run = RunTool(node + "get KVP DeadBand");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "KVP = 0.064")) << run.out;
  EXPECT_TRUE(Contains(run.out, "DeadBand = 3.5")) << run.out;
  // A set is saved back; a get changes nothing.
  run = RunTool(node + "set KVP 0.1");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string stored = run.out;  // "KVP = 0.099 ..." as the image holds it
  EXPECT_TRUE(Contains(stored, "KVP = 0.09")) << stored;
  run = RunTool(node + "get KVP");
  EXPECT_EQ(run.out, stored);
  // Without --file nothing carries over.
  run = RunTool("--node 2 --model RM-60 get KVP");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out, stored);
}

TEST_F(SetCommands, SaveAndLoadMoveASetBetweenNodes) {
  ToolRun run = RunTool("--node 1 --model 29 --drive-type FBN --file " + Path("one.txt") +
                        " defaults user");
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunTool("--node 1 --file " + Path("one.txt") + " save user " + Path("copy.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "saved the user set of node 1"));
  // The save run was given no model or drive type, so what the copy says about them has to come
  // from the carried file.
  EXPECT_EQ(ReadAll(Raw("copy.txt")), ReadAll(Raw("one.txt")));
  EXPECT_TRUE(Contains(ReadAll(Raw("copy.txt")), "DriveModel RM-120_240Vac_12/30Arms (-FBN)"));
  // Loaded into another node's carried image, the set comes out the same.
  run = RunTool("--node 3 --file " + Path("three.txt") + " load user " + Path("copy.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "loaded the user set"));
  EXPECT_EQ(ReadAll(Raw("three.txt")), ReadAll(Raw("copy.txt")));
}

// The manufacturing defaults, applied after the user defaults and again on
// later runs from the carried file, leave the user set's command gain alone.
TEST_F(SetCommands, ManufacturingDefaultsLeaveTheCommandGainAlone) {
  const std::string node = "--node 1 --model 28 --file " + Path("cg.txt") + " ";
  ASSERT_EQ(RunTool(node + "defaults user").status, 0);
  const ToolRun user = RunTool(node + "get CmdGain CmdOffset");
  ASSERT_EQ(user.status, 0) << user.err;
  EXPECT_TRUE(Contains(user.out, "CmdGain = 1.08")) << user.out;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(RunTool(node + "defaults mfg").status, 0);
    EXPECT_EQ(RunTool(node + "get CmdGain CmdOffset").out, user.out);
  }
}

TEST_F(SetCommands, FailuresNameTheVariableTheStatusAndItsMessage) {
  {
    std::ofstream f(Raw("bad.txt"));
    f << "Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n"
         "ActiveCMDUnits Velocity\nKVP = 0.05\n# note\nOpMode = Sideways\n";
  }
  struct Case {
    std::string args;
    std::string message;
  };
  // The last case gives the bad file as the carried image, so even a plain get fails with the
  // error that load reports.
  const Case cases[] = {
      {"--node 2 load user " + Path("bad.txt"),
       "velmo: load " + Raw("bad.txt") + ": line 2, OpMode failed: status 50223: "},
      {"--node 2 load mfg " + Path("bad.txt"), "failed: status 50032: "},
      {"--node 2 load user " + Path("missing.txt"), "failed: status 50031: "},
      {"--node 2 save user " + Path("no/such/dir.txt"), "failed: status 60031: "},
      {"--node 2 --model 20 defaults user", "velmo: defaults user failed: status 100109: "},
      {"defaults user", "velmo: defaults needs an offline node"},
      {"--node 2 save both x.txt", "usage: velmo save user|mfg FILE"},
      {"--node 2 --file " + Path("bad.txt") + " get KVP", "line 2, OpMode failed: status 50223"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
  }
}

}  // namespace
