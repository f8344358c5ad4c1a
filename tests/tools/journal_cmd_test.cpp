// The change journal as the tool keeps it: set, history and undo on a
// virtual drive over a pseudo-terminal, across separate tool runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"
#include "velmo.h"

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

namespace {

// The drive's whole register file and EEPROM, read through the library in
// this process while no tool run holds the port.
struct DriveImage {
  std::vector<int32_t> registers;
  std::vector<std::pair<int32_t, int32_t>> cells;
};

DriveImage ReadDrive(const SimProcess& sim) {
  DriveImage image;
  setenv("VELMO_COM8", sim.Device().c_str(), 1);
  EXPECT_EQ(UsePort(8, 19200, 1, 0, 0, nullptr), 1);
  for (int32_t a = 0; a < 128; ++a) {
    int32_t v = -1;
    EXPECT_EQ(ReadUnitFPGA_Velmo(a, &v), 1) << a;
    image.registers.push_back(v);
  }
  for (int32_t c = 0; c < 256; ++c) {
    int32_t tag = -1, v = -1;
    EXPECT_EQ(ReadUnitEEPROM_Velmo(c, &tag, &v), 1) << c;
    image.cells.emplace_back(tag, v);
  }
  ClosePort();
  return image;
}

// Registers the drive refreshes by itself, and those through which the host
// talks to the EEPROM, the feedback device, the motor memories, the fault
// history and the programming port: no settings.
bool IsSetting(std::size_t r) {
  static const std::set<std::size_t> kNot = {
      0,  20, 28, 29, 30, 31, 38, 45, 46, 47, 49, 51, 54, 55, 56, 57, 63, 67, 68, 69, 70, 71,
      72, 73, 86, 87, 119, 120, 17, 18, 19, 22, 23, 24, 26, 27, 42, 43, 44, 58, 62, 75, 77, 108};
  return kNot.count(r) == 0;
}

// The setting registers and EEPROM cells that differ.
std::string Changes(const DriveImage& a, const DriveImage& b) {
  std::string out;
  for (std::size_t i = 0; i < a.registers.size(); ++i)
    if (IsSetting(i) && a.registers[i] != b.registers[i]) out += " reg" + std::to_string(i);
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i] != b.cells[i]) out += " cell" + std::to_string(i);
  return out;
}

class FinerComparisons : public Journal {};

TEST_F(FinerComparisons, RestoreOnlyChangesExactlyTheNamedVariables) {
  const std::string file = journal_.File("backup.txt");
  ASSERT_EQ(Tool("backup '" + file + "'").status, 0);
  // The file asks for other KVP, KIP and KVI values; only KVP and KVI are restored.
  std::string text = Slurp(file);
  for (const auto& [name, value] : {std::pair{"KVP ", "0.090000"}, {"KIP ", "11.0"}, {"KVI ", "2.5"}}) {
    const std::size_t at = text.find(std::string("\n") + name);
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t eq = text.find('=', at);
    const std::size_t end = text.find_first_of(" \r\n", eq + 2);
    text.replace(eq + 2, end - eq - 2, value);
  }
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

  const DriveImage before = ReadDrive(sim_);
  ToolRun run = Tool("restore '" + file + "' --only kvp,KVI");
  ASSERT_EQ(run.status, 0) << run.err;
  const DriveImage live = ReadDrive(sim_);
  EXPECT_EQ(Changes(before, live), " reg16 reg52") << "only KVP's and KVI's registers";
  EXPECT_TRUE(Contains(Get("KVP"), "KVP = 0.09")) << Get("KVP");
  run = Tool("restore '" + file + "' --only KVP,KVI --nv");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string eeprom = Changes(live, ReadDrive(sim_));
  EXPECT_FALSE(eeprom.empty());
  EXPECT_EQ(eeprom.find("reg"), std::string::npos) << eeprom;

  // A name the file does not hold refuses the whole restore.
  const DriveImage held = ReadDrive(sim_);
  run = Tool("restore '" + file + "' --only KVP,NOPE");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "does not hold NOPE")) << run.err;
  EXPECT_EQ(Changes(held, ReadDrive(sim_)), "");

  // Every change is journaled, variable by variable, where it was made.
  run = Tool("history --json");
  EXPECT_TRUE(Contains(run.out, "\"name\": \"KVI\"")) << run.out;
  EXPECT_TRUE(Contains(run.out, "\"where\": \"eeprom\"")) << run.out;
  EXPECT_FALSE(Contains(run.out, "\"name\": \"KIP\"")) << run.out;
}

