// The flash commands run as a user would: files made from an image, and
// program, verify, erase and reload on the tool's virtual drive and on a
// velmo-sim whose flash outlives it in its state file.
// velmo-sim and --sim need pseudo-terminals: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/drive.h"
#include "sim/programming_engine.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tools/velmo/flash_files.h"
#include "tools/journal_lines.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"
#include "velmo/programming/i00_file.h"
#include "velmo/jobs/sha256.h"
#include "velmo/programming/isc_file.h"

namespace {

using velmo::testing::Slurp;

using velmo::testing::RunTool;
using velmo::testing::SimProcess;
using velmo::testing::TempFolder;
using velmo::testing::ToolRun;

// The pattern makes misplaced data visible. `i * 7` alone repeats every 256 bytes, so `i >> 9`
// adds one for each 512-byte stretch: byte 0 is 0, while byte 512 is 3584 + 1, which is 1 after
// the cast. The whole pattern repeats only after 131072 bytes.
std::vector<uint8_t> WriteImage(const std::string& path, std::size_t size) {
  std::vector<uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before a tool process opens it. Binary mode keeps bytes of value 10 from
  // being translated.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  return image;
}

// The arguments end up in a command line, where the single quotes keep a path with spaces in one
// piece. A path that itself holds a single quote would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A virtual drive with its programming engine, served on a pseudo-terminal
// by the test itself, so that its registers and flash can be looked at after
// the tool ran on it.
class ServedDrive {
 public:
  static constexpr int kPort = 7;

  explicit ServedDrive(int logic, velmo::sim::IspOptions isp = {})
      : drive_(Config(logic)),
        engine_(std::make_shared<velmo::sim::VirtualProgrammingEngine>(logic, isp)),
        server_(drive_) {
    drive_.AttachProgrammingEngine(engine_);
    started_ = server_.Start();
  }
  ~ServedDrive() { server_.Stop(); }

  bool Started() const { return started_; }
  velmo::sim::Drive& Drive() { return drive_; }
  velmo::sim::VirtualProgrammingEngine& Engine() { return *engine_; }
  ToolRun Run(const std::string& args) {
    return RunTool("--port " + std::to_string(kPort) + " " + args,
                   "env VELMO_COM" + std::to_string(kPort) + "='" + server_.DevicePath() + "'");
  }
  std::array<uint8_t, velmo::sim::Drive::kRegisters> Registers() {
    std::array<uint8_t, velmo::sim::Drive::kRegisters> regs{};
    for (int i = 0; i < velmo::sim::Drive::kRegisters; ++i) regs[static_cast<std::size_t>(i)] = drive_.Reg(i);
    // What programming itself writes: the engine's command register and the SPI switch;
    // and the EEPROM read port (argument, data, tag) that the journal's read of
    // the serial number leaves behind.
    regs[77] = regs[111] = 0;
    regs[19] = regs[26] = regs[27] = 0;
    return regs;
  }

 private:
  static velmo::sim::DriveConfig Config(int logic) {
    velmo::sim::DriveConfig config;
    config.logic = logic;
    return config;
  }

