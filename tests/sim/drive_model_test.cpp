// Identity, factory contents, live values, saved state and the extension
// points of the drive model.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "sim_wire.h"

namespace velmo::sim {
namespace {

// Checks the simulated drive by building one from a DriveConfig, changing it through its own
// accessors and comparing registers, EEPROM cells and motor memory with expected values. The
// identity and factory tests vary the configuration, and the live-value tests combine pins with
// register writes. The saved-state tests pass one temporary file between drives, and the extension
// tests attach fakes that record what the drive calls. Requests travel as bytes, through an
// InProcessLink, only in the last test.
std::string Serial(Drive& drive) {
  std::string text;
  // The text runs downward from cell 255: "AB12" has 'A' in cell 255 and '2' in cell 252. The
  // range 255 to 232 holds at most 24 characters.
  for (int cell = 255; cell >= 232; --cell) {
    const EepromCell c = drive.Cell(cell);
    EXPECT_EQ(c.tag, 127) << "serial number cell " << cell;
    // Either 0 or 255 ends the text. A full 24-character number has no end mark and stops at the
    // loop bound.
    if (c.data == 0 || c.data == 255) break;
    text.push_back(static_cast<char>(c.data));
  }
  return text;
}

// 10-bit value left-aligned in a register pair, sign-extended.
int TenBit(uint8_t high, uint8_t low) {
  // Shifting by 6 drops the low six bits, which belong to other fields. For 0xBB and 0x80, 0xBB80
  // >> 6 is 750, and 750 - 1024 gives -274.
  int w = ((high << 8) | low) >> 6;
  return w >= 512 ? w - 1024 : w;
}

// Register 4 carries the model in bits 7-3 and register 30 the logic version in bits 3-0, so both
// are shifted or masked before comparing. Register 25 shows the switches unchanged.
TEST(DriveIdentity, ModelLogicAndSwitchesShowInTheirRegisters) {
  struct Case {
    int model, logic;
    uint8_t switches;
  };
  const Case cases[] = {{14, 2, 0x00}, {15, 3, 0x91}, {26, 4, 0x0F}, {27, 3, 0x00},
                        {28, 3, 0x21}, {29, 4, 0x08}, {30, 2, 0x00}, {31, 3, 0x42}};
  for (const Case& c : cases) {
    DriveConfig config;
    config.model = c.model;
    config.logic = c.logic;
    config.setupSwitches = c.switches;
    Drive drive(config);
    EXPECT_EQ(drive.Read(4) >> 3, c.model) << "model " << c.model;
    EXPECT_EQ(drive.Read(30) & 0x0F, c.logic) << "model " << c.model;
    EXPECT_EQ(drive.Read(25), c.switches) << "model " << c.model;
    // The model survives a reset: it is loaded from cell 3.
    EXPECT_EQ(drive.Cell(3).tag, 4);
    // For model 28 the cell holds 226, and 226 >> 3 is 28; the low three bits are not part of the
    // model.
    EXPECT_EQ(drive.Cell(3).data >> 3, c.model);
  }
}

// Building a Drive does not run into a refusal here, even for logic 1, which ValidateConfig
// rejects in ConfigurationChecks.
TEST(DriveIdentity, UnsupportedIdentitiesStillShowForLibraryTests) {
  // A library must refuse these drives, so the model shows them as configured.
  DriveConfig config;
  config.model = 20;
  config.logic = 1;
  Drive drive(config);
  EXPECT_EQ(drive.Read(4) >> 3, 20);
  EXPECT_EQ(drive.Read(30) & 0x0F, 1);
  // 0x03 is also the value DependsOnLogicVersion expects for logic 2, where logic 3 and 4 have
  // 0x07.
  EXPECT_EQ(drive.Read(53), 0x03) << "contents of a logic 2 drive expected";
}

TEST(DriveIdentity, SerialNumberFillsCellsFromTwoFiftyFiveDown) {
  DriveConfig config;
  config.serial = "AB12";
  Drive drive(config);
  EXPECT_EQ(Serial(drive), "AB12");
  // Four characters fill cells 255 to 252, so 251 is the first unused one and keeps the erased
  // value 255.
  EXPECT_EQ(drive.Cell(251).data, 255);
  EXPECT_EQ(drive.Cell(232).data, 255);
  config.serial = std::string(24, 'Z');
  Drive full(config);
  EXPECT_EQ(Serial(full), std::string(24, 'Z'));
  // 24 characters end exactly at cell 232; one cell further down must still be untouched.
  EXPECT_EQ(full.Cell(231).data, 0xFF) << "the serial number spilled below cell 232";
}

// Byte 511 takes the number before the point, 510 the digit after it and 509 the letter counted
// from 'A'. "3.2B" thus gives 3, 2 and 1. A leading S adds 128, so "S1.0C" gives 129 in byte 511.
TEST(DriveIdentity, FirmwareTextToMotorMemoryBytes) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t b509, b510, b511;
  };
  const Case cases[] = {
      {"3.2B", true, 1, 2, 3},   {"4.0C", true, 2, 0, 4},   {"S1.0C", true, 2, 0, 129},
      {"127.9Z", true, 25, 9, 127}, {"255.0A", true, 0, 0, 255}, {"128.0A", false, 0, 0, 0},
      {"3.2", false, 0, 0, 0},   {"3.2b", false, 0, 0, 0},  {"", false, 0, 0, 0},
      {"S", false, 0, 0, 0},     {"3.2BX", false, 0, 0, 0}, {"x.2B", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 3> bytes{};
    ASSERT_EQ(FirmwareBytes(c.text, &bytes), c.ok) << c.text;
    // Refused texts have no meaningful bytes to compare, and no drive is built from them.
    if (!c.ok) continue;
    EXPECT_EQ(bytes[0], c.b509) << c.text;
    EXPECT_EQ(bytes[1], c.b510) << c.text;
    EXPECT_EQ(bytes[2], c.b511) << c.text;
    DriveConfig config;
    config.firmware = c.text;
    Drive drive(config);
    // The parsed bytes must also arrive in the motor memory of a drive configured with the same
    // text.
    EXPECT_EQ(drive.MotorByte(509), c.b509) << c.text;
    EXPECT_EQ(drive.MotorByte(511), c.b511) << c.text;
  }
}

// Each refused row departs from the accepted one in a single checked field: model, logic, firmware
// or serial. The 25-character serial is one longer than its 24 cells, and the last row holds a
// control character.
TEST(DriveIdentity, ConfigurationChecks) {
  struct Case {
    int model, logic;
    const char* firmware;
    std::string serial;
    bool ok;
  };
  const Case cases[] = {
      {28, 3, "3.2B", "S1", true},          {16, 3, "3.2B", "", false},
      {28, 1, "3.2B", "", false},           {28, 5, "3.2B", "", false},
      {28, 3, "bad", "", false},            {28, 3, "3.2B", std::string(25, 'A'), false},
      {28, 3, "3.2B", std::string("A\x01"), false},
  };
  for (const Case& c : cases) {
    DriveConfig config;
    config.model = c.model;
    config.logic = c.logic;
    config.firmware = c.firmware;
    config.serial = c.serial;
    std::string why;
    EXPECT_EQ(ValidateConfig(config, &why), c.ok) << c.model << " " << c.logic << " " << c.firmware;
    // The reason is filled in exactly when the configuration is refused.
    EXPECT_EQ(why.empty(), c.ok);
  }
}

// Expected values are written in their stored form, so several need decoding. Registers shared by
// more than one field are masked to the field under test.
TEST(FactoryContents, RegisterMapValuesOfALogicThreeDrive) {
  DriveConfig config;
  config.model = 31;
  Drive drive(config);
  // VBusOV -274: registers 33/32 = 0xBB and 0x80 in bits 7-6.
  EXPECT_EQ(drive.Read(33), 0xBB);
  // Only bits 7-6 belong to VBusOV; the other six hold the DeadBand checked at the end.
  EXPECT_EQ(drive.Read(32) & 0xC0, 0x80);
  EXPECT_EQ(TenBit(drive.Read(37), drive.Read(36)), -267);  // VBusRG
  EXPECT_EQ(TenBit(drive.Read(35), drive.Read(34)), 5);     // VBusUV
  // 0xA8 is 168, and 168 - 256 is -88 in two's complement.
  EXPECT_EQ(drive.Read(39), 0xA8);                         // HstSet -88
  // 138 is 0x8A, which becomes 0xA8 once its nibbles change places.
  EXPECT_EQ(drive.Read(52), 0xA8);                         // KVI 138, nibbles exchanged
  // 19 is binary 010 011; with the halves exchanged it is 011 010, or 0x1A.
  EXPECT_EQ(drive.Read(2) & 0x3F, 0x1A);                   // KIP 19, 3-bit halves exchanged
  EXPECT_EQ(drive.Read(34) & 0x1F, 17);                    // PWMFreq 10.42 kHz
  EXPECT_EQ(drive.Read(85), 151);                          // ILmtPlus 100 %
  EXPECT_EQ(drive.Read(84), 105);                          // ILmtMinus 100 %
  EXPECT_EQ(drive.Read(1) >> 6, 2);                        // OpMode SetupS2-1
  EXPECT_EQ((drive.Read(89) << 8) | drive.Read(88), 32768);  // PosErrorMax
  // Bit 5 alone is DriveOK, and the zero bits below it mean no fault. The mask leaves out bits
  // 7-6, which carry other states.
  EXPECT_EQ(drive.Read(51) & 0x3F, 0x20);                  // DriveOK, no fault code
  // "3.2B" has a 6-bit DeadBand: 63 - 22 tenths.
  EXPECT_EQ(drive.Read(32) & 0x3F, 63 - 22);
}

// A cell's tag names the register it is loaded into at reset, so the tag shows whether a logic
// version has that cell at all. Cell 44, for instance, feeds register 84 only from logic 3 on.
TEST(FactoryContents, DependsOnLogicVersion) {
  struct Case {
    int logic;
    uint8_t arf0, kvp, reg13Low;
    bool hasCurrentLimitBytes, hasBiQuad, cell43IsFbType;
  };
  const Case cases[] = {
      {2, 0x03, 0x03, 0x0F, false, false, false},
      {3, 0x07, 0x04, 0x00, true, true, false},
      {4, 0x07, 0x04, 0x00, true, true, true},
  };
  for (const Case& c : cases) {
    DriveConfig config;
    config.logic = c.logic;
    Drive drive(config);
    EXPECT_EQ(drive.Read(53), c.arf0) << "logic " << c.logic;
    EXPECT_EQ(drive.Read(16), c.kvp) << "logic " << c.logic;
    EXPECT_EQ(drive.Read(13) & 0x0F, c.reg13Low) << "logic " << c.logic;
    EXPECT_EQ(drive.Cell(44).tag == 84, c.hasCurrentLimitBytes) << "logic " << c.logic;
    EXPECT_EQ(drive.Cell(73).tag == 42, c.hasBiQuad) << "logic " << c.logic;
    EXPECT_EQ(drive.Cell(43).tag == 109, c.cell43IsFbType) << "logic " << c.logic;
    // Register 109 is compared only where cell 43 is tagged to load it.
    if (c.cell43IsFbType) {
      EXPECT_EQ(drive.Read(109), 0x3F);
    }
  }
}

// The edition changes the meaning of registers 80 and up: the analog drive keeps a 16-bit GearIn
// in 81/80, the fieldbus drive a 32-bit divisor in 83 to 80.
TEST(FactoryContents, DependsOnEdition) {
  DriveConfig config;
  Drive analog(config);
  config.edition = Edition::Fieldbus;
  Drive fieldbus(config);
  // CmdSrc sits in bits 5-4 of register 1, just below OpMode in bits 7-6.
  EXPECT_EQ((analog.Read(1) >> 4) & 3, 0);    // CmdSrc analog input
  EXPECT_EQ((fieldbus.Read(1) >> 4) & 3, 2);  // CmdSrc command variable
  EXPECT_EQ((analog.Read(81) << 8) | analog.Read(80), 5000);  // GearIn
  // The casts come before the shifts because a uint8_t would be promoted to a signed int, which a
  // value of 128 or more shifted by 24 does not fit. The expected 16777216 is 1 << 24, so only
  // register 83 is nonzero.
  const uint32_t divisor = (uint32_t{fieldbus.Read(83)} << 24) | (uint32_t{fieldbus.Read(82)} << 16) |
                           (uint32_t{fieldbus.Read(81)} << 8) | fieldbus.Read(80);
  EXPECT_EQ(divisor, 16777216u);  // AuxFBDivisor
}

TEST(FactoryContents, DependsOnModel) {
  struct Case {
    int model;
    int vbusOV;
    uint8_t i2tTrip;
    int8_t hstSet;
  };
  const Case cases[] = {{14, -245, 20, -85}, {26, -274, 45, -98}, {28, -274, 20, -87}, {29, -274, 29, -85}};
  for (const Case& c : cases) {
    DriveConfig config;
    config.model = c.model;
    Drive drive(config);
    EXPECT_EQ(TenBit(drive.Read(33), drive.Read(32)), c.vbusOV) << "model " << c.model;
    EXPECT_EQ(drive.Read(66), c.i2tTrip) << "model " << c.model;
    // Read returns an unsigned byte, so the cast restores the sign: 0x9E is 158 unsigned and -98
    // signed.
    EXPECT_EQ(static_cast<int8_t>(drive.Read(39)), c.hstSet) << "model " << c.model;
  }
}

// One change is made in each of three stores: cells, motor memory and fault history. The cell is
// compared with a copy taken before the change, the other two with their factory value 0.
TEST(FactoryContents, FactoryResetUndoesChanges) {
  Drive drive;
  const EepromCell cell = drive.Cell(29);
  drive.SetCell(29, 0x00, 1);
  drive.SetMotorByte(5, 0x99);
  drive.SetFaultByte(3, 0x42);
  drive.FactoryReset();
  EXPECT_EQ(drive.Cell(29).data, cell.data);
  EXPECT_EQ(drive.Cell(29).tag, cell.tag);
  EXPECT_EQ(drive.MotorByte(5), 0);
  EXPECT_EQ(drive.FaultByte(3), 0);
}

TEST(LiveValues, MoveWithinPlausibleBoundsAndHoldWhenPinned) {
  Drive drive;
  bool moved = false;
  int first = -1;
  for (int i = 0; i < 50; ++i) {
    const uint8_t high = drive.Read(55);
    // Register 55 holds the upper eight bits and bits 7-6 of register 54 the lower two. Reading 55
    // into its own variable fixes the order of the reads, since the operands of | are evaluated in
    // no set order.
    const int raw = (high << 2) | (drive.Read(54) >> 6);
    EXPECT_GE(raw, 210);  // about 325 V at 1.4855 V per count
    EXPECT_LE(raw, 230);
    if (first < 0) first = raw;
    if (raw != first) moved = true;
  }
  EXPECT_TRUE(moved) << "bus voltage never moved";
  // 0x40 cannot be a live value here: raw readings from 210 to 230 put 52 to 57 in register 55.
  // The check after Unpin can therefore tell live from pinned.
  drive.Pin(55, 0x40);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(drive.Read(55), 0x40);
  EXPECT_EQ(drive.Reg(55), 0x40);
  drive.Unpin(55);
  EXPECT_NE(drive.Read(55), 0x40);
}

// Bit 3 of register 20 is set only while both the enable input and SWEnable, bit 0 of register 58,
// are on. The test switches one on and then the other off.
TEST(LiveValues, EnabledFollowsSoftwareAndHardwareEnable) {
  Drive drive;
  EXPECT_EQ(drive.Read(20) & 0x08, 0) << "enabled with the enable input off";
  drive.Pin(49, 0xF0);  // DInp1 (active low) on
  EXPECT_EQ(drive.Read(20) & 0x08, 0x08);
  // Reading first keeps the other control bits of register 58. The cast is needed because ~ works
  // on an int.
  drive.Write(58, static_cast<uint8_t>(drive.Read(58) & ~0x01));  // SWEnable off
  EXPECT_EQ(drive.Read(20) & 0x08, 0);
}

TEST(LiveValues, SoftwareClearFaultClearsTheFaultCode) {
  Drive drive;
  drive.SetReg(51, 0x40 | 9);  // fault 9: DriveOK (bit 5) clear, TQKRdy set
  drive.SetReg(63, 0x04);
  // Writing 1 to register 75 clears the fault: 0x49 in register 51 becomes 0x60, with bit 6 kept,
  // and register 63 goes to 0.
  drive.Write(75, 1);
  EXPECT_EQ(drive.Read(51), 0x40 | 0x20) << "fault code left, DriveOK not back, or TQKRdy lost";
  EXPECT_EQ(drive.Read(63), 0);
}

// --- saved state ---------------------------------------------------------------

class SavedState : public ::testing::Test {
 protected:
  std::string path_ = testing::UniqueTempPath("state_test.txt");
  // Runs after a failed assertion too. A test that left no file only makes remove fail, which is
  // ignored.
  void TearDown() override { std::remove(path_.c_str()); }
  std::string Contents() {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and
  // closed before LoadState opens it.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }
};

TEST_F(SavedState, RoundTripsCellsMotorMemoryAndFaults) {
  Drive drive;
  drive.SetCell(29, 0x33, 53);
  // An all-zero cell must be saved like the others and not be taken for an empty one.
  drive.SetCell(7, 0x00, 0);
  drive.SetMotorByte(383, 0x07);
  drive.SetMotorByte(511, 0x04);
  drive.SetFaultByte(500, 0xEE);
  ASSERT_TRUE(drive.SaveState(path_));

  DriveConfig other;
  // Starting from model 14 makes sure that the 28 read at the end came from the file.
  other.model = 14;
  Drive loaded(other);
  ASSERT_TRUE(loaded.LoadState(path_));
  for (int cell = 0; cell < 256; ++cell) {
    EXPECT_EQ(loaded.Cell(cell).data, drive.Cell(cell).data) << "cell " << cell;
    EXPECT_EQ(loaded.Cell(cell).tag, drive.Cell(cell).tag) << "cell " << cell;
  }
  for (int a = 0; a < 512; ++a) EXPECT_EQ(loaded.MotorByte(a), drive.MotorByte(a)) << "motor " << a;
  EXPECT_EQ(loaded.FaultByte(500), 0xEE);
  // Loading is a power-up: the registers show the loaded cells.
  EXPECT_EQ(loaded.Read(53), 0x33);
  EXPECT_EQ(loaded.Read(4) >> 3, 28);
}

TEST_F(SavedState, ASecondSaveReplacesTheFirst) {
  Drive drive;
  drive.SetCell(29, 0x33, 53);
  ASSERT_TRUE(drive.SaveState(path_));
  drive.SetCell(29, 0x44, 53);
  ASSERT_TRUE(drive.SaveState(path_));
  Drive loaded;
  ASSERT_TRUE(loaded.LoadState(path_));
  EXPECT_EQ(loaded.Cell(29).data, 0x44);
  // A stream on a file that cannot be opened is not good, so this shows that the .tmp file is
  // gone.
  EXPECT_FALSE(std::ifstream(path_ + ".tmp").good()) << "working file left beside the state";
}

TEST_F(SavedState, MalformedFilesAreRefusedAndChangeNothing) {
  Drive source;
  ASSERT_TRUE(source.SaveState(path_));
  const std::string good = Contents();
  // Edits the first match in a good file. The EXPECT catches an edit that finds nothing, which
  // would otherwise leave the text valid.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const size_t lastCell = good.find("cell 255 ");
  // Cuts out the whole line of cell 255, line end included, so that the file is well formed but
  // incomplete.
  const std::string withoutLastCell = good.substr(0, lastCell) + good.substr(good.find('\n', lastCell) + 1);
  const std::string cases[] = {
      "",
      replaced("velmo-sim state 1", "velmo-sim state 2"),
      replaced("cell 29 ", "cell 256 "),
      replaced("cell 3 226 4", "cell 3 256 4"),
      replaced("cell 3 226 4", "cell 3 226 128"),
      replaced("cell 3 226 4", "cell 3 226"),
      replaced("motor 0 02", "motor 0 G2"),
      replaced("motor 480 ", "motor 500 "),
      withoutLastCell,
      good + "noise 1 2 3\n",
  };
  Drive target;
  // The marker shows whether a refused load changed anything. The last case is valid up to its
  // final line, so the marker survives only if nothing is taken over before the whole text is
  // checked.
  target.SetCell(29, 0x44, 53);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Put(cases[i]);
    EXPECT_FALSE(target.LoadState(path_)) << "case " << i;
    EXPECT_EQ(target.Cell(29).data, 0x44) << "case " << i;
  }
  // The unedited text must load, which ties the refusals above to the edits.
  Put(good);
  EXPECT_TRUE(target.LoadState(path_));
  EXPECT_FALSE(Drive().LoadState(path_ + ".missing"));
}

// --- extension points ------------------------------------------------------------

class FakeFeedback : public FeedbackPort {
 public:
  // Counting requests lets the test tell a new request from a repeated write of the same bit.
  void RequestDiagnostics(bool on) override { diag = on; ++requests; }
  bool InDiagnostics() override { return diag; }
  void WritePort(uint8_t reg, uint8_t value) override { writes.push_back({reg, value}); }
  uint8_t ReadPort() override { return 0x10; }
  bool diag = false;
  int requests = 0;
  std::vector<std::pair<uint8_t, uint8_t>> writes;
};

// Bit 1 of register 58 asks for diagnostics mode and bit 6 reports it. Writes to registers 22 and
// 23 go to the port in order, and register 24 reads from it; with no port attached it reads 0.
TEST(ExtensionPoints, FeedbackPortSeesDiagnosticsModeAndPortRegisters) {
  Drive drive;
  EXPECT_EQ(drive.Read(24), 0);
  auto port = std::make_shared<FakeFeedback>();
  drive.AttachFeedbackPort(port);
  drive.Write(58, static_cast<uint8_t>(drive.Read(58) | 0x02));
  EXPECT_TRUE(port->diag);
  EXPECT_EQ(drive.Read(58) & 0x40, 0x40);
  drive.Write(58, static_cast<uint8_t>(drive.Read(58) | 0x02));  // no change: no new request
  EXPECT_EQ(port->requests, 1);
  drive.Write(23, 3);
  drive.Write(22, 0x09);
  EXPECT_EQ(port->writes, (std::vector<std::pair<uint8_t, uint8_t>>{{23, 3}, {22, 0x09}}));
  EXPECT_EQ(drive.Read(24), 0x10);
  drive.Write(58, static_cast<uint8_t>(drive.Read(58) & ~0x02));
  EXPECT_FALSE(port->diag);
  EXPECT_EQ(drive.Read(58) & 0x40, 0);
}

// Enters raw mode when 0x03 is written to register 77 and queues the answer 1. A zero byte leaves
// raw mode again.
class FakeEngine : public ProgrammingEngine {
 public:
  void WriteRegister(uint8_t reg, uint8_t value) override {
    if (reg == 77 && value == 0x03) {
      raw = true;
      answers.push_back(1);
    }
  }
  bool RawMode() override { return raw; }
  void RawByte(uint8_t value) override {
    bytes.push_back(value);
    // The end byte is recorded before the mode changes, so it appears in bytes as well.
    if (value == 0) raw = false;
  }
  bool TakeAnswer(uint8_t* answer) override {
    // False means no answer is waiting; otherwise the oldest one is handed out and removed.
    if (answers.empty()) return false;
    *answer = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  bool raw = false;
  std::vector<uint8_t> bytes, answers;
};

TEST(ExtensionPoints, ProgrammingEngineTakesTheRawByteStream) {
  Drive drive;
  auto engine = std::make_shared<FakeEngine>();
  drive.AttachProgrammingEngine(engine);
  InProcessLink link(drive);
  // A request starts with register x 2, plus 1 for a write: 77 x 2 + 1 is 155.
  const uint8_t command[] = {77 * 2 + 1, 0x03};
  ASSERT_TRUE(link.Write(command, 2));
  uint8_t byte = 0;
  ASSERT_EQ(link.ReadByte(&byte), 1);  // acknowledgement of the write
  ASSERT_EQ(link.ReadByte(&byte), 1);  // the engine's ready answer
  EXPECT_EQ(byte, 1);
  // In raw mode even a two-byte write is two raw bytes.
  const uint8_t data[] = {0x60, 0x55, 0x00};
  // Outside raw mode 0x60, 0x55 would be a read of register 48 and bring a reply. The empty line
  // checked below shows that it was not taken as one.
  ASSERT_TRUE(link.Write(data, 3));
  EXPECT_EQ(engine->bytes, (std::vector<uint8_t>{0x60, 0x55, 0x00}));
  EXPECT_EQ(link.ReadByte(&byte), 0);
  // After the end byte the line carries requests again.
  const uint8_t read[] = {60, 0x55};
  ASSERT_TRUE(link.Write(read, 2));
  ASSERT_EQ(link.ReadByte(&byte), 1);
  // 60 is 30 x 2, a read of register 30, whose low nibble is logic version 3.
  EXPECT_EQ(byte & 0x0F, 3);
}

}  // namespace
}  // namespace velmo::sim
