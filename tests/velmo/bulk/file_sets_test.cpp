// A drive's EEPROM saved as a parameter file and a file stored back, in one
// step each; the model defaults stored in the drive with the unused cells
// erased.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "sim/drive.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tests/velmo/image_drive_fixture.h"
#include "velmo.h"
#include "velmo/bulk/transfer.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::bulk {
namespace {

using testing::Capture;
using testing::Differences;
using testing::DriveMemory;
using testing::Lines;

// A trailing carriage return is dropped, so files with either line ending compare alike. A file
// that cannot be opened gives an empty list, which is why callers check the size before indexing.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Replaces the file if it exists and ends each line, the last included, with a newline; ReadLines
// gives the same list back.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << "\n";
}

// The text before the first space: "FileVersion 3 " gives "FileVersion". A line without a space
// comes back whole, because find then returns npos.
std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// Whether a variable written after selection[i] shares one of its EEPROM
// cells (GearIn and GearOut reuse the cells of AuxFBDivisor).
bool CellsReusedLater(const catalogue::Selection& selection, std::size_t i) {
  // Every selected name must be in the register map, since the result of Find is dereferenced at
  // once.
  const online::RegEntry& e = *online::Map().Find(selection[i]->name);
  // A variable's cell is its highest one and its bytes run downwards: cell 10 with a span of 2
  // covers cells 9 to 10, so low is 9.
  const int32_t low = e.cell - online::ByteSpan(e) + 1;
  for (std::size_t j = i + 1; j < selection.size(); ++j) {
    const online::RegEntry& f = *online::Map().Find(selection[j]->name);
    // A negative cell is no EEPROM position. Without this skip, two variables that both hold -1
    // would count as overlapping.
    if (f.cell < 0) continue;
    // Two ranges overlap when each starts no later than the other ends. With 9 to 10 for e and 10
    // to 11 for f, 10 <= 10 and 11 >= 9 hold, so the cells are reused.
    if (f.cell - online::ByteSpan(f) + 1 <= e.cell && f.cell >= low) return true;
  }
  return false;
}

class FileSetsTest : public testing::ImageDriveTest {
 protected:
  // Replaces both the drive and the library state, so no node, image or drive setting is carried
  // over between cases. The old link is closed before the library is reset, and the new drive is
  // connected last. Files in folder_ survive, which lets a test store one drive's file in another.
  void ConnectModel(int model, int logic = 3) {
    sim::DriveConfig config;
    config.model = model;
    config.logic = logic;
    Disconnect();
    ResetLibrary();
    Connect(config);
  }
  // Returns a string by value; the c_str() taken from it in a call stays valid until that full
  // expression ends.
  std::string File(const char* name) const { return folder_.File(name); }

  velmo::testing::TempFolder folder_{"velmo-bulk"};
};

// Backup, disturb the EEPROM, restore: the EEPROM is as it was, and nothing
// else on the drive changed.
TEST_F(FileSetsTest, BackupThenRestoreBringsTheEepromBack) {
  ASSERT_TRUE(folder_.Ready());
  const struct {
    int model;
    int logic;
  } cases[] = {{28, 3}, {26, 4}, {15, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.model) + " logic " + std::to_string(k.logic));
    ConnectModel(k.model, k.logic);
    const DriveMemory before = Capture(drive());
    ASSERT_EQ(GetUserParamsNV_VelmoT(File("backup.txt").c_str()), 1);
    // Only the data is disturbed. The tag stays, so the cell still belongs to its variable and the
    // restore has just the value to put right.
    for (int cell : {23, 33, 29}) drive().SetCell(cell, 7, before.cells[cell].tag);
    ASSERT_EQ(SetUserParamsNV_VelmoT(File("backup.txt").c_str()), 1);
    // A completed store ends with node 0 current, unlike the refused ones in the tests below,
    // which can leave node 1.
    EXPECT_EQ(state::Nodes().currentNode, 0);
    EXPECT_EQ(Differences(before, Capture(drive())), Lines{});
  }
}