  velmo::sim::Drive drive_;
  std::shared_ptr<velmo::sim::VirtualProgrammingEngine> engine_;
  velmo::sim::PtyServer server_;
  bool started_ = false;
};

velmo::sim::IspOptions FailAt(velmo::sim::IspOptions::Point point, velmo::sim::IspOptions::Failure failure,
                              int stopAfter = 0) {
  velmo::sim::IspOptions options;
  options.failAt = point;
  options.failure = failure;
  options.stopAfter = stopAfter;
  return options;
}

// Files written by the tool are read back with the library's own readers and compared with the
// source image, so writer and reader have to agree on both formats.
TEST(FlashCommandTest, MakeWritesFilesTheReadersTakeBack) {
  TempFolder folder("velmo-flash-make");
  ASSERT_TRUE(folder.Ready());
  const auto image = WriteImage(folder.File("image.bin"), 100000);

  ToolRun run = RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.isc")));
  ASSERT_EQ(run.status, 0) << run.err;
  velmo::programming::IscFile isc;
  ASSERT_EQ(velmo::programming::ReadIscFile(Slurp(folder.File("a.isc")), &isc), 1);
  // The image read back is longer than the 100000 bytes put in, so the comparison is bounded by
  // the source. The next check looks at index 100000, the first byte after them.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), isc.image.begin()));
  EXPECT_EQ(isc.image[image.size()], 0xFF);  // the rest is erased flash

  run = RunTool("--logic 4 flash make i00 " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.i00")));
  ASSERT_EQ(run.status, 0) << run.err;
  velmo::programming::I00File i00;
  ASSERT_EQ(velmo::programming::ReadI00File(Slurp(folder.File("a.i00")), "a.i00", &i00), 1);
  EXPECT_EQ(i00.logicVersion, 4);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), i00.image.begin()));

  // One byte more than the 262144 (256 * 1024) an isc file holds, to test the limit itself.
  WriteImage(folder.File("big.bin"), 262145);
  struct Case {
    std::string args;
    const char* error;
  } cases[] = {
      {"flash make isc " + Quoted(folder.File("big.bin")) + " x.isc", "an isc file holds 262144"},
      {"flash make isc " + Quoted(folder.File("none.bin")) + " x.isc", "cannot read the image"},
      {"flash make hex a b", "usage: velmo flash make"},
      {"flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("no/such/x.isc")),
       "cannot write"},
  };
  for (const Case& c : cases) {
    run = RunTool(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args << ": " << run.err;
  }
}

