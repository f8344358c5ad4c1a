// The change journal as the tool keeps it: set, history and undo on a
// virtual drive over a pseudo-terminal, across separate tool runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"

namespace {

using velmo::testing::RunTool;
using velmo::testing::SimProcess;
using velmo::testing::Slurp;
using velmo::testing::TempFolder;
using velmo::testing::ToolRun;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Ready());
    ASSERT_TRUE(sim_.Start("--model 28 --serial 'SN 42/<b>'"));
  }
  ToolRun Tool(const std::string& args) {
    return RunTool("--port 7 --journal '" + journal_.Path() + "' " + args, sim_.Env(7));
  }
  std::string Get(const std::string& name) {
    const ToolRun run = Tool("--no-journal get " + name);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  TempFolder journal_{"velmo-journal"};
  SimProcess sim_{"velmo-journal-sim"};
};

TEST_F(Journal, SetIsJournaledWithTheValueTheDriveHeldBefore) {
  const std::string before = Get("KVP");  // "KVP = 0.064 ..."
  ASSERT_TRUE(Contains(before, "KVP = 0.064")) << before;
  ToolRun run = Tool("set KVP 0.08");
  ASSERT_EQ(run.status, 0) << run.err;
  // A value the drive refuses is journaled as refused.
  run = Tool("set KVP 1e12");
  ASSERT_NE(run.status, 0);

  run = Tool("history --json");
  ASSERT_EQ(run.status, 0) << run.err;
  // Newest first: the refusal, then the change from the drive's old value.
  const std::size_t refused = run.out.find("\"status\": 23");
  const std::size_t done = run.out.find("\"old\": \"0.064\"");
  ASSERT_NE(refused, std::string::npos) << run.out;
  ASSERT_NE(done, std::string::npos) << run.out;
  EXPECT_LT(refused, done);
  EXPECT_TRUE(Contains(run.out, "\"serial\": \"SN 42/<b>\"")) << run.out;
  EXPECT_TRUE(Contains(run.out, "\"command\": \"set\""));
  EXPECT_TRUE(Contains(run.out, "\"where\": \"live\""));

  run = RunTool("--journal '" + journal_.Path() + "' history --serial 'SN 42/<b>' KVP");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "refused: status 23")) << run.out;
  EXPECT_TRUE(Contains(run.out, "0.064 (")) << run.out;  // the old raw value beside it

  // --no-journal leaves no line.
  const std::string lines = Slurp(journal_.File("SN%2042%2F%3Cb%3E.journal"));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(Tool("--no-journal set KVP 0.07").status, 0);
  EXPECT_EQ(Slurp(journal_.File("SN%2042%2F%3Cb%3E.journal")), lines);
}

TEST_F(Journal, UndoPutsBackAndRefusesWhatMovedOn) {
  ASSERT_EQ(Tool("set KVP 0.08").status, 0);
  ASSERT_EQ(Tool("set KVI 2").status, 0);
  const std::string kvi = Get("KVI");
  ToolRun run = Tool("undo 2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(Get("KVP"), "KVP = 0.064")) << Get("KVP");
  EXPECT_NE(Get("KVI"), kvi);
  // The undos are journaled, and what they put back is not undone again.
  run = Tool("undo");
  EXPECT_TRUE(Contains(run.out, "nothing to undo")) << run.out << run.err;

  // Someone changed KVP since the journaled change: undo refuses and changes nothing.
  ASSERT_EQ(Tool("set KVP 0.09").status, 0);
  ASSERT_EQ(Tool("--no-journal set KVP 0.05").status, 0);
  const std::string moved = Get("KVP");
  run = Tool("undo");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "KVP is")) << run.err;
  EXPECT_EQ(Get("KVP"), moved);
  run = Tool("undo --force");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(Get("KVP"), "KVP = 0.064")) << Get("KVP");
}

TEST_F(Journal, AFolderThatCannotBeMadeStopsTheChangeBeforeTheDrive) {
  const std::string before = Get("KVP");
  const ToolRun run = RunTool("--port 7 --journal /proc/velmo-journal set KVP 0.08", sim_.Env(7));
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "--no-journal")) << run.err;
  EXPECT_EQ(Get("KVP"), before);
}

}  // namespace
