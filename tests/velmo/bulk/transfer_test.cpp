// Whole-set transfers against the virtual drive over the in-process link:
// what lands in the registers and EEPROM cells (and nothing else), what lands
// in the image, the context codes of failures, version filtering, and the
// progress reports.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commvelmo.h"
#include "sim/drive.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "tests/velmo/image_drive_fixture.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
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

int32_t& Slot(const char* name, int32_t node) { return online::Map().Find(name)->slots[node]; }

class TransferTest : public testing::ImageDriveTest {
 protected:
  // A new drive with a fresh library, as when a program starts: nothing (such
  // as the firmware text) is left from the drive before.
  void ConnectFresh(const sim::DriveConfig& config) {
    Disconnect();
    ResetLibrary();
    Connect(config);
  }
  void ConnectDrive(int logic = 3) {
    sim::DriveConfig config;
    config.logic = logic;
    ConnectFresh(config);
  }
};

// --- the image and the drive after a round trip ---

// KVP: register 16, cell 23. The raw value is the codec's, not the byte.
TEST_F(TransferTest, WriteOfAChangedGainChangesOnlyItsRegisterOrCell) {
  const struct {
    const char* what;
    int32_t (*read)();
    int32_t (*write)();
    int32_t (*readBack)(std::string_view, int32_t*);
    const char* changed;
  } cases[] = {
      {"live", RDFromDriveUser_Velmo, WRToDriveUser_Velmo, online::ReadLiveRaw, "reg 16: "},
      {"NV", RDFromNVUser_Velmo, WRToNVUser_Velmo, online::ReadNVRaw, "cell 23: "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectDrive();
    ASSERT_EQ(k.read(), 1);
    const DriveMemory before = Capture(drive());
    int32_t raw = 0;
    ASSERT_EQ(k.readBack("KVP", &raw), 1);
    ASSERT_EQ(Slot("KVP", 0), raw);
    const int32_t kvp = (raw + 17) % 256;
    Slot("KVP", 0) = kvp;
    ASSERT_EQ(k.write(), 1);
    const Lines changed = Differences(before, Capture(drive()));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].rfind(k.changed, 0), 0u) << changed[0];
    ASSERT_EQ(k.readBack("KVP", &raw), 1);
    EXPECT_EQ(raw, kvp);
  }
}

// Read a set, disturb the drive, write the set back: the drive is as it was.
struct RoundTrip {
  const char* what;
  int32_t (*read)();
  int32_t (*write)();
  std::vector<std::pair<int, uint8_t>> registers;  // disturbed before the write
  std::vector<std::pair<int, uint8_t>> cells;      // data disturbed, tag kept
};

