// The flash commands run as a user would: files made from an image, and
// program, verify, erase and reload on the tool's virtual drive and on a
// velmo-sim whose flash outlives it in its state file.
// velmo-sim and --sim need pseudo-terminals: POSIX only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"
#include "velmo/programming/i00_file.h"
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

// Each row starts a new tool process with a new drive, so no row depends on an earlier one. The
// same a.i00 is accepted by a drive started with --logic=4 and refused with status 33 by the
// default drive.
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
       "flash verify failed: status 4: Wrong FPGA or EEPROM address in drive"},
      {"--sim flash program " + Quoted(folder.File("a.i00")), 1, "status 33: Wrong file version"},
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
    // A successful command reports on standard output and a failed one on standard error, so the
    // expected status decides which of the two is searched.
    const std::string& where = c.status == 0 ? run.out : run.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.args << ": " << where;
  }
}

// The first drive process is programmed and ended, then a second one is started on the same state
// file. Its verify can succeed only if the flash contents went through that file.
TEST(FlashCommandTest, ProgramThenVerifyAcrossDriveRestarts) {
  TempFolder folder("velmo-flash-state");
  ASSERT_TRUE(folder.Ready());
  // 300000 bytes are more than an isc file holds, hence the i00 form. The second image follows the
  // same pattern but stops one byte earlier, so the two agree in their first 299999 bytes and a
  // verify must notice a difference at the very end.
  WriteImage(folder.File("image.bin"), 300000);
  WriteImage(folder.File("other.bin"), 299999);
  ASSERT_EQ(RunTool("flash make i00 " + Quoted(folder.File("image.bin")) + " " + Quoted(folder.File("a.i00"))).status, 0);
  ASSERT_EQ(RunTool("flash make i00 " + Quoted(folder.File("other.bin")) + " " + Quoted(folder.File("b.i00"))).status, 0);
  const std::string options = "--logic 4 --state '" + folder.File("state") + "'";
  {
    // The inner scope destroys this process object before the second one is made. Both use the
    // same name and the same state file, so they must not overlap.
    SimProcess sim("velmo-flash-sim");
    ASSERT_TRUE(sim.Start(options)) << "velmo-sim did not start";
    const ToolRun run = RunTool("--port 6 flash program " + Quoted(folder.File("a.i00")), sim.Env(6));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  SimProcess sim("velmo-flash-sim");
  ASSERT_TRUE(sim.Start(options)) << "velmo-sim did not start";
  // Env(6) supplies the environment through which the tool finds this drive as port 6, so the
  // number has to match the --port option.
  ToolRun run = RunTool("--port 6 flash verify " + Quoted(folder.File("a.i00")), sim.Env(6));
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool("--port 6 flash verify " + Quoted(folder.File("b.i00")), sim.Env(6));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("status 4:"), std::string::npos) << run.err;
  // The line is a register line again afterwards.
  run = RunTool("--port 6 reg read 30", sim.Env(6));
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace

#endif