TEST(FlashCommandTest, OnTheToolsVirtualDrive) {
  TempFolder folder("velmo-flash-sim");
  ASSERT_TRUE(folder.Ready());
  WriteImage(folder.File("image.bin"), 5000);
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.isc"))).status, 0);
  ASSERT_EQ(RunTool("flash make i00 " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.i00"))).status, 0);
  std::ofstream(folder.File("bad.isc")) << "not a programming file\n";

  struct Case {
    std::string args;
    int status;
    const char* text;  // in the output, or in the error when the command fails
  } cases[] = {
      {"--sim flash program " + Quoted(folder.File("a.isc")), 0, "programmed"},
      {"--sim --sim-arg --logic=4 flash program " + Quoted(folder.File("a.i00")), 0, "programmed"},
      // Each --sim drive is a fresh one: its flash is erased.
      {"--sim flash verify " + Quoted(folder.File("a.isc")), 1,
       "flash verify failed: the drive's flash differs from the file at block 0 (bytes from 0); status 4: Wrong "
       "FPGA or EEPROM address in drive"},
      {"--sim flash program " + Quoted(folder.File("a.i00")), 1,
       "this drive has logic version 3; I00 files are for logic version 4 and later"},
      {"--sim flash program " + Quoted(folder.File("bad.isc")), 1, "status 32: Wrong file format"},
      {"--sim flash program " + Quoted(folder.File("none.isc")), 1, "status 31: Can't open file"},
      {"--sim flash program " + Quoted(folder.File("image.bin")), 1, "must be an .isc or an .i00 file"},
      {"--sim flash erase", 0, "flash erased"},
      {"--sim --sim-arg --logic=4 flash config", 0, "reloaded its FPGA"},
      {"flash erase", 1, "give --port N or --sim"},
      {"--sim flash program", 1, "usage: velmo flash program FILE"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    const std::string& where = c.status == 0 ? run.out : run.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.args << ": " << where;
  }
}

TEST(FlashCommandTest, ProgramThenVerifyAcrossDriveRestarts) {
  TempFolder folder("velmo-flash-state");
  ASSERT_TRUE(folder.Ready());
  WriteImage(folder.File("image.bin"), 300000);
  WriteImage(folder.File("other.bin"), 299999);
  ASSERT_EQ(RunTool("flash make i00 " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.i00"))).status, 0);
  ASSERT_EQ(RunTool("flash make i00 " + Quoted(folder.File("other.bin")) + " " + Quoted(folder.File("b.i00"))).status, 0);
  const std::string options = "--logic 4 --state '" + folder.File("state") + "'";
  {
    SimProcess sim("velmo-flash-sim");
    ASSERT_TRUE(sim.Start(options)) << "velmo-sim did not start";
    const ToolRun run = RunTool("--port 6 flash program " + Quoted(folder.File("a.i00")), sim.Env(6));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  SimProcess sim("velmo-flash-sim");
  ASSERT_TRUE(sim.Start(options)) << "velmo-sim did not start";
  ToolRun run = RunTool("--port 6 flash verify " + Quoted(folder.File("a.i00")), sim.Env(6));
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool("--port 6 flash verify " + Quoted(folder.File("b.i00")), sim.Env(6));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the drive's flash differs from the file at block 1171 (bytes from 299776); status 4:"),
            std::string::npos)
      << run.err;
  // The line is a register line again afterwards.
  run = RunTool("--port 6 reg read 30", sim.Env(6));
  EXPECT_EQ(run.status, 0) << run.err;
}

// An engine that falls silent after a block other than the last: the run
// stops there, the drive's registers stay as they were, and nothing of the
// rest of the image reaches the drive.
TEST(FlashCommandTest, ASilentEngineStopsTheRunAndLeavesTheRegistersAlone) {
  using Failure = velmo::sim::IspOptions::Failure;
  using Point = velmo::sim::IspOptions::Point;
  TempFolder folder("velmo-flash-silent");
  ASSERT_TRUE(folder.Ready());
  const auto image = WriteImage(folder.File("image.bin"), velmo::tool::flash::kIscImageBytes);
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.isc"))).status, 0);
  struct Case {
    const char* what;
    velmo::sim::IspOptions isp;
    std::size_t blocksTaken;  // blocks the engine answered
  } cases[] = {
      {"block:never", FailAt(Point::Block, Failure::Never), 0},
      {"block:stop:5", FailAt(Point::Block, Failure::Stop, 5), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServedDrive served(3, c.isp);
    ASSERT_TRUE(served.Started());
    const auto before = served.Registers();
    const ToolRun run = served.Run("flash program " + Quoted(folder.File("a.isc")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("flash program failed: status 16: System Error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("enabled"), std::string::npos) << run.err;
    EXPECT_EQ(served.Registers(), before);
    // The block after the last answered one went out, and the end byte; nothing more.
    EXPECT_EQ(served.Engine().RawBytes(), (c.blocksTaken + 1) * 512 + 1);
    const auto flash = served.Engine().Flash();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.blocksTaken * 512), flash.begin()));
    // The drive answers register requests in step afterwards.
    const ToolRun model = served.Run("model");
    EXPECT_EQ(model.status, 0) << model.err;
    EXPECT_NE(model.out.find("28"), std::string::npos) << model.out;
  }

  // velmo-sim's own option, on its own process.
  SimProcess sim("velmo-flash-silent-sim");
  ASSERT_TRUE(sim.Start("--isp-fail block:stop:5")) << "velmo-sim did not start";
  ToolRun run = RunTool("--port 6 flash program " + Quoted(folder.File("a.isc")), sim.Env(6));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "velmo: flash program failed: status 16: System Error\n");
  for (const char* get : {"get Enabled", "get OpMode", "model"}) {
    run = RunTool(std::string("--port 6 ") + get, sim.Env(6));
    EXPECT_EQ(run.status, 0) << get << ": " << run.err;
    EXPECT_EQ(run.out, RunTool(std::string("--sim ") + get).out) << get;  // as a fresh drive reads
  }
}

// After a failed run the tool reads the drive back and says when it is
// enabled or its registers no longer read as before.
TEST(FlashCommandTest, AFailedRunSaysWhatStateTheDriveIsIn) {
  using Failure = velmo::sim::IspOptions::Failure;
  using Point = velmo::sim::IspOptions::Point;
  TempFolder folder("velmo-flash-state-after");
  ASSERT_TRUE(folder.Ready());
  WriteImage(folder.File("image.bin"), 5000);
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.isc"))).status, 0);
  const std::string program = "flash program " + Quoted(folder.File("a.isc"));
  const char* const kEnabled = "velmo: the drive is enabled; switch it off and power-cycle it before use\n";
  const char* const kChanged =
      "velmo: the drive's registers no longer read as before (model 1, was 28); power-cycle it before use\n";

  {  // switched on in software before the run
    ServedDrive served(3, FailAt(Point::Block, Failure::Never));
    ASSERT_TRUE(served.Started());
    // Software enable on, the hardware enable input (active low) asserted.
    served.Drive().SetReg(58, static_cast<uint8_t>(served.Drive().Reg(58) | 0x01));
    served.Drive().Pin(49, static_cast<uint8_t>(served.Drive().Reg(49) & ~0x02));
    const ToolRun run = served.Run(program);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(kEnabled), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kChanged), std::string::npos) << run.err;
  }
  {  // the model register changes while the engine is silent
    ServedDrive served(3, FailAt(Point::Block, Failure::Never));
    ASSERT_TRUE(served.Started());
    std::atomic<bool> done{false};
    std::thread scramble([&] {
      for (int i = 0; i < 400 && !done && served.Engine().RawBytes() < 512; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      served.Drive().SetReg(4, static_cast<uint8_t>((1 << 3) | (served.Drive().Reg(4) & 0x07)));
    });
    const ToolRun run = served.Run(program);
    done = true;
    scramble.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(kChanged), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kEnabled), std::string::npos) << run.err;
  }
  {  // an erase that is refused, on a drive left as it was: no warning
    ServedDrive served(3, FailAt(Point::Erase, Failure::Wrong));
    ASSERT_TRUE(served.Started());
    const ToolRun run = served.Run("flash erase");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("flash erase failed: status 25"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("power-cycle"), std::string::npos) << run.err;
  }
}

// Every change to the flash is journaled with its result code: a programming
// run with the file and its checksum, and a failed run with the state the
// drive was left in; a verify changes nothing and leaves no line.
TEST(FlashCommandTest, ChangesToTheFlashAreJournaled) {
  using Failure = velmo::sim::IspOptions::Failure;
  using Point = velmo::sim::IspOptions::Point;
  TempFolder folder("velmo-flash-journal");
  ASSERT_TRUE(folder.Ready());
  WriteImage(folder.File("image.bin"), 5000);
  const std::string file = folder.File("a.isc");
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(file)).status, 0);
  std::string sha;
  ASSERT_TRUE(velmo::jobs::FileSha256Hex(file, &sha));
  const std::string journal = "--journal " + Quoted(folder.File("journal")) + " ";
  {
    ServedDrive served(3);
    ASSERT_TRUE(served.Started());
    for (const std::string& command : {"flash program " + Quoted(file), "flash verify " + Quoted(file),
                                      std::string("flash erase"), std::string("flash config")}) {
      const ToolRun run = served.Run(journal + command);
      EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    }
  }
  {
    ServedDrive served(3, FailAt(Point::Block, Failure::Never));
    ASSERT_TRUE(served.Started());
    served.Drive().SetReg(58, static_cast<uint8_t>(served.Drive().Reg(58) | 0x01));
    served.Drive().Pin(49, static_cast<uint8_t>(served.Drive().Reg(49) & ~0x02));
    EXPECT_EQ(served.Run(journal + "flash program " + Quoted(file)).status, 1);
  }
  const std::vector<velmo::testing::JournalLine> lines = velmo::testing::JournalIn(folder.File("journal"));
  ASSERT_EQ(lines.size(), 4u);
  const struct {
    const char* command;
    const char* status;
    std::string file;
    std::string detail;  // how the detail begins
  } expected[] = {
      {"flash program", "16", file, "sha256 " + sha + "; the drive is enabled; switch it off"},
      {"flash config", "1", "", "FPGA reloaded from the flash"},
      {"flash erase", "1", "", "erased"},
      {"flash program", "1", file, "sha256 " + sha},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(expected[i].command);
    EXPECT_EQ(lines[i].at("command"), expected[i].command);
    EXPECT_EQ(lines[i].at("name"), "flash");
    EXPECT_EQ(lines[i].at("where"), "flash");
    EXPECT_EQ(lines[i].at("status"), expected[i].status);
    EXPECT_EQ(lines[i].at("new"), expected[i].file);
    EXPECT_EQ(lines[i].at("detail").rfind(expected[i].detail, 0), 0u) << lines[i].at("detail");
  }
}

