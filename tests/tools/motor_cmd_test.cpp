// The motor data commands (motor show|read|write|check, tqk get|set) run as a
// user would: against a virtual drive with a feedback device served on a
// pseudo-terminal by this test, so that the test can look into the device
// after the tool has gone, and against the tool's own --sim drive.
// The drive is served on a pseudo-terminal: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/feedback_device.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tools/journal_lines.h"
#include "tools/tool_runner.h"
#include "tools/velmo/cmd_motor.h"
#include "velmo/jobs/sha256.h"

namespace velmo::testing {
namespace {

using sim::FeedbackKind;

// The stream closes on return, so the text is on disk before the tool is started on the file.
void Spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

// A drive with a feedback device on a pseudo-terminal of this process, which
// the tool reaches as port 5.
class ServedDrive {
 public:
  // The drive must exist before the server, which is given a reference to it. A failed start does
  // not throw; it is kept in ok_, so a test has to assert Ok() before it runs a command.
  ServedDrive(FeedbackKind kind, const std::string& firmware) {
    sim::DriveConfig config;
    config.feedback = kind;
    config.firmware = firmware;
    drive_ = std::make_unique<sim::Drive>(config);
    // Without a delay per EEPROM write, the tests that write a whole block do not have to wait for
    // it.
    drive_->SetEepromDelayMs(0);
    server_ = std::make_unique<sim::PtyServer>(*drive_);
    ok_ = server_->Start();
  }
  // The server is stopped while the drive it serves still exists.
  ~ServedDrive() { server_->Stop(); }
  bool Ok() const { return ok_; }
  sim::Drive& Drive() { return *drive_; }
  // The variable's number must match the `--port 5` in Run(), as this is how the tool process
  // finds the pseudo-terminal's path.
  std::string Env() const { return "env VELMO_COM5='" + server_->DevicePath() + "'"; }
  ToolRun Run(const std::string& args) { return RunTool("--port 5 " + args, Env()); }

  uint16_t Word(int address) {
    uint16_t w = 0;
    drive_->WithFeedbackPort([&](sim::FeedbackPort* p) { w = static_cast<sim::FeedbackDevice*>(p)->Word(address); });
    return w;
  }
  uint8_t FlashByte(uint32_t address) {
    uint8_t b = 0;
    drive_->WithFeedbackPort(
        [&](sim::FeedbackPort* p) { b = static_cast<sim::FeedbackDevice*>(p)->FlashByte(address); });
    return b;
  }
  bool InDiagnostics() { return (drive_->Reg(58) & 0x40) != 0; }
  void WithDevice(const std::function<void(sim::FeedbackDevice&)>& f) {
    drive_->WithFeedbackPort([&](sim::FeedbackPort* p) { f(*static_cast<sim::FeedbackDevice*>(p)); });
  }