TEST_F(FinerComparisons, DefaultsDiffAndTheChangedFile) {
  const std::string node = "--node 2 --model 26 --file '" + journal_.File("n.txt") + "' ";
  ASSERT_EQ(RunTool(node + "defaults user").status, 0);
  ASSERT_EQ(RunTool(node + "defaults mfg").status, 0);
  ToolRun run = RunTool(node + "diff --defaults");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "right after the defaults nothing differs";
  ASSERT_EQ(RunTool(node + "set KVP 0.08 OpMode Velocity").status, 0);
  run = RunTool(node + "diff --defaults");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "KVP")) << run.out;
  EXPECT_TRUE(Contains(run.out, "OpMode")) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;

  // The changed variables alone, loaded over the defaults, give the whole image.
  const std::string changed = journal_.File("changed.txt");
  const std::string full = journal_.File("full.txt");
  ASSERT_EQ(RunTool(node + "save --changed user '" + changed + "'").status, 0);
  ASSERT_EQ(RunTool(node + "save user '" + full + "'").status, 0);
  const std::string other = "--node 3 --model 26 --file '" + journal_.File("m.txt") + "' ";
  ASSERT_EQ(RunTool(other + "defaults user").status, 0);
  ASSERT_EQ(RunTool(other + "defaults mfg").status, 0);
  ASSERT_EQ(RunTool(other + "load user '" + changed + "'").status, 0);
  run = RunTool(other + "diff '" + full + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  run = RunTool("diff --defaults '" + changed + "'");
  EXPECT_TRUE(Contains(run.out, "KVP")) << run.out << run.err;
}

TEST_F(Journal, ReportHoldsTheSetsAndShowsDriveTextsAsText) {
  ASSERT_EQ(Tool("set KVP 0.08").status, 0);
  const std::string html = journal_.File("r.html");
  const ToolRun run = Tool("report '" + html + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = Slurp(html);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_TRUE(Contains(page, "SN 42/&lt;b&gt;")) << "the serial number as text";
  // Every variable of a user backup appears with its value.
  const std::string backup = journal_.File("b.txt");
  ASSERT_EQ(Tool("backup '" + backup + "'").status, 0);
  const std::string lines = Slurp(backup);
  std::size_t checked = 0;
  for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1)) {
    const std::size_t eq = lines.find(" = ", at);
    if (eq == std::string::npos || lines.find('\n', at + 1) < eq) continue;
    std::string name = lines.substr(at + 1, lines.find(' ', at + 1) - at - 1);
    EXPECT_TRUE(Contains(page, "<td>" + name + "</td>")) << name;
    ++checked;
  }
  EXPECT_GT(checked, 20u);
  EXPECT_TRUE(Contains(page, "Change journal"));
  EXPECT_TRUE(Contains(page, "<td>KVP</td><td>live</td>"));
}

TEST_F(Journal, ReportPrintsToAPdfThroughChromium) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0 ||
      std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs chromium and pdfinfo (poppler-utils)";
  const std::string pdf = journal_.File("r.pdf");
  const ToolRun run = Tool("report '" + journal_.File("r.html") + "' --pdf '" + pdf + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  FILE* info = popen(("pdfinfo '" + pdf + "'").c_str(), "r");
  ASSERT_NE(info, nullptr);
  char buffer[4096];
  std::string out;
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, info)) > 0) out.append(buffer, n);
  pclose(info);
  // A4; each part starts a page of its own: the identity and the user set
  // (two pages), the manufacturing set and the motor data (three), the
  // faults and the journal (one).
  EXPECT_TRUE(Contains(out, "Pages:           6")) << out;
  EXPECT_TRUE(Contains(out, "(A4)")) << out;
}

}  // namespace
