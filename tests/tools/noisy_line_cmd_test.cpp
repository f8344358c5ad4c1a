// set and get on a line that loses replies, run as a user would against a
// velmo-sim of their own: a value whose encoding takes the drive's logic
// version comes through right or the command fails; it never shows, nor
// writes, a value encoded for another logic version, nor one without its unit.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/sim_process.h"
#include "tools/tool_runner.h"

namespace velmo::testing {
namespace {

TEST(NoisyLineCommands, SetAndGetAreRightOrFail) {
  struct Case {
    const char* name;
    const char* values[2];  // written in turn
    const char* shown[2];   // what set and get print for them on a clean line
    const char* initial;    // what get prints before any set
  } cases[] = {
      {"KVI", {"4.909", "0.614"}, {"KVI = 4.909 Hz\n", "KVI = 0.614 Hz\n"}, "KVI = 4.909 Hz\n"},
      {"ARF0",
       {"194.304", "12.144"},
       {"ARF0 = 194.304 Hz\n", "ARF0 = 12.144 Hz\n"},
       "ARF0 = 194.304 Hz\n"},
      {"ARF1",
       {"60.72", "24.29"},
       {"ARF1 = 60.72 Hz\n", "ARF1 = 24.288 Hz\n"},
       "ARF1 = 971.52 Hz\n"},
  };
  SimProcess sim("velmo-noisy");
  for (int n : {5, 11, 13}) {
    SCOPED_TRACE("drop every " + std::to_string(n));
    ASSERT_TRUE(sim.Start("--drop-every " + std::to_string(n))) << "velmo-sim did not start";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // What the drive may hold: a failed set may or may not have written.
      std::set<std::string> held = {c.initial};
      // The drive counts requests across runs: each run meets its drops elsewhere.
      for (int run = 0; run < 4; ++run) {
        const std::string set = std::string("set ") + c.name + " " + c.values[run % 2];
        const ToolRun s = RunTool("--port 5 " + set, sim.Env(5));
        if (s.status == 0) {
          EXPECT_EQ(s.out, c.shown[run % 2]) << set;
          held = {c.shown[run % 2]};
        } else {
          EXPECT_EQ(s.status, 1) << set;
          EXPECT_EQ(s.err.rfind("velmo: ", 0), 0u) << s.err;
          held.insert(c.shown[run % 2]);
        }
        const ToolRun g = RunTool(std::string("--port 5 get ") + c.name, sim.Env(5));
        if (g.status == 0) {
          EXPECT_EQ(held.count(g.out), 1u) << "get " << c.name << " showed " << g.out;
          held = {g.out};
        } else {
          EXPECT_EQ(g.status, 1);
          EXPECT_EQ(g.err.rfind("velmo: ", 0), 0u) << g.err;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmo::testing

#endif