 private:
  // Members are destroyed in reverse order, so the server goes before the drive it refers to.
  // Swapping these two declarations would leave it with a dangling reference.
  std::unique_ptr<sim::Drive> drive_;
  std::unique_ptr<sim::PtyServer> server_;
  bool ok_ = false;
};

// Opens a pseudo-terminal just to see whether it works and closes it again when the temporary
// result is destroyed. Tests that need a drive skip themselves where this fails, for instance in a
// restricted container.
bool HavePty() { return platform::OpenPseudoTerminal() != nullptr; }

// Widens the 384 bytes to the int32_t elements that the block file functions use, so that blocks
// from either source compare directly.
std::vector<int32_t> BlockOf(sim::Drive& drive) {
  const std::array<uint8_t, 384> bytes = drive.MotorBlock();
  return std::vector<int32_t>(bytes.begin(), bytes.end());
}

// The block with bytes at and at + 1 changed, their sum (and so the block's) kept.
std::vector<int32_t> Changed(std::vector<int32_t> block, int at, int lowValue) {
  const int pairSum = block[static_cast<std::size_t>(at)] + block[static_cast<std::size_t>(at + 1)];
  block[static_cast<std::size_t>(at)] = lowValue;
  // The second byte takes up the difference, modulo 256. With bytes 10 and 20 and a new low value
  // of 90, 30 - 90 is -60; C++ keeps the sign in `%`, so 256 is added to give 196, and 90 + 196 =
  // 286 is again 30 modulo 256.
  block[static_cast<std::size_t>(at + 1)] = ((pairSum - lowValue) % 256 + 256) % 256;
  return block;
}

// The two file forms, written here independently of the tool.
std::string AsNumbers(const std::vector<int32_t>& block) {
  // Sixteen numbers to a line, with a newline after each sixteenth only, so a block of 384 gives
  // 24 complete lines. A shorter vector would end without a newline.
  std::string text;
  for (std::size_t i = 0; i < block.size(); ++i) {
    text += (i % 16 == 0 ? "" : " ") + std::to_string(block[i]);
    if (i % 16 == 15) text += "\n";
  }
  return text;
}

// Each line starts with the offset of its first byte in four hex digits, so the second line begins
// with `0010:`. The buffer of 8 is enough, as the longest item is five characters and the
// terminator.
std::string AsHex(const std::vector<int32_t>& block) {
  std::string text;
  char item[8];
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i % 16 == 0) {
      std::snprintf(item, sizeof item, "%04X:", static_cast<unsigned>(i));
      text += item;
    }
    std::snprintf(item, sizeof item, " %02X", static_cast<unsigned>(block[i]));
    text += item;
    if (i % 16 == 15) text += "\n";
  }
  return text;
}

TEST(MotorCommandTest, ShowListsTheFieldsWithValuesAndUnits) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  const ToolRun run = RunTool("--sim --sim-arg --feedback=gen1 motor show");
  ASSERT_EQ(run.status, 0) << run.err;
  // The virtual motor's own data: 8 poles (4 pairs), its name, a compact float.
  EXPECT_NE(run.out.find("\nMPoles               8  Poles\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nMNum     VM60-4000-TQK  ...\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nMICont         6.00000  Arms\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.rfind("Name ", 0), 0u) << run.out;
}

// The steps build on each other: the untouched block is saved in both forms, a changed one is
// written, and the file saved first then serves as the one that must no longer match.
TEST(MotorCommandTest, BlockReadIntoEitherFileFormWrittenBackAndChecked) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  TempFolder folder("velmo-motor");
  ASSERT_TRUE(folder.Ready());
  ServedDrive served(FeedbackKind::Gen1, "3.2B");
  ASSERT_TRUE(served.Ok());
  const std::vector<int32_t> original = BlockOf(served.Drive());

  // Pairs each file name with the function that builds its expected text. The tool is told nothing
  // but the name, so the ending has to select the form.
  const struct {
    const char* file;
    std::string (*form)(const std::vector<int32_t>&);
  } forms[] = {{"block.hex", AsHex}, {"block.txt", AsNumbers}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.file);
    const ToolRun run = served.Run(std::string("motor read '") + folder.File(f.file) + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(folder.File(f.file)), f.form(original));
  }

  // A changed word goes into the device's EEPROM; the drive takes it when the
  // device leaves diagnostics mode, and the check against the file agrees.
  const std::vector<int32_t> changed = Changed(original, 20, 0x5A);
  Spit(folder.File("changed.txt"), AsNumbers(changed));
  const ToolRun write = served.Run("motor write '" + folder.File("changed.txt") + "'");
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_NE(write.out.find("(0 retries)"), std::string::npos) << write.out;
  // The device keeps the block from word 64 on, two bytes to a word with the lower one first.
  // Bytes 20 and 21 therefore share word 64 + 10, with 0x5A in its low half.
  EXPECT_EQ(served.Word(64 + 10), 256 * changed[21] + changed[20]);
  EXPECT_EQ(BlockOf(served.Drive()), changed);
  EXPECT_FALSE(served.InDiagnostics());

  const ToolRun same = served.Run("motor check '" + folder.File("changed.txt") + "'");
  EXPECT_EQ(same.status, 0) << same.err;
  // The block read first differs now at byte 20: named with both values.
  const ToolRun differs = served.Run("motor check '" + folder.File("block.hex") + "'");
  EXPECT_EQ(differs.status, 1);
  // 90 is the 0x5A just written. The file's own value follows in the message but is left out here,
  // as it depends on the virtual motor's data.
  EXPECT_NE(differs.err.find("byte 20 of the drive's block is 90, "), std::string::npos) << differs.err;
  EXPECT_NE(differs.err.find("status 42: Wrong when reading back checking TQK data"), std::string::npos)
      << differs.err;
}