TEST_F(TransferTest, ReadDisturbWriteBackRestoresTheDrive) {
  const RoundTrip cases[] = {
      {"live user", RDFromDriveUser_Velmo, WRToDriveUser_Velmo, {{16, 1}, {61, 2}, {52, 3}, {21, 4}}, {}},
      {"live mfg", RDFromDriveMfg_Velmo, WRToDriveMfg_Velmo, {{39, 5}, {33, 6}}, {}},
      {"NV user", RDFromNVUser_Velmo, WRToNVUser_Velmo, {}, {{23, 7}, {33, 8}, {29, 9}}},
      {"NV mfg", RDFromNVMfg_Velmo, WRToNVMfg_Velmo, {}, {{24, 10}}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectDrive();
    const DriveMemory before = Capture(drive());
    ASSERT_EQ(c.read(), 1);
    for (const auto& [reg, value] : c.registers) drive().SetReg(reg, value);
    for (const auto& [cell, data] : c.cells) drive().SetCell(cell, data, before.cells[cell].tag);
    ASSERT_FALSE(Differences(before, Capture(drive())).empty());
    ASSERT_EQ(c.write(), 1);
    EXPECT_EQ(Differences(before, Capture(drive())), Lines{});
  }
}

// Both reads take the drive's model and control mode into the node (and node
// 0 and the online state); only the live read takes switch S2-1.
TEST_F(TransferTest, ReadsSetTheNodeStateFromTheDrive) {
  const struct {
    const char* what;
    int32_t (*read)();
    bool takesSwitch;
    int32_t (*readBack)(std::string_view, int32_t*);
  } cases[] = {
      {"live", RDFromDriveUser_Velmo, true, online::ReadLiveRaw},
      {"NV", RDFromNVUser_Velmo, false, online::ReadNVRaw},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    sim::DriveConfig config;
    config.model = 26;
    config.setupSwitches = 0x01;  // S2-1 on
    ConnectFresh(config);
    drive().SetReg(1, static_cast<uint8_t>((drive().Reg(1) & 0x3F) | 0x40));  // OpMode 1
    ASSERT_EQ(SetNode_Velmo(3), 1);
    state::NodeRecord& r = *state::Nodes().At(3);
    r.model = 28;
    r.switchS21 = 0;
    r.controlMode = 0;
    state::Nodes().At(0)->model = 31;
    state::Nodes().onlineControlMode = 0;
    ASSERT_EQ(k.read(), 1);
    EXPECT_EQ(r.model, 26);
    EXPECT_EQ(r.controlMode, 1);
    EXPECT_EQ(r.switchS21, k.takesSwitch ? 1 : 0);
    EXPECT_EQ(state::Nodes().onlineModel, 26);
    EXPECT_EQ(state::Nodes().At(0)->model, 26);
    EXPECT_EQ(state::Nodes().onlineControlMode, 1);
    EXPECT_EQ(state::Nodes().currentNode, 3);
    int32_t kvp = 0;
    ASSERT_EQ(k.readBack("KVP", &kvp), 1);
    EXPECT_EQ(Slot("KVP", 3), kvp);
  }
}

// What each set asks the drive before its first variable (a setting is read
// twice): Model (register 4), OpMode (1), switch S2-1 (25, live), LogicVer (30).
TEST_F(TransferTest, EachSetAsksTheDriveItsStateInOrder) {
  const struct {
    const char* what;
    int32_t (*run)();
    std::vector<uint8_t> reads;
  } cases[] = {
      // The model read of the export, then the loop's model, mode, switch and LogicVer.
      {"RDFromDriveUser", RDFromDriveUser_Velmo, {4, 4, 4, 4, 1, 1, 25, 25, 30, 30}},
      {"RDFromDriveMfg", RDFromDriveMfg_Velmo, {4, 4, 4, 4, 1, 1, 25, 25, 30, 30}},
      // The mode read takes the switch; the loop does not read it again.
      {"RDFromNVUser", RDFromNVUser_Velmo, {4, 4, 1, 1, 25, 30, 30}},
      // LogicVer as an integer, the model, LogicVer as a value.
      {"WRToDriveUser", WRToDriveUser_Velmo, {30, 30, 4, 4, 30, 30}},
      {"WRToNVUser", WRToNVUser_Velmo, {30, 30, 30, 30}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectDrive();
    link().ClearLog();
    ASSERT_EQ(k.run(), 1);
    std::vector<uint8_t> reads;
    for (const auto& e : link().Log()) {
      if (reads.size() == k.reads.size()) break;
      EXPECT_EQ(e.kind, sim::InProcessLink::Exchange::Read) << "exchange " << reads.size();
      reads.push_back(e.reg);
    }
    EXPECT_EQ(reads, k.reads);
  }
}

// --- failures and their context codes ---

TEST_F(TransferTest, WithoutALinkEachSetNamesItsContext) {
  int32_t value = 0;
  int32_t second = 0;
  const int32_t c = GetVarFromFPGA(16, &value, &second);
  ASSERT_NE(c, 1);
  const struct {
    const char* what;
    int32_t (*run)();
    int32_t expected;
  } cases[] = {
      {"RDFromDriveUser", RDFromDriveUser_Velmo, 80000 + c},
      {"RDFromDriveMfg", RDFromDriveMfg_Velmo, 80000 + c},
      {"WRToDriveUser", WRToDriveUser_Velmo, 20000 + c},
      {"WRToDriveMfg", WRToDriveMfg_Velmo, 20000 + c},
      {"RDFromNVUser", RDFromNVUser_Velmo, 30000 + c},
      {"RDFromNVMfg", RDFromNVMfg_Velmo, 30000 + c},
      {"WRToNVUser", WRToNVUser_Velmo, 40000 + c},
      {"WRToNVMfg", WRToNVMfg_Velmo, 40000 + c},
  };
  for (const auto& k : cases) EXPECT_EQ(k.run(), k.expected) << k.what;
}

// The node's own encoding cannot be put back after an EEPROM write when the
// node's mode cannot be derived (OpMode "SetupS2-1" with no valid switch):
// the write reports that failure (80000 + 23) instead of success. The live
// write of the manufacturing set stops the same way at an offline DeadBand,
// which it cannot send in the node's encoding.
TEST_F(TransferTest, AFailedUndoOfTheReencodingIsNoSuccess) {
  const struct {
    const char* what;
    int32_t node;
    int32_t (*run)();
  } cases[] = {{"WRToNVUser", 1, WRToNVUser_Velmo},
               {"WRToNVMfg", 1, WRToNVMfg_Velmo},
               {"SetDefaultUser", 0, SetDefaultUser_Velmo},
               {"WRToDriveMfg", 1, WRToDriveMfg_Velmo}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ConnectDrive();
    ASSERT_EQ(SetNode_Velmo(static_cast<uint32_t>(k.node)), 1);
    ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
    Slot("OpMode", k.node) = 2;
    state::Nodes().At(k.node)->switchS21 = 5;
    EXPECT_EQ(k.run(), 80023);
  }
}

TEST_F(TransferTest, WrongTagInACellStopsTheNvRead) {
  ConnectDrive();
  const sim::EepromCell arf0 = drive().Cell(29);
  ASSERT_EQ(arf0.tag, 53);
  drive().SetCell(29, arf0.data, 54);
  const int32_t kvpBefore = Slot("KVP", 0) = -5;
  EXPECT_EQ(RDFromNVUser_Velmo(), 30007);
  EXPECT_EQ(Slot("KVP", 0), kvpBefore);  // variables after ARF0 were not read
}

// A read-back mismatch stops the live write, except for a motor parameter that
// the drive may take from the feedback device (KIP).
TEST_F(TransferTest, ReadBackMismatchStopsTheWriteUnlessAMotorParameter) {
  const struct {
    const char* name;
    int reg;
    int32_t expected;
    bool laterWritten;  // KVP comes after both in catalogue order
  } cases[] = {
      {"KPP", 61, 20010, false},
      {"KIP", 2, 1, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ConnectDrive();
    ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
    const DriveMemory before = Capture(drive());
    Slot(k.name, 0) = Slot(k.name, 0) == 1 ? 2 : 1;
    const int32_t kvpBefore = Slot("KVP", 0);
    const int32_t kvp = (kvpBefore + 1) % 256;
    Slot("KVP", 0) = kvp;
    drive().IgnoreWrites(k.reg);
    EXPECT_EQ(WRToDriveUser_Velmo(), k.expected);
    EXPECT_EQ(drive().Reg(k.reg), before.regs[k.reg]);
    int32_t now = 0;
    ASSERT_EQ(online::ReadLiveRaw("KVP", &now), 1);
    EXPECT_EQ(now, k.laterWritten ? kvp : kvpBefore);
  }
}

// --- version filtering ---

// FbType and FilterType (register 109, cell 43) exist from logic version 4.
TEST_F(TransferTest, VariablesOfANewerLogicAreLeftAlone) {
  const struct {
    int logic;
    bool transferred;
    const char* firmware;
  } cases[] = {{3, false, "3.2B"}, {4, true, "4.0A"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.logic);
    sim::DriveConfig config;
    config.logic = k.logic;
    config.firmware = k.firmware;
    ConnectFresh(config);
    const DriveMemory before = Capture(drive());
    const int32_t kFbType = 5;
    const int32_t kFilterType = 2;
    for (int32_t (*read)() : {RDFromDriveUser_Velmo, RDFromNVUser_Velmo}) {
      Slot("FbType", 0) = -1;
      Slot("FilterType", 0) = -1;
      ASSERT_EQ(read(), 1);
      EXPECT_EQ(Slot("FbType", 0) == -1, !k.transferred);
      EXPECT_EQ(Slot("FilterType", 0) == -1, !k.transferred);
    }
    ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
    Slot("FbType", 0) = kFbType;
    Slot("FilterType", 0) = kFilterType;
    ASSERT_EQ(WRToDriveUser_Velmo(), 1);
    ASSERT_EQ(WRToNVUser_Velmo(), 1);
    const DriveMemory after = Capture(drive());
    const Lines changed = Differences(before, after);
    if (!k.transferred) {
      EXPECT_EQ(changed, Lines{});
    } else {
      for (auto readBack : {online::ReadLiveRaw, online::ReadNVRaw}) {
        int32_t fbType = 0;
        int32_t filterType = 0;
        ASSERT_EQ(readBack("FbType", &fbType), 1);
        ASSERT_EQ(readBack("FilterType", &filterType), 1);
        EXPECT_EQ(fbType, kFbType);
        EXPECT_EQ(filterType, kFilterType);
      }
    }
  }
}

// The live write follows the version rules of the drive's firmware text:
// AFBMitEn (register 121 bit 7) exists from firmware 3.2 on.
TEST_F(TransferTest, LiveWriteSkipsWhatTheFirmwareLacks) {
  const struct {
    const char* firmware;
    bool written;
  } cases[] = {{"3.1A", false}, {"3.2B", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.firmware);
    sim::DriveConfig config;
    config.firmware = k.firmware;
    ConnectFresh(config);
    char text[25] = {};
    ASSERT_EQ(GetStringOnline_Velmo("VerLW", "", text), 1);
    drive().SetReg(121, drive().Reg(121) | 0x80);
    ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
    const DriveMemory before = Capture(drive());
    Slot("AFBMitEn", 0) = 0;
    ASSERT_EQ(WRToDriveUser_Velmo(), 1);
    const Lines expected = k.written ? Lines{"reg 121: " + std::to_string(before.regs[121]) +
                                             " -> " + std::to_string(before.regs[121] & 0x7F)}
                                     : Lines{};
    EXPECT_EQ(Differences(before, Capture(drive())), expected);
  }
}

// --- the image of an offline node sent to a drive of another logic version ---

// Node 1 holds a version-2 image; its gains are re-encoded for the version-3
// drive only while each is written. A write that fails keeps the node's own
// encoding and logic version.
TEST_F(TransferTest, FailedWriteLeavesTheOfflineImageAsItWas) {
  ConnectDrive(3);
  ASSERT_EQ(SetupOfflineNode_Velmo(1), 1);
  ASSERT_EQ(SetNode_Velmo(1), 1);
  state::Nodes().At(1)->logicVersion = 2;
  drive().IgnoreWrites(61);  // KPP
  Slot("KPP", 1) = drive().Reg(61) == 10 ? 11 : 10;
  std::vector<int32_t> slots;
  for (const online::RegEntry& e : online::Map().Entries()) slots.push_back(e.slots[1]);
  EXPECT_EQ(WRToDriveUser_Velmo(), 20010);
  EXPECT_EQ(state::Nodes().At(1)->logicVersion, 2);
  std::vector<int32_t> after;
  for (const online::RegEntry& e : online::Map().Entries()) after.push_back(e.slots[1]);
  EXPECT_EQ(after, slots);
}

// Gains and filters are encoded differently from logic version 3 on: an
// offline node's values reach a drive of the other version as the same
// engineering values, live and in the EEPROM, and the node keeps its own.
TEST_F(TransferTest, AnOfflineNodeOfAnotherLogicReachesTheDriveAsTheSameValues) {
  const char* const names[] = {"KVI", "KVP", "ARF0", "ARF1", "CmdF0"};
  const struct {
    int nodeLogic;
    int driveLogic;
  } versions[] = {{2, 3}, {3, 2}};
  const struct {
    const char* what;
    int32_t (*write)();
    int32_t (*read)();
  } writes[] = {
      {"live", WRToDriveUser_Velmo, RDFromDriveUser_Velmo},
      {"NV", WRToNVUser_Velmo, RDFromNVUser_Velmo},
  };
  for (const auto& v : versions) {
    for (const auto& w : writes) {
      SCOPED_TRACE(std::string(w.what) + " node " + std::to_string(v.nodeLogic) + " drive " +
                   std::to_string(v.driveLogic));
      ConnectDrive(v.driveLogic);
      ASSERT_EQ(SetupOfflineNode_Velmo(1), 1);
      ASSERT_EQ(SetNode_Velmo(1), 1);
      state::NodeRecord& node = *state::Nodes().At(1);
      node.logicVersion = v.driveLogic;
      ASSERT_EQ(w.read(), 1);  // node 1 holds the drive's set
      std::vector<double> values;
      for (const char* name : names) {
        double value = 0;
        ASSERT_EQ(GetVariable_Velmo(name, &value), 1) << name;
        values.push_back(value);
      }
      // The same values in the node's own encoding, the drive disturbed.
      node.logicVersion = v.nodeLogic;
      for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(PutVariable_Velmo(names[i], values[i]), 1) << names[i];
        Slot(names[i], 0) = 0;
      }
      std::vector<int32_t> slots;
      for (const char* name : names) slots.push_back(Slot(name, 1));
      for (const char* name : names) {
        const online::RegEntry& e = *online::Map().Find(name);
        drive().SetReg(e.reg, static_cast<uint8_t>(drive().Reg(e.reg) ^ 0x5A));
        drive().SetCell(e.cell, static_cast<uint8_t>(drive().Cell(e.cell).data ^ 0x5A),
                        drive().Cell(e.cell).tag);
      }
      ASSERT_EQ(w.write(), 1);
      EXPECT_EQ(node.logicVersion, v.nodeLogic);
      for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(Slot(names[i], 1), slots[i]);
      ASSERT_EQ(SetNode_Velmo(0), 1);
      ASSERT_EQ(w.read(), 1);
      for (std::size_t i = 0; i < values.size(); ++i) {
        double value = 0;
        ASSERT_EQ(GetVariable_Velmo(names[i], &value), 1) << names[i];
        EXPECT_NEAR(value, values[i], 0.05 * std::abs(values[i]) + 1e-6) << names[i];
      }
    }
  }
}

// --- erasing the cells no variable uses ---

// An offline node read from no drive holds the 6-bit DeadBand. Toward a drive
// the value takes that drive's width: a 5-bit drive (firmware S1.0C) gets the
// same dead time, or for one its register cannot hold a refusal that stops
// the set, never another dead time.
TEST_F(TransferTest, AnOfflineDeadBandReachesTheDriveInItsOwnWidthOrIsRefused) {
  const struct {
    const char* firmware;
    double value;
    int32_t live;    // WRToDriveMfg's result
    int32_t eeprom;  // WRToNVMfg's result
    int32_t raw;     // what the drive holds afterwards; -1: as before
  } cases[] = {
      {"3.2B", 3.5, 1, 1, 63 - 35},
      {"S1.0C", 2.2, 1, 1, 31 - 22},
      {"S1.0C", 3.5, 20023, 40023, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.firmware) + " " + std::to_string(k.value));
    for (const bool nv : {false, true}) {
      SCOPED_TRACE(nv ? "EEPROM" : "live");
      sim::DriveConfig config;
      config.firmware = k.firmware;
      ConnectFresh(config);
      double before = 0;
      ASSERT_EQ(GetVariableOnline_Velmo("DeadBand", &before), 1);
      int32_t rawBefore = 0;
      ASSERT_EQ((nv ? online::ReadNVRaw : online::ReadLiveRaw)("DeadBand", &rawBefore), 1);
      ASSERT_EQ(SetupOfflineNode_Velmo(1), 1);
      ASSERT_EQ(SetNode_Velmo(1), 1);
      state::Nodes().At(1)->model = 28;
      ASSERT_EQ(PutVariable_Velmo("DeadBand", k.value), 1);
      EXPECT_EQ(nv ? WRToNVMfg_Velmo() : WRToDriveMfg_Velmo(), nv ? k.eeprom : k.live);
      int32_t raw = 0;
      ASSERT_EQ(GetVariableOnline_Velmo("DeadBand", &before), 1);  // the drive's width again
      ASSERT_EQ((nv ? online::ReadNVRaw : online::ReadLiveRaw)("DeadBand", &raw), 1);
      EXPECT_EQ(raw, k.raw < 0 ? rawBefore : k.raw);
      double held = 0;
      ASSERT_EQ(SetNode_Velmo(1), 1);
      ASSERT_EQ(GetVariable_Velmo("DeadBand", &held), 1);
      EXPECT_DOUBLE_EQ(held, k.value);  // the node keeps its value either way
    }
  }
}

// Read from a 5-bit drive an offline node holds that drive's values and
// refuses what the drive's register cannot hold.
TEST_F(TransferTest, AnOfflineNodeReadFromADriveTakesItsDeadBandWidth) {
  sim::DriveConfig config;
  config.firmware = "S1.0C";
  ConnectFresh(config);
  ASSERT_EQ(online::WriteLiveRaw("DeadBand", 9), 1);
  ASSERT_EQ(SetNode_Velmo(1), 1);
  ASSERT_EQ(RDFromDriveMfg_Velmo(), 1);
  double held = 0;
  ASSERT_EQ(GetVariable_Velmo("DeadBand", &held), 1);
  EXPECT_DOUBLE_EQ(held, 2.2);
  EXPECT_EQ(PutVariable_Velmo("DeadBand", 3.5), 23);
  EXPECT_EQ(PutVariable_Velmo("DeadBand", 3.1), 1);
  // A file's dead time it cannot hold is refused, naming its line (2).
  testing::TempFolder folder("velmo-bulk");
  ASSERT_TRUE(folder.Ready());
  std::ofstream(folder.File("mfg.txt"))
      << "Drive--Orvex_Base_Unit--Mfg \nFileVersion 3 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n"
         "ActiveCMDUnits Velocity\nVBusOV = 407\nDeadBand = 3.5\n";
  EXPECT_EQ(RDFromFileMfg_Velmo(folder.File("mfg.txt").c_str()), 50223);
  ASSERT_EQ(GetVariable_Velmo("DeadBand", &held), 1);
  EXPECT_DOUBLE_EQ(held, 3.1);
}

TEST_F(TransferTest, EraseClearsEveryUnusedCellUpTo230) {
  EXPECT_EQ(HighestUsedCell(), 136);  // the last cell of BQ3K2
  ConnectDrive();
  for (int c = 137; c < 256; ++c) drive().SetCell(c, 0x55, 5);
  const DriveMemory before = Capture(drive());
  ASSERT_EQ(EraseUnusedNV(), 1);
  const DriveMemory after = Capture(drive());
  for (int c = 0; c < 256; ++c) {
    const sim::EepromCell expected = c >= 137 && c <= 230 ? sim::EepromCell{} : before.cells[c];
    EXPECT_EQ(after.cells[c].data, expected.data) << "cell " << c;
    EXPECT_EQ(after.cells[c].tag, expected.tag) << "cell " << c;
  }
}

TEST_F(TransferTest, EraseStopsAtTheFirstRefusal) {
  ConnectDrive();
  for (int c = 137; c <= 230; ++c) drive().SetCell(c, 0x55, 5);
  drive().NeverComplete(true);
  const int32_t answer = EraseUnusedNV();
  EXPECT_NE(answer, 1);
  drive().ClearFaults();
  for (int c = 138; c <= 230; ++c) EXPECT_EQ(drive().Cell(c).data, 0x55) << "cell " << c;
}

// --- progress reports ---

struct Report {
  int32_t done;
  int32_t total;
  std::string name;
};

class ProgressTest : public TransferTest {
 protected:
  // After connecting: a fresh library has no observer.
  void Watch() {
    SetTransferProgress([this](int32_t done, int32_t total, std::string_view name) {
      reports_.push_back({done, total, std::string(name)});
    });
  }
  std::vector<Report> reports_;
};

TEST_F(ProgressTest, ReportsEachVariableInOrderThenTheEnd) {
  ConnectDrive();
  Watch();
  ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
  const catalogue::Selection all = catalogue::Cat().AllDriveParams();
  const auto total = static_cast<int32_t>(all.size());
  ASSERT_EQ(reports_.size(), all.size() + 1);
  for (int32_t i = 0; i < total; ++i) {
    EXPECT_EQ(reports_[i].done, i);
    EXPECT_EQ(reports_[i].total, total);
    EXPECT_EQ(reports_[i].name, all[i]->name);
  }
  EXPECT_EQ(reports_.back().done, total);
  EXPECT_EQ(reports_.back().name, "");
}

TEST_F(ProgressTest, AFailedTransferEndsOnTheVariableThatFailed) {
  ConnectDrive();
  Watch();
  ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
  Slot("KPP", 0) = Slot("KPP", 0) == 1 ? 2 : 1;
  drive().IgnoreWrites(61);
  reports_.clear();
  ASSERT_EQ(WRToDriveUser_Velmo(), 20010);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back().name, "KPP");
  EXPECT_LT(reports_.back().done, reports_.back().total);
}

}  // namespace
}  // namespace velmo::bulk
