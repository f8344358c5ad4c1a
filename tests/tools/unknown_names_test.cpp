// Variable names the catalogue does not know: every command that takes names
// says so in one line, with the closest catalogue names when there are any,
// and fails with exit status 1.
#include <gtest/gtest.h>

#include <string>

#include "tools/tool_runner.h"

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

TEST(UnknownNames, SuggestTheClosestCatalogueNames) {
  struct Case {
    const char* args;
    const char* err;
  };
  const Case cases[] = {
      // Offline image: the library's status 8 is explained.
      {"get NOPE", "velmo: get NOPE failed: status 8: unknown variable 'NOPE' (see velmo vars)\n"},
      {"get KVPP",
       "velmo: get KVPP failed: status 8: unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)\n"},
      {"--node 1 get KVP kpv",
       "velmo: get kpv failed: status 8: unknown variable 'kpv' (did you mean KPP, KVP?)\n"},
      {"--node 2 set opmod Velocity",
       "velmo: set opmod failed: status 8: unknown variable 'opmod' (did you mean OpMode?)\n"},
      {"--node 2 set SerialNumber abc",
       "velmo: set SerialNumber failed: status 8: unknown variable 'SerialNumber' (did you mean "
       "SerialNum?)\n"},
      {"--node 3 prop HstSt",
       "velmo: prop HstSt failed: status 8: unknown variable 'HstSt' (did you mean HstSet, "
       "HSOT?)\n"},
      // A letter swapped, one missing, one too many.
      {"var KPV", "velmo: unknown variable 'KPV' (did you mean KPP, KVP?)\n"},
      {"var ILmtPlu", "velmo: unknown variable 'ILmtPlu' (did you mean ILmtPlus?)\n"},
      {"var Modell", "velmo: unknown variable 'Modell' (did you mean Model?)\n"},
      {"var X", "velmo: unknown variable 'X' (see velmo vars)\n"},
      {"enum OpMod", "velmo: unknown variable 'OpMod' (did you mean OpMode?)\n"},
      // On the drive.
      {"--sim get VBus KVPP",
       "velmo: unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)\n"},
      {"--sim set hstst 75", "velmo: unknown variable 'hstst' (did you mean HstSet, HSOT?)\n"},
      {"--sim raw VBUSS", "velmo: unknown variable 'VBUSS' (did you mean VBus, VBusOV, VBusRG?)\n"},
      {"--sim sample HstSt 2", "velmo: unknown variable 'HstSt' (did you mean HstSet, HSOT?)\n"},
      {"--sim watch VBus KVPP --count 1",
       "velmo: unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// Names that are known, in any letter case, are not taken for unknown ones.
TEST(UnknownNames, KnownNamesInAnyCaseStillWork) {
  const ToolRun run = RunTool("--node 1 --model 28 --logic 3 get kvp OPMODE");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "KVP = 0.064 Arms/rad/sec\nOpMode = 2 (SetupS2-1)\n");
  const ToolRun raw = RunTool("--sim raw CmdGain");  // a variable, but not in the registers
  EXPECT_EQ(raw.status, 1);
  EXPECT_EQ(raw.err, "velmo: 'CmdGain' has no register map entry (see velmo vars)\n");
}

}  // namespace
