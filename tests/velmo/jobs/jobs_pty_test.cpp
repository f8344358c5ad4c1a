// The jobs on a virtual drive behind a pseudo-terminal, reached through the
// system serial port: what each set sequence changes in the drive's register
// file and EEPROM, and what it must leave as it was, over a covering sample
// of drives (every model, logic version 2 to 4, both editions, firmware
// 3.2B, 3.2N and S1.0C; VELMO_JOBS_ALL_DRIVES=1 runs every combination).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"
#include "velmo/jobs/jobs.h"
#include "velmo/online/register_map.h"

namespace velmo::jobs {
namespace {

using testing::Capture;
using testing::Differences;
using testing::DriveMemory;
using testing::Lines;

struct DriveCase {
  int model;
  int logic;
  const char* firmware;
  sim::Edition edition;
};

std::string Name(const DriveCase& d) {
  std::string firmware = d.firmware;
  for (char& c : firmware) {
    if (c == '.') c = '_';
  }
  return "m" + std::to_string(d.model) + "_l" + std::to_string(d.logic) + "_" + firmware + "_" +
         (d.edition == sim::Edition::Analog ? "ANL" : "FBN");
}

// Every model once; each logic version, edition and firmware text more than once.
std::vector<DriveCase> Drives() {
  const sim::Edition anl = sim::Edition::Analog;
  const sim::Edition fbn = sim::Edition::Fieldbus;
  std::vector<DriveCase> drives = {
      {14, 2, "3.2B", anl}, {15, 3, "3.2N", fbn}, {26, 4, "S1.0C", anl}, {27, 2, "3.2N", fbn},
      {28, 3, "S1.0C", anl}, {29, 4, "3.2B", fbn}, {30, 2, "S1.0C", fbn}, {31, 3, "3.2B", anl},
  };
  const char* all = std::getenv("VELMO_JOBS_ALL_DRIVES");
  if (all == nullptr || std::string(all) != "1") return drives;
  drives.clear();
  for (int model : {14, 15, 26, 27, 28, 29, 30, 31}) {
    for (int logic : {2, 3, 4}) {
      for (const char* firmware : {"3.2B", "3.2N", "S1.0C"}) {
        for (sim::Edition edition : {anl, fbn}) drives.push_back({model, logic, firmware, edition});
      }
    }
  }
  return drives;
}

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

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

// The lines where two texts differ: "3: A | B".
Lines TextDifferences(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = SplitLines(a);
  const std::vector<std::string> y = SplitLines(b);
  Lines out;
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string p = i < x.size() ? x[i] : "(none)";
    const std::string q = i < y.size() ? y[i] : "(none)";
    if (p != q) out.push_back(std::to_string(i + 1) + ": " + p + " | " + q);
  }
  return out;
}

// The name of a parameter line ("KVP              = 0.064"), empty for others.
std::string LineName(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  std::string name = line.substr(0, eq);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The file with the value of every line of name replaced.
std::string WithValue(const std::string& text, const std::string& name, const std::string& value) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& l : lines) {
    if (LineName(l) == name) l = l.substr(0, l.find('=') + 1) + " " + value;
  }
  return JoinLines(lines);
}

// The four header lines of a file and the lines of the names given, in order.
std::string OnlyLines(const std::string& text, const std::set<std::string>& names) {
  std::vector<std::string> lines = SplitLines(text);
  std::vector<std::string> kept(lines.begin(), lines.begin() + 4);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (names.count(LineName(lines[i])) != 0) kept.push_back(lines[i]);
  }
  return JoinLines(kept);
}

// The register and cell bytes a variable spans: the differences a change of
// it may make ("reg 61", "cell 23").
std::set<std::string> BytesOf(const std::set<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& name : names) {
    const online::RegEntry* e = online::FindRegEntry(name);
    if (e == nullptr) continue;
    const int32_t span = std::max<int32_t>(1, online::ByteSpan(*e));
    for (int32_t i = -(span - 1); i <= span - 1; ++i) {
      if (e->reg >= 0) out.insert("reg " + std::to_string(e->reg + i));
      if (e->cell >= 0) out.insert("cell " + std::to_string(e->cell + i));
    }
  }
  return out;
}

