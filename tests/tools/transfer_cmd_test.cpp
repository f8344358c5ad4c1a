// The set transfer commands (read, write, backup, restore, diff) run as a
// user would, against a velmo-sim process of their own: a commissioning
// session over several runs of the tool, failures, and the progress bar on a
// terminal and its absence through a pipe.
// velmo-sim serves a pseudo-terminal: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"

namespace velmo::testing {
namespace {

class TransferCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim_.Start()) << "velmo-sim did not start"; }
  ToolRun Run(const std::string& args) { return RunTool("--port 5 " + args, sim_.Env(5)); }
  std::string File(const std::string& name) const { return "'" + sim_.File(name) + "'"; }

  SimProcess sim_{"velmo-transfer"};
};

// Identify, back up, change a gain, see it in the diff, restore, diff empty.
TEST_F(TransferCommandTest, BackupChangeDiffRestore) {
  ToolRun r = Run("backup " + File("saved.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("saved the user set"), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;  // no progress bar through a pipe

  ASSERT_EQ(Run("set KVP 0.08").status, 0);
  r = Run("diff " + File("saved.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Variable  saved.txt  drive  Unit\n"
            "KVP           0.064   0.08  Arms/rad/sec\n");
  r = Run("diff --nv " + File("saved.txt"));  // the EEPROM still has the old gain
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  r = Run("restore " + File("saved.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* against : {"diff ", "diff --nv "}) {
    r = Run(against + File("saved.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << against;
  }
  r = Run("get KVP");
  EXPECT_EQ(r.out, "KVP = 0.064 Arms/rad/sec\n");
}

// The image carried in --file: read from the drive, written back (live and
// into the EEPROM), each time the drive ends up as the file says.
TEST_F(TransferCommandTest, ReadAndWriteThroughTheCarriedImage) {
  ASSERT_EQ(Run("backup " + File("saved.txt")).status, 0);
  ToolRun r = Run("--file " + File("image.txt") + " read user");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* write : {"write user", "write user --nv"}) {
    SCOPED_TRACE(write);
    ASSERT_EQ(Run("set KVP 0.08 KPP 7").status, 0);
    r = Run("--file " + File("image.txt") + " " + write);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The live write put the gains back; the EEPROM write stored the same.
  EXPECT_EQ(Run("diff --nv " + File("saved.txt")).out, "");
  EXPECT_EQ(Run("get KVP KPP").out, "KVP = 0.08 Arms/rad/sec\nKPP = 6.83 Hz\n");
  ASSERT_EQ(Run("--file " + File("image.txt") + " write user").status, 0);
  EXPECT_EQ(Run("diff " + File("saved.txt")).out, "");
}

// A plain user file (no auxiliary feedback flags: register 121) restored:
// the drive keeps what the file does not carry.
TEST_F(TransferCommandTest, RestoreKeepsWhatTheFileDoesNotCarry) {
  ASSERT_EQ(Run("--file " + File("image.txt") + " read user").status, 0);
  ASSERT_EQ(Run("reg write 121 0x05").status, 0);
  ASSERT_EQ(Run("set KVP 0.08").status, 0);
  const ToolRun r = Run("restore " + File("image.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run("get KVP").out, "KVP = 0.064 Arms/rad/sec\n");
  // Bits 3 to 0 are the flags the file lacks; bit 7 (AFBMitEn) reads as set
  // on a serial drive without that feedback and is written so.
  const ToolRun reg = Run("reg read 121");
  const std::size_t at = reg.out.find("= ");
  ASSERT_NE(at, std::string::npos) << reg.out;
  EXPECT_EQ(std::stoi(reg.out.substr(at + 2)) & 0x0F, 0x05) << reg.out;
}

// A user file whose only parameter line is a gain, restored or written into
// the registers or the EEPROM: the command gain stays the drive's, live and
// in the EEPROM (read back into an offline node), each store keeping its own,
// and the gain went in.
TEST_F(TransferCommandTest, AFileOfOneGainLeavesTheCommandGainAlone) {
  std::ofstream(sim_.File("kvp.txt")) << "Drive--Orvex_Base_Unit \nFileVersion 3 \n"
                                         "DriveModel RM-60_240Vac_6/18Arms (-ANL)\n"
                                         "ActiveCMDUnits Velocity\nKVP = 0.05\n";
  const std::string eeprom = File("eeprom.txt");
  ASSERT_EQ(Run("--node 1 --file " + eeprom + " read user --nv").status, 0);
  const std::string stored = RunTool("--node 1 --file " + eeprom + " get CmdGain CmdOffset").out;
  ASSERT_NE(stored.find("CmdGain = 1.08"), std::string::npos) << stored;
  ASSERT_EQ(Run("set CmdGain 1.2").status, 0);
  const std::string gain = Run("get CmdGain CmdOffset").out;
  ASSERT_NE(gain.find("CmdGain = 1.2"), std::string::npos) << gain;
  for (const char* command : {"restore kvp.txt", "--file kvp.txt write user",
                              "--file kvp.txt write user --nv"}) {
    SCOPED_TRACE(command);
    std::string args = command;
    args.replace(args.find("kvp.txt"), 7, File("kvp.txt"));
    const ToolRun r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run("get CmdGain CmdOffset").out, gain);
    ASSERT_EQ(Run("--node 1 --file " + eeprom + " read user --nv").status, 0);
    EXPECT_EQ(RunTool("--node 1 --file " + eeprom + " get CmdGain CmdOffset").out, stored);
    ASSERT_EQ(Run("set KVP 0.064").status, 0);
  }
}

// A drive of logic version 2 read into offline node 2 (prepared as version
// 3): the node takes the drive's version, so its values (gains and filters
// are encoded by version) read as the drive's.
TEST(TransferCommandLogicTest, ReadIntoAnOfflineNodeKeepsTheDrivesValues) {
  SimProcess sim("velmo-transfer");
  ASSERT_TRUE(sim.Start("--logic 2 --firmware 2.1A"));
  const std::string image = "'" + sim.File("node2.txt") + "'";
  const ToolRun drive = RunTool("--port 5 get KVP KVI ARF0", sim.Env(5));
  ASSERT_EQ(drive.status, 0) << drive.err;
  ASSERT_EQ(RunTool("--port 5 --node 2 --file " + image + " read user", sim.Env(5)).status, 0);
  const ToolRun node = RunTool("--node 2 --file " + image + " get KVP KVI ARF0");
  ASSERT_EQ(node.status, 0) << node.err;
  EXPECT_EQ(node.out, drive.out);
}

// An RM-60's manufacturing backup (DeadBand 3.5 in its 6-bit register)
// loaded into an offline node, edited and saved keeps its dead time, and
// restoring it puts that back. A drive whose register cannot hold it
// (firmware S1.0C, 5 bits) refuses the file, naming DeadBand, and keeps its own.
TEST_F(TransferCommandTest, AnOfflineManufacturingSetKeepsItsDeadTime) {
  ASSERT_EQ(Run("backup --mfg " + File("m.txt")).status, 0);
  EXPECT_NE(Slurp(sim_.File("m.txt")).find("DeadBand         = 3.500000"), std::string::npos);
  const std::string node = "--node 1 --file " + File("image.txt") + " ";
  ToolRun r = RunTool(node + "load mfg " + File("m.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(RunTool(node + "set VBusOV 400").status, 0);
  EXPECT_EQ(RunTool(node + "get DeadBand").out, "DeadBand = 3.5 usec\n");
  EXPECT_NE(RunTool(node + "prop DeadBand").out.find("minimum 0, maximum 6.3"), std::string::npos);
  ASSERT_EQ(RunTool(node + "save mfg " + File("edited.txt")).status, 0);
  EXPECT_NE(Slurp(sim_.File("edited.txt")).find("DeadBand         = 3.500000"), std::string::npos);

  ASSERT_EQ(Run("set DeadBand 2.2").status, 0);
  r = Run("restore --mfg " + File("edited.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run("get DeadBand").out, "DeadBand = 3.5 usec\n");

  SimProcess narrow("velmo-transfer");
  ASSERT_TRUE(narrow.Start("--firmware S1.0C"));
  const std::string kept = RunTool("--port 6 get DeadBand", narrow.Env(6)).out;
  r = RunTool("--port 6 restore --mfg " + File("edited.txt"), narrow.Env(6));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(", DeadBand failed: status 5"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("23: Data is out of range"), std::string::npos) << r.err;
  EXPECT_EQ(RunTool("--port 6 get DeadBand", narrow.Env(6)).out, kept);
}

TEST_F(TransferCommandTest, FailuresSayWhatAndWhere) {
  ASSERT_EQ(Run("--file " + File("image.txt") + " read user").status, 0);
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"write user", "velmo: write needs the image to send: --file F"},
      {"--file " + File("nothing.txt") + " write user", "velmo: write needs the image to send"},
      {"restore " + File("nothing.txt"), "status 50031: Can't open file when reading file"},
      {"restore " + File("image.txt.mfg"), "status 50032: Wrong file format"},
      {"read both", "usage: velmo read user|mfg [--nv]"},
      {"diff " + File("nothing.txt"), "velmo: cannot read"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    const ToolRun r = Run(k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
  }
  const ToolRun offline = RunTool("read user");
  EXPECT_EQ(offline.status, 1);
  EXPECT_NE(offline.err.find("read needs a drive"), std::string::npos) << offline.err;
}

// A drive that ignores writes to KPP (register 61): the write stops there
// and says so, with the status and its message.
TEST(TransferCommandFaultTest, AFailedWriteNamesTheVariable) {
  SimProcess sim("velmo-transfer");
  ASSERT_TRUE(sim.Start("--ignore-writes 61"));
  const std::string image = "'" + sim.File("image.txt") + "'";
  ASSERT_EQ(RunTool("--port 5 --file " + image + " read user", sim.Env(5)).status, 0);
  const std::string text = Slurp(sim.File("image.txt"));
  const std::size_t at = text.find("KPP              = ");
  ASSERT_NE(at, std::string::npos);
  std::string edited = text;
  edited.replace(at + 19, 8, "9.000000");
  std::ofstream(sim.File("image.txt")) << edited;
  const ToolRun r = RunTool("--port 5 --file " + image + " write user", sim.Env(5));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("write user at KPP failed: status 20010: Error during data transfer "
                       "when sending to FPGA"),
            std::string::npos)
      << r.err;
}

// On a terminal a transfer that takes a while draws its bar on standard
// error: the label, done of total and the variable at hand.
TEST_F(TransferCommandTest, ProgressBarOnATerminalOnly) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string command = "'" + std::string(VELMO_TOOL) + "' --port 5 backup " +
                              File("saved.txt");
  const ToolRun shown =
      RunTool("", "script -qec \"" + sim_.Env(5) + " " + command + "\" /dev/null #");
  // RunTool puts the tool's own path after the environment; the '#' above
  // makes the shell ignore it, so the whole run is the one inside script.
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("reading EEPROM ["), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("/83 "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find('\r'), std::string::npos);
  EXPECT_NE(shown.out.find("saved the user set"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace velmo::testing

#endif