// I00 files stream through the SPI switch of logic version 4: the tool makes
// none for an older drive and programs none into one, sending nothing.
TEST(FlashCommandTest, I00FilesOnlyForLogicVersion4) {
  TempFolder folder("velmo-flash-i00-logic");
  ASSERT_TRUE(folder.Ready());
  const auto image = WriteImage(folder.File("image.bin"), 5000);
  for (const char* logic : {"3", "2"}) {
    const ToolRun run =
        RunTool(std::string("--logic ") + logic + " flash make i00 " + Quoted(folder.File("image.bin")) + " " +
                Quoted(folder.File("x.i00")));
    EXPECT_EQ(run.status, 1) << logic;
    EXPECT_NE(run.err.find(std::string("an I00 file is for logic version 4 and later, not ") + logic),
              std::string::npos)
        << run.err;
  }
  std::ifstream made(folder.File("x.i00"));
  EXPECT_FALSE(made.good());

  // A file that says logic version 3, as another program may have written it.
  std::ofstream(folder.File("v3.i00")) << velmo::tool::flash::MakeI00File(image, 3);
  for (const char* command : {"program", "verify"}) {
    ServedDrive served(3);
    ASSERT_TRUE(served.Started());
    const ToolRun run = served.Run(std::string("flash ") + command + " " + Quoted(folder.File("v3.i00")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("flash ") + command +
                           ": this drive has logic version 3; I00 files are for logic version 4 and later"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(served.Engine().RawBytes(), 0u) << command;
    EXPECT_FALSE(served.Engine().InTransfer()) << command;
  }
}

// The virtual drive inside our motion library has the same programming engine.
TEST(FlashCommandTest, OverTheFieldbus) {
  TempFolder folder("velmo-flash-fieldbus");
  ASSERT_TRUE(folder.Ready());
  WriteImage(folder.File("image.bin"), 5000);
  std::ofstream(folder.File("empty.bin")).close();
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.isc"))).status, 0);
  ASSERT_EQ(RunTool("flash make isc " + Quoted(folder.File("empty.bin")) + " " + Quoted(folder.File("e.isc"))).status, 0);
  struct Case {
    std::string args;
    int status;
    const char* text;
  } cases[] = {
      {"flash erase", 0, "flash erased"},
      {"flash program " + Quoted(folder.File("a.isc")), 0, "programmed"},
      // Each run's motion library is a fresh one: its flash is erased.
      {"flash verify " + Quoted(folder.File("e.isc")), 0, "verified"},
      {"flash config", 0, "reloaded its FPGA"},
      // Block answers are not read on the fieldbus: a difference shows as a
      // missing finished answer, which the motion library reports.
      {"flash verify " + Quoted(folder.File("a.isc")), 1,
       "flash verify failed: status 16: System Error (the motion library answered 0x207: no answer waiting)"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool("--sim --fieldbus 1 " + c.args, "env -u ZEK_INSTALL_DIR -u ZEK_MDK_DIR");
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    const std::string& where = c.status == 0 ? run.out : run.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.args << ": " << where;
  }
}

}  // namespace

#endif