// The differences outside the bytes allowed to change.
Lines Outside(const Lines& differences, const std::set<std::string>& allowed) {
  Lines out;
  for (const std::string& d : differences) {
    if (allowed.count(d.substr(0, d.find(':'))) == 0) out.push_back(d);
  }
  return out;
}

// The variables of one set, as the connected drive has them.
std::set<std::string> VariablesOfSet(bool mfg) {
  std::set<std::string> names;
  for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
    char name[24] = {};
    if (!GetVarName_Velmo(n, name)) continue;
    uint8_t yes = 0;
    if ((mfg ? MfgNVPara_Velmo(name, &yes) : UserNVPara_Velmo(name, &yes)) && yes) {
      names.insert(name);
    }
  }
  return names;
}

// A variable's bits in the register file or the EEPROM: its field of the top
// byte, then the lower bytes beneath it.
int64_t FieldOf(const DriveMemory& m, const online::RegEntry& e, bool cells) {
  const int32_t top = cells ? e.cell : e.reg;
  const int32_t limit = cells ? sim::Drive::kCells : sim::Drive::kRegisters;
  if (top < 0 || top >= limit) return -1;
  const auto byte = [&](int32_t at) -> int64_t {
    if (at < 0 || at >= limit) return 0;
    return cells ? m.cells[static_cast<std::size_t>(at)].data : m.regs[static_cast<std::size_t>(at)];
  };
  const int32_t low = e.highBit - e.bitWidth + 1;
  int64_t value = (byte(top) >> low) & ((1 << e.bitWidth) - 1);
  const int32_t span = std::max<int32_t>(1, online::ByteSpan(e));
  for (int32_t i = 1; i < span; ++i) value = (value << 8) | byte(top - i);
  return value;
}

// The variables of the catalogue whose bits differ between two captures,
// "KVP reg" / "KVP cell".
std::set<std::string> ChangedVariables(const DriveMemory& before, const DriveMemory& after) {
  std::set<std::string> out;
  for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
    char name[24] = {};
    if (!GetVarName_Velmo(n, name)) continue;
    const online::RegEntry* e = online::FindRegEntry(name);
    if (e == nullptr || e->convCode == online::kCodeBiQuad) continue;
    if (e->reg >= 0 && !testing::IsPortOrLive(e->reg) && FieldOf(before, *e, false) != FieldOf(after, *e, false)) {
      out.insert(std::string(name) + " reg");
    }
    if (FieldOf(before, *e, true) != FieldOf(after, *e, true)) out.insert(std::string(name) + " cell");
  }
  return out;
}

std::set<std::string> Without(const std::set<std::string>& changed, const std::set<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& c : changed) {
    if (names.count(c.substr(0, c.find(' '))) == 0) out.insert(c);
  }
  return out;
}

std::set<std::string> Within(const std::set<std::string>& changed, const std::set<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& c : changed) {
    if (names.count(c.substr(0, c.find(' '))) != 0) out.insert(c);
  }
  return out;
}

// The value word of a variable's first line in a file.
std::string ValueOf(const std::string& text, const std::string& name) {
  for (const std::string& l : SplitLines(text)) {
    if (LineName(l) != name) continue;
    std::istringstream words(l.substr(l.find('=') + 1));
    std::string value;
    words >> value;
    return value;
  }
  return "";
}

Lines OnlyRegisters(const Lines& differences) {
  Lines out;
  for (const std::string& d : differences) {
    if (d.rfind("reg ", 0) == 0) out.push_back(d);
  }
  return out;
}

class JobsOnADrive : public testing::PtyDriveTest, public ::testing::WithParamInterface<DriveCase> {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    config.model = GetParam().model;
    config.logic = GetParam().logic;
    config.firmware = GetParam().firmware;
    config.edition = GetParam().edition;
    StartDrive(15, config, 115200);
    if (!drive_) return;
    ASSERT_TRUE(folder_.Ready());
    ASSERT_TRUE(Refresh().ok());
  }

  std::string File(const std::string& name) const { return folder_.File(name); }

  velmo::testing::TempFolder folder_{"velmo-jobs"};
};

const Set kSets[] = {Set::kUser, Set::kMfg};
// The defaults' context (10) with "out of range".
constexpr int32_t kRefusedDefault = 100023;
const char* SetWord(Set s) { return s == Set::kUser ? "user" : "mfg"; }