// Both kinds of file share one layout: four heading lines, the variables of AllDriveParams, then
// the variables of the set that was saved.
TEST_F(FileSetsTest, FilesListTheReadSetThenTheSavedSet) {
  ASSERT_TRUE(folder_.Ready());
  ConnectModel(28);
  const catalogue::Catalogue& cat = catalogue::Cat();
  const struct {
    int32_t (*save)(const char*);
    const char* header;
    catalogue::Selection tail;
  } cases[] = {
      {GetUserParamsNV_VelmoT, "Drive--Orvex_Base_Unit ", cat.UserNvParams()},
      {GetMfgParamsNV_VelmoT, "Drive--Orvex_Base_Unit--Mfg ", cat.MfgDriveParams()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.header);
    ASSERT_EQ(k.save(File("set.txt").c_str()), 1);
    const std::vector<std::string> lines = ReadLines(File("set.txt"));
    // Guards the indexing of the heading lines; parameters start at index 4.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], k.header);
    EXPECT_EQ(lines[1], "FileVersion 3 ");
    // Every parameter line names the next variable of the list (lines the
    // writer leaves out for this edition are skipped in the list too).
    std::vector<std::string> expected;
    for (const catalogue::Descriptor* d : cat.AllDriveParams()) expected.push_back(d->name);
    for (const catalogue::Descriptor* d : k.tail) expected.push_back(d->name);
    // next only moves forward, so the file must be a subsequence of the list. For a list A, B, C
    // the file A, C passes with B skipped, while C, A fails: after C nothing is left to match A
    // and next reaches the end.
    std::size_t next = 0;
    for (std::size_t i = 4; i < lines.size(); ++i) {
      const std::string name = NameOf(lines[i]);
      while (next < expected.size() && expected[next] != name) ++next;
      ASSERT_LT(next, expected.size()) << "line " << i + 1 << " out of order: " << name;
      ++next;
    }
    // The subsequence check alone would accept a file that stops early; this one requires the last
    // variable of the set to be there.
    EXPECT_EQ(NameOf(lines.back()), k.tail.back()->name);
  }
}

// Each refusal has its own code: the wrong kind of set, another file version, a file that cannot
// be opened, and another drive model. None of them may change the drive, so each group of attempts
// is followed by a comparison with the capture taken before it.
TEST_F(FileSetsTest, StoringAFileThatDoesNotFit) {
  ASSERT_TRUE(folder_.Ready());
  ConnectModel(28);
  ASSERT_EQ(GetUserParamsNV_VelmoT(File("user.txt").c_str()), 1);
  ASSERT_EQ(GetMfgParamsNV_VelmoT(File("mfg.txt").c_str()), 1);
  std::vector<std::string> v5 = ReadLines(File("user.txt"));
  // Only the version line differs from a file the drive would accept, so the refusal can come from
  // nothing else.
  v5[1] = "FileVersion 5 ";
  WriteLines(File("user_v5.txt"), v5);
  const DriveMemory before = Capture(drive());

  EXPECT_EQ(SetUserParamsNV_VelmoT(File("mfg.txt").c_str()), 50032);
  EXPECT_EQ(SetUserParamsNV_VelmoT(File("user_v5.txt").c_str()), 33);
  EXPECT_EQ(state::Nodes().currentNode, 1);
  // The refused store left node 1 current; the following calls are to start from node 0 again.
  ASSERT_EQ(SetNode_Velmo(0), 1);
  EXPECT_EQ(SetMfgParamsNV_VelmoT(File("user.txt").c_str()), 50032);
  EXPECT_EQ(SetUserParamsNV_VelmoT(File("missing.txt").c_str()), 50031);
  EXPECT_EQ(SetUserParamsNV_VelmoT(nullptr), 50031);
  EXPECT_EQ(Differences(before, Capture(drive())), Lines{});

  // Files of a model-28 drive on a model-29 drive (the manufacturing set as
  // the file writer writes it).
  ASSERT_EQ(RDFromNVMfg_Velmo(), 1);
  // The file writer takes its values from the image, so the EEPROM read has to come first. This
  // replaces the mfg.txt saved earlier.
  ASSERT_EQ(WRToFileMfg_Velmo(File("mfg.txt").c_str()), 1);
  ConnectModel(29);
  // The model-29 drive is a new one, so it needs its own baseline.
  const DriveMemory other = Capture(drive());
  EXPECT_EQ(SetMfgParamsNV_VelmoT(File("mfg.txt").c_str()), 80009);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  EXPECT_EQ(SetUserParamsNV_VelmoT(File("user.txt").c_str()), 80009);
  EXPECT_EQ(Differences(other, Capture(drive())), Lines{});
}