// The block takes up 0x3FE80 to 0x3FFFF in the flash, and the two calibration bytes lie shortly
// below it. Their values are noted before the write, because a write that also touched its
// surroundings could change them.
TEST(MotorCommandTest, SecondGenerationWriteKeepsTheDevicesCalibrationBytes) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  TempFolder folder("velmo-motor");
  ASSERT_TRUE(folder.Ready());
  ServedDrive served(FeedbackKind::Gen2, "3.2N");
  ASSERT_TRUE(served.Ok());
  const uint8_t sineOffset = served.FlashByte(0x3FE02);
  const uint8_t calibByte = served.FlashByte(0x3FE34);
  const std::vector<int32_t> changed = Changed(BlockOf(served.Drive()), 100, 0x33);
  Spit(folder.File("changed.hex"), AsHex(changed));

  const ToolRun run = served.Run("motor write '" + folder.File("changed.hex") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // Compares the flash itself for all but the last of the 384 bytes. The BlockOf() comparison
  // further down covers the complete block as the drive sees it.
  for (int i = 0; i < 383; ++i) {
    ASSERT_EQ(served.FlashByte(0x3FE80 + static_cast<uint32_t>(i)), changed[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(served.FlashByte(0x3FE02), sineOffset);
  EXPECT_EQ(served.FlashByte(0x3FE34), calibByte);
  EXPECT_EQ(BlockOf(served.Drive()), changed);  // the drive reads the flash's copy
  EXPECT_FALSE(served.InDiagnostics());
}

// A second-generation write interrupted right after its erase (the drive
// halted, the tool gives up) leaves the block erased and the device in
// diagnostics mode, unrecognised; motor repair brings it back.
TEST(MotorCommandTest, RepairAfterAWriteInterruptedAfterItsErase) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  TempFolder folder("velmo-motor-repair");
  ASSERT_TRUE(folder.Ready());
  ServedDrive served(FeedbackKind::Gen2, "3.2N");
  ASSERT_TRUE(served.Ok());
  const uint8_t calibByte = served.FlashByte(0x3FE34);
  const std::vector<int32_t> changed = Changed(BlockOf(served.Drive()), 100, 0x33);
  Spit(folder.File("b.hex"), AsHex(changed));
  const std::string file = "'" + folder.File("b.hex") + "'";

  served.WithDevice([](sim::FeedbackDevice& d) { d.HaltDriveAfterErase(); });
  EXPECT_EQ(served.Run("motor write " + file).status, 1);
  served.WithDevice([](sim::FeedbackDevice& d) { d.ResumeDrive(); });
  // The interruption's end: block and calibration bytes erased, the device in
  // diagnostics mode and not recognised, every write refused.
  EXPECT_EQ(served.FlashByte(0x3FE80), 0xFF);
  EXPECT_EQ(served.FlashByte(0x3FE34), 0xFF);
  EXPECT_TRUE(served.InDiagnostics());
  const ToolRun check = served.Run("motor check");
  EXPECT_NE(check.out.find("feedback device: generation not recognised"), std::string::npos) << check.out;
  for (const char* options : {"", " --offset 128 --calib 64"}) {
    const ToolRun refused = served.Run("motor write " + file + options);
    EXPECT_EQ(refused.status, 1) << options;
    EXPECT_NE(refused.err.find("run velmo motor repair FILE"), std::string::npos) << options << ": " << refused.err;
  }

  // The calibration byte went with the block: the repair asks for it.
  const ToolRun asks = served.Run("motor repair " + file);
  EXPECT_EQ(asks.status, 1);
  EXPECT_NE(asks.err.find("calibration byte was erased with its block; give it with --calib N"), std::string::npos)
      << asks.err;

  const std::string journal = folder.File("journal");
  const ToolRun repair =
      served.Run("--journal '" + journal + "' motor repair " + file + " --calib " + std::to_string(calibByte));
  ASSERT_EQ(repair.status, 0) << repair.err;
  // Journaled: the block written, with the file and what the repair did.
  const std::vector<JournalLine> lines = JournalIn(journal);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().at("command"), "motor repair");
  EXPECT_EQ(lines.back().at("name"), "motor data block");
  EXPECT_EQ(lines.back().at("status"), "1");
  EXPECT_NE(lines.back().at("detail").find(folder.File("b.hex") + " sha256 "), std::string::npos);
  EXPECT_NE(lines.back().at("detail").find("flash checksum made whole"), std::string::npos) << lines.back().at("detail");
  EXPECT_NE(repair.out.find("flash checksum made whole"), std::string::npos) << repair.out;
  EXPECT_NE(repair.out.find("sine offset 128, calibration byte 64, verified"), std::string::npos) << repair.out;
  EXPECT_FALSE(served.InDiagnostics());
  for (int i = 0; i < 383; ++i) {
    ASSERT_EQ(served.FlashByte(0x3FE80 + static_cast<uint32_t>(i)), changed[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(served.FlashByte(0x3FE02), 118);  // the EEPROM's sine offset 128, less 10
  EXPECT_EQ(served.FlashByte(0x3FE34), calibByte);
  EXPECT_EQ(BlockOf(served.Drive()), changed);
  const ToolRun again = served.Run("motor check");
  EXPECT_NE(again.out.find("feedback device: generation 2"), std::string::npos) << again.out;
}

TEST(MotorCommandTest, CalibrationParametersSetAndRead) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  ServedDrive served(FeedbackKind::Gen1, "3.2N");
  ASSERT_TRUE(served.Ok());
  const ToolRun set = served.Run("tqk set singain 1023");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "SINGain set to 1023\n");
  EXPECT_EQ(served.Word(2), 0x9FF);
  EXPECT_EQ(served.Word(1), 0x7C0);
  const ToolRun get = served.Run("tqk get SINGain");
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "SINGain 1023\n");

  const ToolRun range = served.Run("tqk set RDSINOffset 300");
  EXPECT_EQ(range.status, 1);
  EXPECT_EQ(range.err, "velmo: tqk set RDSINOffset failed: status 23: Data is out of range\n");
  EXPECT_EQ(served.Word(0), 0x500 + 128);  // as the device came
  // The device holds whole numbers: the tool tells what it holds.
  const struct {
    const char* args;
    const char* out;
    const char* get;  // what the device holds, as tqk get reads it
  } rounded[] = {
      {"RDSINOffset 100.7", "RDSINOffset set to 100 (the device holds whole numbers: 100.7 was rounded)\n",
       "RDSINOffset 100\n"},
      {"SINGain 600.9", "SINGain set to 600 (the device holds whole numbers: 600.9 was rounded)\n", "SINGain 600\n"},
      {"SINGain 600", "SINGain set to 600\n", "SINGain 600\n"},
  };
  for (const auto& c : rounded) {
    const ToolRun run = served.Run(std::string("tqk set ") + c.args);
    ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_EQ(run.out, c.out);
    const std::string args = c.args;
    EXPECT_EQ(served.Run("tqk get " + args.substr(0, args.find(' '))).out, c.get);
  }
}

// Block writes and calibration writes are journaled with what the device
// held before, read as part of the change; refusals as refused.
TEST(MotorCommandTest, WritesAreJournaledWithTheValuesBefore) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  TempFolder folder("velmo-motor-journal");
  ASSERT_TRUE(folder.Ready());
  ServedDrive served(FeedbackKind::Gen1, "3.2N");
  ASSERT_TRUE(served.Ok());
  const std::string journal = folder.File("journal");
  const auto run = [&](const std::string& args) { return served.Run("--journal '" + journal + "' " + args); };

  // DCWeek and DCYear (bytes 238 and 239) change, the block's sum kept; a
  // block whose sum is broken is refused.
  const std::vector<int32_t> original = BlockOf(served.Drive());
  const std::vector<int32_t> changed = Changed(original, 238, (original[238] + 1) % 256);
  std::vector<int32_t> broken = original;
  broken[20] = (broken[20] + 1) % 256;
  Spit(folder.File("changed.txt"), AsNumbers(changed));
  Spit(folder.File("broken.txt"), AsNumbers(broken));
  std::string sha;
  ASSERT_TRUE(velmo::jobs::FileSha256Hex(folder.File("changed.txt"), &sha));
  // The fields' values as motor show gives them before the write.
  const ToolRun shown = run("--no-journal motor show");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto field = [&](const std::string& name) {
    std::istringstream rows(shown.out);
    std::string row, first, value;
    while (std::getline(rows, row)) {
      std::istringstream words(row);
      if (words >> first >> value && first == name) return value;
    }
    return std::string("(none)");
  };
  const std::string week = field("DCWeek"), year = field("DCYear");

  EXPECT_EQ(run("motor write '" + folder.File("changed.txt") + "'").status, 0);
  EXPECT_EQ(run("motor write '" + folder.File("broken.txt") + "'").status, 1);
  const ToolRun gain = run("tqk get SINGain");
  ASSERT_EQ(gain.status, 0) << gain.err;
  EXPECT_EQ(run("tqk set SINGain 600.9").status, 0);
  EXPECT_EQ(run("tqk set RDSINOffset 300").status, 1);

  const std::vector<JournalLine> lines = JournalIn(journal);
  ASSERT_EQ(lines.size(), 6u);
  // Newest first: the refused offset, the rounded gain, the refused block,
  // the two fields of the block written and the block itself.
  EXPECT_EQ(lines[0].at("command"), "tqk set");
  EXPECT_EQ(lines[0].at("name"), "RDSINOffset");
  EXPECT_EQ(lines[0].at("old"), "128");
  EXPECT_EQ(lines[0].at("new"), "300");
  EXPECT_EQ(lines[0].at("status"), "23");
  EXPECT_EQ(lines[1].at("name"), "SINGain");
  EXPECT_EQ("SINGain " + lines[1].at("old") + "\n", gain.out);
  EXPECT_EQ(lines[1].at("new"), "600");  // as the device holds it
  EXPECT_EQ(lines[1].at("status"), "1");
  EXPECT_EQ(lines[1].at("where"), "motor");
  EXPECT_EQ(lines[2].at("command"), "motor write");
  EXPECT_EQ(lines[2].at("name"), "motor data block");
  EXPECT_EQ(lines[2].at("status"), "41");
  EXPECT_EQ(lines[2].at("new"), folder.File("broken.txt"));
  std::set<std::string> fields;
  for (std::size_t i : {3u, 4u}) {
    EXPECT_EQ(lines[i].at("command"), "motor write");
    EXPECT_EQ(lines[i].at("status"), "1");
    fields.insert(lines[i].at("name"));
    EXPECT_EQ(lines[i].at("old"), lines[i].at("name") == "DCWeek" ? week : year) << lines[i].at("name");
    EXPECT_NE(lines[i].at("new"), lines[i].at("old"));
  }
  EXPECT_EQ(fields, (std::set<std::string>{"DCWeek", "DCYear"}));
  EXPECT_EQ(lines[5].at("name"), "motor data block");
  EXPECT_EQ(lines[5].at("status"), "1");
  EXPECT_EQ(lines[5].at("where"), "motor");
  EXPECT_EQ(lines[5].at("detail").rfind(folder.File("changed.txt") + " sha256 " + sha, 0), 0u) << lines[5].at("detail");
  EXPECT_NE(lines[5].at("detail").find("fields changed: DCWeek,DCYear"), std::string::npos) << lines[5].at("detail");
}

