// The set commands of the tool as a user runs them, against a virtual drive
// this test serves on a pseudo-terminal, so that the drive's whole register
// file and EEPROM can be compared before and after: backup, restore and
// backup again give the same file and change nothing; a file changes exactly
// what it carries; diff compares what both sides hold; a file that gives one
// variable two values is warned of; a refused line is named however far down
// it is. Over a covering sample of drives (every model, logic version 2 to 4,
// both editions, firmware 3.2B, 3.2N and S1.0C).
// velmo-sim serves a pseudo-terminal: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tools/tool_runner.h"

namespace velmo::testing {
namespace {

struct DriveCase {
  int model;
  int logic;
  const char* firmware;
  sim::Edition edition;
};

std::string CaseName(const DriveCase& d) {
  std::string firmware = d.firmware;
  for (char& c : firmware) {
    if (c == '.') c = '_';
  }
  return "m" + std::to_string(d.model) + "_l" + std::to_string(d.logic) + "_" + firmware + "_" +
         (d.edition == sim::Edition::Analog ? "ANL" : "FBN");
}

const DriveCase kDrives[] = {
    {14, 3, "S1.0C", sim::Edition::Fieldbus}, {15, 4, "3.2B", sim::Edition::Analog},
    {26, 2, "3.2N", sim::Edition::Analog},    {27, 3, "3.2B", sim::Edition::Fieldbus},
    {28, 4, "3.2N", sim::Edition::Fieldbus},  {29, 2, "S1.0C", sim::Edition::Analog},
    {30, 3, "3.2N", sim::Edition::Analog},    {31, 4, "S1.0C", sim::Edition::Fieldbus},
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string LineName(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  std::string name = line.substr(0, eq);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string WithValue(const std::string& text, const std::string& name, const std::string& value) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& l : lines) {
    if (LineName(l) == name) l = l.substr(0, l.find('=') + 1) + " " + value;
  }
  return JoinLines(lines);
}

std::string OnlyLines(const std::string& text, const std::set<std::string>& names) {
  std::vector<std::string> lines = SplitLines(text);
  std::vector<std::string> kept(lines.begin(), lines.begin() + 4);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (names.count(LineName(lines[i])) != 0) kept.push_back(lines[i]);
  }
  return JoinLines(kept);
}

void Spit(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A virtual drive served from this process on a pseudo-terminal, as port 5
// of the tool runs.
class DriveServed {
 public:
  bool Start(const DriveCase& d) {
    if (platform::OpenPseudoTerminal() == nullptr) return false;
    sim::DriveConfig config;
    config.model = d.model;
    config.logic = d.logic;
    config.firmware = d.firmware;
    config.edition = d.edition;
    drive_ = std::make_unique<sim::Drive>(config);
    drive_->SetEepromDelayMs(0);
    server_ = std::make_unique<sim::PtyServer>(*drive_);
    return server_->Start();
  }
  ~DriveServed() {
    if (server_) server_->Stop();
  }
  sim::Drive& Drive() { return *drive_; }
  std::string Env() const { return "env VELMO_COM5='" + server_->DevicePath() + "'"; }

 private:
  std::unique_ptr<sim::Drive> drive_;
  std::unique_ptr<sim::PtyServer> server_;
};

class SetCommandsOnADrive : public ::testing::TestWithParam<DriveCase> {
 protected:
  void SetUp() override {
    if (!served_.Start(GetParam())) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(folder_.Ready());
  }
  ToolRun Run(const std::string& args) { return RunTool("--port 5 " + args, served_.Env()); }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string Quoted(const std::string& name) const { return "'" + folder_.File(name) + "'"; }

  DriveServed served_;
  TempFolder folder_{"velmo-jobs-tool"};
};

// backup -> restore -> backup: the same file, and the register file and the
// EEPROM as they were; for both sets.
TEST_P(SetCommandsOnADrive, BackupRestoreBackupChangesNothing) {
  for (const char* mfg : {"", " --mfg"}) {
    SCOPED_TRACE(mfg);
    const DriveMemory before = Capture(served_.Drive());
    ToolRun r = Run("backup " + Quoted("one.txt") + mfg);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run("restore " + Quoted("one.txt") + mfg);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Differences(before, Capture(served_.Drive())), Lines{});
    ASSERT_EQ(Run("backup " + Quoted("two.txt") + mfg).status, 0);
    EXPECT_EQ(Slurp(Path("two.txt")), Slurp(Path("one.txt")));
  }
}

// A backup with one variable changed and a file of two variables, restored:
// the drive changes, and diff (live and EEPROM) shows nothing against the
// file; a backup taken after differs from the first in those lines only.
TEST_P(SetCommandsOnADrive, ARestoredFileChangesOnlyWhatItCarries) {
  ASSERT_EQ(Run("backup " + Quoted("b.txt")).status, 0);
  const std::string backup = Slurp(Path("b.txt"));
  const struct {
    const char* what;
    std::string text;
    std::set<std::string> names;
  } cases[] = {
      {"one changed", WithValue(backup, "KVP", "0.08"), {"KVP"}},
      {"two carried", WithValue(WithValue(OnlyLines(backup, {"KVP", "KPP"}), "KVP", "0.09"), "KPP",
                                "7"),
       {"KVP", "KPP"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(Run("restore " + Quoted("b.txt")).status, 0);
    const DriveMemory before = Capture(served_.Drive());
    Spit(Path("edited.txt"), k.text);
    const ToolRun r = Run("restore " + Quoted("edited.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Differences(before, Capture(served_.Drive())), Lines{});
    for (const char* diff : {"diff ", "diff --nv "}) {
      const ToolRun d = Run(diff + Quoted("edited.txt"));
      EXPECT_EQ(d.status, 0) << d.err;
      EXPECT_EQ(d.out, "") << diff;
    }
    ASSERT_EQ(Run("backup " + Quoted("after.txt")).status, 0);
    const std::vector<std::string> a = SplitLines(backup);
    const std::vector<std::string> b = SplitLines(Slurp(Path("after.txt")));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (k.names.count(LineName(a[i])) != 0) continue;
      EXPECT_EQ(a[i], b[i]);
    }
  }
}

// A manufacturing backup also carries user variables: diff reads them from
// the drive too, live and from the EEPROM, and against a user file compares
// only what both files hold.
TEST_P(SetCommandsOnADrive, DiffComparesWhatBothSidesHold) {
  ASSERT_EQ(Run("backup " + Quoted("m.txt") + " --mfg").status, 0);
  ASSERT_EQ(Run("backup " + Quoted("u.txt")).status, 0);
  for (const std::string& args : {"diff " + Quoted("m.txt"), "diff --nv " + Quoted("m.txt")}) {
    SCOPED_TRACE(args);
    const ToolRun r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  for (const std::string& args : {"diff " + Quoted("m.txt") + " " + Quoted("u.txt"),
                                  "diff " + Quoted("u.txt") + " " + Quoted("m.txt")}) {
    SCOPED_TRACE(args);
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, SetCommandsOnADrive, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<DriveCase>& param) {
                           return CaseName(param.param);
                         });

class SetFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!served_.Start({28, 3, "3.2B", sim::Edition::Analog})) GTEST_SKIP() << "no pseudo-terminals";
    ASSERT_TRUE(folder_.Ready());
  }
  ToolRun Run(const std::string& args) { return RunTool("--port 5 " + args, served_.Env()); }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string Quoted(const std::string& name) const { return "'" + folder_.File(name) + "'"; }

  DriveServed served_;
  TempFolder folder_{"velmo-jobs-files"};
};

// A backup lists each variable once; a file that gives one variable two
// values (a backup of the old form with its first KIP line edited) is warned
// of by restore, load and diff, naming the line that wins, which is the one
// that counts.
TEST_F(SetFileCommands, AVariableGivenTwiceIsWarnedOf) {
  ASSERT_EQ(Run("backup " + Quoted("b.txt")).status, 0);
  const std::vector<std::string> lines = SplitLines(Slurp(Path("b.txt")));
  std::set<std::string> seen;
  int kipLine = 0;  // parameter line of KIP
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string name = LineName(lines[i]);
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    if (name == "KIP") kipLine = static_cast<int>(i) - 3;
  }
  ASSERT_GT(kipLine, 0);
  // As a backup of the old form read: KIP given again further down, the
  // first KIP line edited.
  std::vector<std::string> twice = lines;
  twice.push_back(lines[static_cast<std::size_t>(kipLine + 3)]);
  twice[static_cast<std::size_t>(kipLine + 3)] = "KIP              = 3.5";
  Spit(Path("twice.txt"), JoinLines(twice));
  const int winner = static_cast<int>(twice.size()) - 4;
  const std::string warning = "KIP is given two values (3.5 on line " + std::to_string(kipLine);
  const std::string wins = "line " + std::to_string(winner) + " wins";
  const struct {
    std::string args;
    bool link;
  } cases[] = {
      {"restore " + Quoted("twice.txt"), true},
      {"diff " + Quoted("twice.txt"), true},
      {"--node 2 load user " + Quoted("twice.txt"), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    const ToolRun r = k.link ? Run(k.args) : RunTool(k.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("velmo: warning: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(wins), std::string::npos) << r.err;
  }
  // The winning line is what the drive took: nothing differs from the backup.
  EXPECT_EQ(Run("diff " + Quoted("b.txt")).out, "");
}

// A refused parameter line far down a file is named by its own number and
// variable, not the last number the status code can carry.
TEST_F(SetFileCommands, ARefusedLinePastNinetyNineIsNamed) {
  ASSERT_EQ(Run("backup " + Quoted("b.txt")).status, 0);
  std::vector<std::string> lines = SplitLines(Slurp(Path("b.txt")));
  const std::vector<std::string> params(lines.begin() + 4, lines.end());
  while (lines.size() < 4 + 130) lines.insert(lines.end(), params.begin(), params.end());
  lines.resize(4 + 130);
  lines[4 + 111] = "OpMode           = Sideways";  // parameter line 112
  Spit(Path("bad.txt"), JoinLines(lines));
  const struct {
    std::string args;
    bool link;
    std::string err;
  } cases[] = {
      {"--node 2 load user " + Quoted("bad.txt"), false,
       "velmo: load " + Path("bad.txt") + ": line 112, OpMode failed: status 599"},
      {"restore " + Quoted("bad.txt"), true,
       "velmo: restore " + Path("bad.txt") + ": " + Path("bad.txt") + " line 112, OpMode failed"},
      {"--file " + Quoted("bad.txt") + " write user", true, "line 112, OpMode failed"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    const ToolRun r = k.link ? Run(k.args) : RunTool(k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
  }
}

// Offline, the default user set and then the manufacturing one (and the other
// way round): each leaves the set applied before as it was.
TEST(SetDefaultsCommands, EachDefaultSetLeavesTheOther) {
  TempFolder folder("velmo-jobs-defaults");
  ASSERT_TRUE(folder.Ready());
  for (const char* model : {"26", "28", "31"}) {
    for (const bool userFirst : {true, false}) {
      SCOPED_TRACE(std::string(model) + (userFirst ? " user first" : " mfg first"));
      const std::string image = folder.File(std::string("n") + model + (userFirst ? "u" : "m") + ".txt");
      const std::string base = "--node 1 --model " + std::string(model) + " --file '" + image + "' ";
      const char* first = userFirst ? "user" : "mfg";
      const char* second = userFirst ? "mfg" : "user";
      ASSERT_EQ(RunTool(base + "defaults " + first).status, 0);
      const std::string kept = Slurp(userFirst ? image : image + ".mfg");
      const ToolRun r = RunTool(base + "defaults " + second);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Slurp(userFirst ? image : image + ".mfg"), kept);
    }
  }
}

}  // namespace
}  // namespace velmo::testing

#endif