TEST_F(FileSetsTest, ManufacturingFileStoredWithTheUnusedCellsErased) {
  ASSERT_TRUE(folder_.Ready());
  ConnectModel(28);
  ASSERT_EQ(GetMfgParamsNV_VelmoT(File("mfg.txt").c_str()), 1);
  const DriveMemory before = Capture(drive());
  drive().SetCell(24, 99, before.cells[24].tag);  // HstSet
  // Cell 150 lies above the last cell a variable uses, so no line of the file can restore it; only
  // the erase can clear it.
  drive().SetCell(150, 0x55, 5);
  ASSERT_EQ(SetMfgParamsNV_VelmoT(File("mfg.txt").c_str()), 1);
  const DriveMemory after = Capture(drive());
  EXPECT_EQ(after.cells[24].data, before.cells[24].data);
  // An erased cell equals a default-constructed one in both data and tag.
  EXPECT_EQ(after.cells[150].data, sim::EepromCell{}.data);
  EXPECT_EQ(after.cells[150].tag, sim::EepromCell{}.tag);
}

// A save whose node state cannot be taken, or whose file cannot be made,
// writes no file.
TEST_F(FileSetsTest, SavingASetThatCannotBeWritten) {
  ASSERT_TRUE(folder_.Ready());
  const struct {
    const char* what;
    int32_t (*save)(const char*);
    bool badCmdSrc;    // CmdSrc 3 in the drive's EEPROM (register 1 bits 5-4, cell 0)
    std::string path;  // empty: no name
    int32_t expected;
  } cases[] = {
      {"user, CmdSrc 3", GetUserParamsNV_VelmoT, true, File("user.txt"), 80023},
      {"mfg, CmdSrc 3", GetMfgParamsNV_VelmoT, true, File("mfg.txt"), 80023},
      {"user, no name", GetUserParamsNV_VelmoT, false, "", 60031},
      {"mfg, no name", GetMfgParamsNV_VelmoT, false, "", 60031},
      {"user, no folder", GetUserParamsNV_VelmoT, false, File("none/set.txt"), 60031},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new drive for each case, so that the altered cell 0 does not reach the cases after it.
    ConnectModel(28);
    if (k.badCmdSrc) {
      const sim::EepromCell cell = drive().Cell(0);
      // Setting both bits gives CmdSrc 3 whatever was there: 0x40 becomes 0x70, and bits 5-4 read
      // 3. The other bits and the tag are kept.
      drive().SetCell(0, static_cast<uint8_t>(cell.data | 0x30), cell.tag);
    }
    // An empty path in the table stands for a null pointer.
    EXPECT_EQ(k.save(k.path.empty() ? nullptr : k.path.c_str()), k.expected);
    if (!k.path.empty()) {
      EXPECT_FALSE(std::ifstream(k.path).good()) << k.path;
    }
  }
}