// The default --sim drive has no feedback device, so the first command has to ask for one with
// --sim-arg, while the second relies on its absence.
TEST(MotorCommandTest, DeviceIdentifiedOrItsAbsenceReported) {
  if (!HavePty()) GTEST_SKIP() << "no pseudo-terminals here";
  const ToolRun gen2 = RunTool("--sim --sim-arg --feedback=gen2 --sim-arg --firmware=3.2N motor check");
  ASSERT_EQ(gen2.status, 0) << gen2.err;
  EXPECT_EQ(gen2.out,
            "feedback device: generation 2 (EEPROM and serial flash)\n"
            "link during transfers: 115200 baud\n"
            "writable by this drive: yes\n"
            "motor data block: valid\n");
  // Without a device the drive never reports diagnostics mode.
  const ToolRun none = RunTool("--sim tqk get RDSINOffset");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "velmo: tqk get RDSINOffset failed: status 50: Error when enable TQK diagnostics mode\n");
}

TEST(MotorCommandTest, RefusedBeforeTheDriveIsReached) {
  TempFolder folder("velmo-motor");
  ASSERT_TRUE(folder.Ready());
  std::vector<int32_t> block(384, 0);
  block[0] = 255;
  Spit(folder.File("short.txt"), "1 2 3\n");
  // The 384 numbers are complete, so the appended `x` is item 385, and the error must name it by
  // that position. The other files fail in other ways: too few numbers, a jump in the offsets, and
  // a digit that is not hexadecimal.
  Spit(folder.File("word.txt"), AsNumbers(block) + "x\n");
  Spit(folder.File("gap.hex"), "0000: 00 01\n0020: 02\n");
  Spit(folder.File("bad.hex"), "0000: 0G\n");
  // No link named: a refusal must come before the tool tries to open one.
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"motor write", "velmo: usage: velmo motor write FILE [--offset N] [--calib N]\n"},
      {"motor write '" + folder.File("none.txt") + "'",
       "velmo: motor write: " + folder.File("none.txt") + ": cannot open the file\n"},
      {"motor write '" + folder.File("short.txt") + "'",
       "velmo: motor write: " + folder.File("short.txt") + ": holds 3 numbers, a block has 384\n"},
      {"motor check '" + folder.File("word.txt") + "'",
       "velmo: motor check: " + folder.File("word.txt") + ": number 385: 'x' is not a decimal number\n"},
      {"motor write '" + folder.File("gap.hex") + "'",
       "velmo: motor write: " + folder.File("gap.hex") + ": line 2: offset 0020 does not follow on (expected 0002)\n"},
      {"motor write '" + folder.File("bad.hex") + "'",
       "velmo: motor write: " + folder.File("bad.hex") + ": line 1: '0G' is not a hex byte\n"},
      {"tqk get Gain", "velmo: unknown calibration parameter 'Gain' (RDSINOffset or SINGain)\n"},
      {"tqk set SINGain much", "velmo: VALUE must be a number, not 'much'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    // The message is compared whole. Had the tool tried the link first, the missing port would be
    // reported in place of the fault in the file or argument.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST(MotorCommandTest, BlockFilesReadBackWhatWasWritten) {
  TempFolder folder("velmo-motor");
  ASSERT_TRUE(folder.Ready());
  std::vector<int32_t> block(384);
  // 37 is odd, so the first 256 entries take each byte value exactly once, and every value goes
  // through both file forms.
  for (int i = 0; i < 384; ++i) block[static_cast<std::size_t>(i)] = (i * 37) % 256;
  // The name in capitals is there because the ending decides the form, for the writer as well as
  // for the reader.
  for (const char* name : {"b.hex", "b.HEX", "b.txt"}) {
    SCOPED_TRACE(name);
    std::string why;
    ASSERT_TRUE(tool::WriteBlockFile(folder.File(name), block, &why)) << why;
    std::vector<int32_t> back;
    ASSERT_TRUE(tool::ReadBlockFile(folder.File(name), &back, &why)) << why;
    EXPECT_EQ(back, block);
  }
  // Numbers outside a byte are the library's to refuse (40), so they are read as given.
  Spit(folder.File("wide.txt"), "300 " + AsNumbers(std::vector<int32_t>(383, 0)));
  std::vector<int32_t> wide;
  std::string why;
  ASSERT_TRUE(tool::ReadBlockFile(folder.File("wide.txt"), &wide, &why)) << why;
  // The file holds 300 and 383 zeros, which is 384 numbers, so the count is right and only the
  // size of the first one is unusual. It must come back as 300, neither refused nor cut to a byte.
  EXPECT_EQ(wide[0], 300);
}

}  // namespace
}  // namespace velmo::testing

#endif