// Backup, restore, backup: the same file, and the drive as it was.
TEST_P(JobsOnADrive, BackupRestoreBackupChangesNothing) {
  ASSERT_TRUE(drive_);
  for (Set set : kSets) {
    SCOPED_TRACE(SetWord(set));
    const DriveMemory before = Capture(*drive_);
    ASSERT_TRUE(Backup(set, File("one.txt")).ok());
    const Outcome restored = Restore(set, File("one.txt"));
    ASSERT_TRUE(restored.ok()) << restored.status << " " << restored.step << " " << restored.at;
    EXPECT_TRUE(restored.warnings.empty());
    EXPECT_EQ(Differences(before, Capture(*drive_)), Lines{});
    ASSERT_TRUE(Backup(set, File("two.txt")).ok());
    EXPECT_EQ(TextDifferences(Slurp(File("one.txt")), Slurp(File("two.txt"))), Lines{});
  }
}

// A backup holds each variable once.
TEST_P(JobsOnADrive, ABackupGivesEachVariableOnce) {
  ASSERT_TRUE(drive_);
  for (Set set : kSets) {
    SCOPED_TRACE(SetWord(set));
    ASSERT_TRUE(Backup(set, File("b.txt")).ok());
    std::set<std::string> seen;
    int lines = 0;
    for (const std::string& l : SplitLines(Slurp(File("b.txt")))) {
      const std::string name = LineName(l);
      if (name.empty()) continue;
      ++lines;
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
    EXPECT_GT(lines, 20);
  }
}

// A backup with one variable changed, or a file with only a few, restored:
// the drive changes in those variables' bytes and nowhere else, in the
// EEPROM and in the live registers.
TEST_P(JobsOnADrive, ARestoredFileChangesExactlyWhatItCarries) {
  ASSERT_TRUE(drive_);
  ASSERT_TRUE(Backup(Set::kUser, File("b.txt")).ok());
  const std::string backup = Slurp(File("b.txt"));
  const std::string kvi = ValueOf(backup, "KVI") == "12.000000" ? "15" : "12";
  const struct {
    const char* what;
    std::string text;
    std::set<std::string> changed;
  } cases[] = {
      {"one changed", WithValue(backup, "KVP", "0.08"), {"KVP"}},
      {"only a few", WithValue(WithValue(OnlyLines(backup, {"KVP", "KPP"}), "KVP", "0.09"), "KPP",
                               "7"),
       {"KVP", "KPP"}},
      {"one line", OnlyLines(WithValue(backup, "KVI", kvi), {"KVI"}), {"KVI"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(Restore(Set::kUser, File("b.txt")).ok());
    const DriveMemory before = Capture(*drive_);
    Spit(File("edited.txt"), k.text);
    const Outcome o = Restore(Set::kUser, File("edited.txt"));
    ASSERT_TRUE(o.ok()) << o.status << " " << o.step << " " << o.at;
    const DriveMemory after = Capture(*drive_);
    EXPECT_EQ(Outside(Differences(before, after), BytesOf(k.changed)), Lines{});
    const std::set<std::string> changed = ChangedVariables(before, after);
    EXPECT_EQ(Without(changed, k.changed), std::set<std::string>{});
    // Each variable the file changed, in both stores.
    std::set<std::string> expected;
    for (const std::string& name : k.changed) {
      expected.insert(name + " reg");
      expected.insert(name + " cell");
    }
    EXPECT_EQ(Within(changed, k.changed), expected);
    // Both stores now hold the file: nothing to tell apart.
    std::vector<DiffRow> rows;
    for (Where store : {Where::kLive, Where::kEeprom}) {
      Side file;
      file.file = File("edited.txt");
      Side drive;
      drive.where = store;
      ASSERT_TRUE(Diff(file, drive, nullptr, &rows).ok());
      EXPECT_TRUE(rows.empty()) << rows.front().name;
    }
  }
}

// Defaults on the drive, user then manufacturing and the other way round:
// each leaves the other set's EEPROM cells as they were and the live
// registers untouched.
TEST_P(JobsOnADrive, DefaultsLeaveTheOtherSetAlone) {
  ASSERT_TRUE(drive_);
  const std::set<std::string> sets[2] = {VariablesOfSet(false), VariablesOfSet(true)};
  ASSERT_FALSE(sets[0].empty());
  ASSERT_FALSE(sets[1].empty());
  ASSERT_TRUE(Backup(Set::kUser, File("user.txt")).ok());
  ASSERT_TRUE(Backup(Set::kMfg, File("mfg.txt")).ok());
  for (const bool userFirst : {true, false}) {
    SCOPED_TRACE(userFirst ? "user first" : "mfg first");
    ASSERT_TRUE(Restore(Set::kMfg, File("mfg.txt")).ok());
    ASSERT_TRUE(Restore(Set::kUser, File("user.txt")).ok());
    for (const Set set : userFirst ? std::vector<Set>{Set::kUser, Set::kMfg}
                                   : std::vector<Set>{Set::kMfg, Set::kUser}) {
      SCOPED_TRACE(SetWord(set));
      const DriveMemory before = Capture(*drive_);
      const Outcome o = Defaults(set, 0);
      const DriveMemory after = Capture(*drive_);
      if (o.status == kRefusedDefault) {
        // A default the drive's register cannot hold (the DeadBand of the
        // narrow register) is refused: then nothing changed at all.
        EXPECT_EQ(Differences(before, after), Lines{});
        continue;
      }
      ASSERT_TRUE(o.ok()) << o.status << " " << o.step << " " << o.at;
      const std::set<std::string>& other = sets[set == Set::kUser ? 1 : 0];
      const std::set<std::string>& own = sets[set == Set::kUser ? 0 : 1];
      // A variable of both sets counts as the set's own.
      std::set<std::string> otherOnly;
      for (const std::string& name : other) {
        if (own.count(name) == 0) otherOnly.insert(name);
      }
      EXPECT_EQ(Within(ChangedVariables(before, after), otherOnly), std::set<std::string>{});
      EXPECT_EQ(OnlyRegisters(Differences(before, after)), Lines{});
    }
  }
}

// A diff compares what both sides hold, each from where it says: a
// manufacturing backup (which also carries user variables) against the
// EEPROM and the live registers it came from, and a manufacturing file
// against a user file, show nothing; a user file with one change shows that.
TEST_P(JobsOnADrive, ADiffComparesWhatBothSidesHold) {
  ASSERT_TRUE(drive_);
  ASSERT_TRUE(Backup(Set::kMfg, File("m.txt")).ok());
  ASSERT_TRUE(Backup(Set::kUser, File("u.txt")).ok());
  Spit(File("u2.txt"), WithValue(Slurp(File("u.txt")), "KVP", "0.08"));
  Side mfgFile;
  mfgFile.file = File("m.txt");
  Side userFile;
  userFile.file = File("u.txt");
  Side changed;
  changed.file = File("u2.txt");
  Side live;
  live.where = Where::kLive;
  Side eeprom;
  eeprom.where = Where::kEeprom;
  const struct {
    const char* what;
    const Side& a;
    const Side& b;
    std::vector<std::string> rows;
  } cases[] = {
      {"mfg file, EEPROM", mfgFile, eeprom, {}},
      {"mfg file, live", mfgFile, live, {}},
      {"mfg file, user file", mfgFile, userFile, {}},
      {"user file, changed user file", userFile, changed, {"KVP"}},
      {"mfg file, changed user file", mfgFile, changed, {"KVP"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<DiffRow> rows;
    const Outcome o = Diff(k.a, k.b, nullptr, &rows);
    ASSERT_TRUE(o.ok()) << o.status << " " << o.step;
    std::vector<std::string> names;
    for (const DiffRow& r : rows) names.push_back(r.name + " " + r.a + " " + r.b);
    std::vector<std::string> expected;
    for (const DiffRow& r : rows) {
      if (std::find(k.rows.begin(), k.rows.end(), r.name) != k.rows.end()) {
        expected.push_back(r.name + " " + r.a + " " + r.b);
      }
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(rows.size(), k.rows.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, JobsOnADrive, ::testing::ValuesIn(Drives()),
                         [](const ::testing::TestParamInfo<DriveCase>& param) {
                           return Name(param.param);
                         });

}  // namespace
}  // namespace velmo::jobs