// Without a link: a stored file fails at the model check, a save at its
// EEPROM read; the stored user file leaves node 1 current.
TEST_F(FileSetsTest, WithoutALinkTheFileSetsNameTheirContext) {
  ASSERT_TRUE(folder_.Ready());
  ConnectModel(28);
  ASSERT_EQ(GetUserParamsNV_VelmoT(File("user.txt").c_str()), 1);
  ASSERT_EQ(GetMfgParamsNV_VelmoT(File("mfg.txt").c_str()), 1);
  Disconnect();
  int32_t value = 0;
  int32_t second = 0;
  // The link's own failure code, taken from a plain register read. The set functions add their
  // context to it: if c were 5, a store would answer 80005 and a save 30005.
  const int32_t c = GetVarFromFPGA(16, &value, &second);
  ASSERT_NE(c, 1);
  const struct {
    const char* what;
    int32_t (*run)(const char*);
    const char* file;
    int32_t expected;
    int32_t nodeAfter;
  } cases[] = {
      {"SetUser", SetUserParamsNV_VelmoT, "user.txt", 80000 + c, 1},
      {"SetMfg", SetMfgParamsNV_VelmoT, "mfg.txt", 80000 + c, 0},
      {"GetUser", GetUserParamsNV_VelmoT, "user2.txt", 30000 + c, 0},
      {"GetMfg", GetMfgParamsNV_VelmoT, "mfg2.txt", 30000 + c, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Needed before each run, because the user store leaves node 1 current and would spoil the
    // next case's node check.
    ASSERT_EQ(SetNode_Velmo(0), 1);
    EXPECT_EQ(k.run(File(k.file).c_str()), k.expected);
    EXPECT_EQ(state::Nodes().currentNode, k.nodeAfter);
  }
  // These names differ from the files saved while connected, so their absence shows that the
  // failed saves created nothing.
  EXPECT_FALSE(std::ifstream(File("user2.txt")).good());
  EXPECT_FALSE(std::ifstream(File("mfg2.txt")).good());
}

// A user file of one gain over the drive's own set in node 1, written to the
// drive's registers or its EEPROM, or stored by the file export: the command
// levels stay the drive's (the file carries no CmdGain, CmdOffset, CmdSrc).
TEST_F(FileSetsTest, AFileOfOneGainKeepsTheDrivesCommandLevels) {
  ASSERT_TRUE(folder_.Ready());
  {
    std::ofstream out(File("kvp.txt"));
    out << "Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n"
           "ActiveCMDUnits Velocity\nKVP = 0.05\n";
  }
  const struct {
    const char* what;
    bool nv;  // where the set goes: the EEPROM, else the live registers
    int32_t (*write)();
  } cases[] = {{"live", false, WRToDriveUser_Velmo},
               {"EEPROM", true, WRToNVUser_Velmo},
               {"SetUserParamsNV", true, nullptr}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectModel(28);
    ASSERT_EQ(PutVariableOnline_Velmo("CmdGain", 1.2), 1);
    ASSERT_EQ(PutVariableOnline_Velmo("CmdOffset", 0.5), 1);
    int32_t plus = 0;
    int32_t minus = 0;
    ASSERT_EQ(online::ReadLiveRaw("PWMPlus", &plus), 1);
    ASSERT_EQ(online::ReadLiveRaw("PWMMinus", &minus), 1);
    ASSERT_EQ(SetNode_Velmo(1), 1);
    ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
    if (k.write != nullptr) {
      ASSERT_EQ(RDFromFileUser_Velmo(File("kvp.txt").c_str()), 1);
      ASSERT_EQ(k.write(), 1);
    } else {
      ASSERT_EQ(SetUserParamsNV_VelmoT(File("kvp.txt").c_str()), 1);
    }
    int32_t gotPlus = 0;
    int32_t gotMinus = 0;
    const auto read = k.nv ? online::ReadNVRaw : online::ReadLiveRaw;
    ASSERT_EQ(read("PWMPlus", &gotPlus), 1);
    ASSERT_EQ(read("PWMMinus", &gotMinus), 1);
    EXPECT_EQ(gotPlus, plus);
    EXPECT_EQ(gotMinus, minus);
    double kvp = 0;
    ASSERT_EQ(SetNode_Velmo(1), 1);
    ASSERT_EQ(GetVariable_Velmo("KVP", &kvp), 1);
    EXPECT_NEAR(kvp, 0.05, 0.002);  // the file's gain did go in
  }
}

// --- model defaults ---

TEST_F(FileSetsTest, DefaultsOnAnOfflineNodeStayInItsImage) {
  ConnectModel(28);
  ASSERT_EQ(SetupOfflineNode_Velmo(2), 1);
  ASSERT_EQ(SetNode_Velmo(2), 1);
  // The defaults depend on the node's model, which an offline node cannot read from a drive, so it
  // is set by hand.
  state::Nodes().At(2)->model = 28;
  // Cleared after the setup, so that an empty log proves the defaults alone caused no exchange
  // with the drive.
  link().ClearLog();
  online::Map().Find("KVP")->slots[2] = -7;
  EXPECT_EQ(SetDefaultUser_Velmo(), 1);
  EXPECT_TRUE(link().Log().empty());
  EXPECT_NE(online::Map().Find("KVP")->slots[2], -7);

  state::Nodes().At(2)->model = 20;
  // Model 20 is refused by both sets, with codes that differ by 100 between user and
  // manufacturing.
  EXPECT_EQ(SetDefaultUser_Velmo(), 100109);
  EXPECT_EQ(SetDefaultMfg_Velmo(), 100009);
}

// On an offline node the manufacturing defaults stay in its image too, but
// node 0 still takes the drive's current offsets.
TEST_F(FileSetsTest, MfgDefaultsOnAnOfflineNodeStillTakeTheDrivesOffsets) {
  ConnectModel(28);
  // The exclusive or guarantees a value other than the present one: 0x40 would become 0x61.
  drive().SetReg(40, static_cast<uint8_t>(drive().Reg(40) ^ 0x21));  // IUOffset
  drive().SetReg(41, static_cast<uint8_t>(drive().Reg(41) ^ 0x12));  // IVOffset
  ASSERT_EQ(SetupOfflineNode_Velmo(2), 1);
  ASSERT_EQ(SetNode_Velmo(2), 1);
  state::Nodes().At(2)->model = 28;
  // Marker values: slot 0 must be replaced by the drive's offsets and slot 2 by the default.
  for (const char* name : {"IUOffset", "IVOffset"}) online::Map().Find(name)->slots[0] = 1000;
  online::Map().Find("HstSet")->slots[2] = -7;
  const DriveMemory before = Capture(drive());
  ASSERT_EQ(SetDefaultMfg_Velmo(), 1);
  EXPECT_EQ(Differences(before, Capture(drive())), Lines{});
  EXPECT_NE(online::Map().Find("HstSet")->slots[2], -7);
  for (const char* name : {"IUOffset", "IVOffset"}) {
    int32_t live = 0;
    ASSERT_EQ(online::ReadLiveRaw(name, &live), 1);
    EXPECT_EQ(online::Map().Find(name)->slots[0], live) << name;
  }
  EXPECT_EQ(state::Nodes().currentNode, 2);
}

// Checks three things after the defaults are stored: live registers are unchanged, each stored
// variable reads back as node 0's image holds it, and the unused cells are erased up to the limit.
TEST_F(FileSetsTest, DefaultsStoredInTheDrive) {
  const struct {
    const char* what;
    int32_t (*run)();
    ParamSet set;
  } cases[] = {{"user", SetDefaultUser_Velmo, ParamSet::kUser},
               {"mfg", SetDefaultMfg_Velmo, ParamSet::kMfg}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectModel(28);
    // A recognisable pattern in all cells above the last used one, so that erased and untouched
    // cells can be told apart.
    for (int c = 137; c < 256; ++c) drive().SetCell(c, 0x55, 5);
    const uint8_t offset = static_cast<uint8_t>(drive().Reg(40) ^ 0x21);
    drive().SetReg(40, offset);  // the drive's own IUOffset, not yet in its EEPROM
    const DriveMemory before = Capture(drive());
    ASSERT_EQ(k.run(), 1);
    const DriveMemory after = Capture(drive());
    // The live registers are left alone; the image is what the EEPROM holds.
    for (int a = 0; a < sim::Drive::kRegisters; ++a) {
      if (!testing::IsPortOrLive(a)) {
        EXPECT_EQ(after.regs[a], before.regs[a]) << "reg " << a;
      }
    }
    const catalogue::Selection written = WriteSelection(k.set);
    for (std::size_t i = 0; i < written.size(); ++i) {
      const catalogue::Descriptor* d = written[i];
      // Variables newer than this logic-3 drive are not transferred, and a variable whose cells a
      // later one reuses would read back the later one's bytes.
      if (d->minLogicVersion > 3 || CellsReusedLater(written, i)) continue;
      int32_t raw = 0;
      ASSERT_EQ(online::ReadNVRaw(d->name, &raw), 1) << d->name;
      EXPECT_EQ(raw, online::Map().Find(d->name)->slots[0]) << d->name;
    }
    for (int c = 137; c < 256; ++c) {
      // The erase stops at kLastErasableCell; cells beyond it must still hold the pattern.
      const bool erased = c <= kLastErasableCell;
      EXPECT_EQ(after.cells[c].data, erased ? sim::EepromCell{}.data : 0x55) << "cell " << c;
    }
    // The manufacturing set stores the drive's live current offset instead of a model default, so
    // the value put in register 40 above must now be in the EEPROM.
    if (k.set == ParamSet::kMfg) {
      int32_t stored = 0;
      int32_t live = 0;
      ASSERT_EQ(online::ReadNVRaw("IUOffset", &stored), 1);
      ASSERT_EQ(online::ReadLiveRaw("IUOffset", &live), 1);
      EXPECT_EQ(stored, live);
    }
  }
}

}  // namespace
}  // namespace velmo::bulk
