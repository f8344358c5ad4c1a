// Programming over the two real link paths: the serial line to a virtual
// drive on a pseudo-terminal at 115200 baud, and the fieldbus.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commvelmo.h"
#include "sim/inprocess_link.h"
#include "sim/programming_engine.h"
#include "tests/commvelmo/fieldbus_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "tools/velmo/flash_files.h"
#include "velmo.h"
#include "velmo/status/status_codes.h"

namespace velmo::testing {
namespace {

namespace st = velmo::status;
namespace flash = velmo::tool::flash;

// Repeatable test content: the seed alone decides the bytes, and each test uses its own seed so
// that images do not look alike.
std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 22695477u + 1u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

std::string WriteFile(const TempFolder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.File(name);
  // Binary mode keeps the line feeds as the writer made them. The unnamed stream closes at the end
  // of this statement, so the file is complete before its path is handed out.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The virtual drive takes the end byte off the line on its own thread, a
// moment after the call that sent it has returned: wait for it, boundedly.
bool LeavesTransfer(sim::VirtualProgrammingEngine& engine) {
  // At most 200 waits of 5 ms, about one second; the return value then tells whether the transfer
  // really ended.
  for (int i = 0; i < 200 && engine.InTransfer(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !engine.InTransfer();
}

class ProgrammingPtyTest : public PtyDriveTest {
 protected:
  // Gives drive and engine the same logic version: 3 for the ISC test, 4 for the others.
  void Start(int logic) {
    sim::DriveConfig config;
    config.logic = logic;
    StartDrive(13, config, 19200);
    // A skip in here only leaves this function, which is why each test asks IsSkipped() again
    // before it uses engine_.
    if (IsSkipped()) return;
    engine_ = std::make_shared<sim::VirtualProgrammingEngine>(logic);
    drive_->AttachProgrammingEngine(engine_);
  }
  // After a transfer the line is a register line at 19200 again.
  void ExpectRegisterLine(int logic) {
    // An answer that was never filled in stays -1, whose low four bits are 15, and so cannot pass
    // for logic 3 or 4.
    int32_t value = -1, second = -1;
    ASSERT_EQ(GetVarFromFPGA(30, &value, &second), st::kSuccess);
    EXPECT_EQ(value & 0x0F, logic);
  }

  TempFolder folder_{"velmo-programming-pty"};
  // Shared with the drive, so the test can look at the flash while the drive uses the engine.
  std::shared_ptr<sim::VirtualProgrammingEngine> engine_;
};

TEST_F(ProgrammingPtyTest, IscProgramThenVerify) {
  Start(3);
  if (IsSkipped()) return;
  const auto image = Pattern(flash::kIscImageBytes, 21);
  const std::string path = WriteFile(folder_, "a.isc", flash::MakeIscFile(image));
  // The second argument chooses the work: 0 programs, 1 verifies.
  ASSERT_EQ(HandleISCFile_Velmo(path.c_str(), 0, 0), st::kSuccess);
  auto held = engine_->Flash();
  // The flash is larger than an ISC image, so only its first part is compared.
  held.resize(image.size());
  EXPECT_EQ(held, image);
  ExpectRegisterLine(3);

  EXPECT_EQ(HandleISCFile_Velmo(path.c_str(), 1, 0), st::kSuccess);
  auto other = image;
  // A single changed bit must be enough for the verify to refuse the block.
  other[5] ^= 0x80;
  const std::string otherPath = WriteFile(folder_, "b.isc", flash::MakeIscFile(other));
  EXPECT_EQ(HandleISCFile_Velmo(otherPath.c_str(), 1, 0), st::kProgramBlockRefused);
  // The register read below needs the drive out of its transfer first.
  EXPECT_TRUE(LeavesTransfer(*engine_));
  ExpectRegisterLine(3);
}

TEST_F(ProgrammingPtyTest, I00ProgramThenVerify) {
  Start(4);
  if (IsSkipped()) return;
  const auto image = Pattern(flash::kI00ImageBytes, 22);
  const std::string path = WriteFile(folder_, "a.i00", flash::MakeI00File(image, 4));
  ASSERT_EQ(HandleI00File_Velmo(path.c_str(), 0, 0), st::kSuccess);
  // An I00 image fills the whole flash, so nothing is cut off here.
  EXPECT_EQ(engine_->Flash(), image);
  EXPECT_EQ(HandleI00File_Velmo(path.c_str(), 1, 0), st::kSuccess);
  auto other = image;
  other[1000] ^= 0x01;  // block 3
  const std::string otherPath = WriteFile(folder_, "b.i00", flash::MakeI00File(other, 4));
  EXPECT_EQ(HandleI00File_Velmo(otherPath.c_str(), 1, 0), st::kProgramBlockRefused);
  ExpectRegisterLine(4);
  EXPECT_EQ(drive_->Reg(111) & 0x80, 0x80);  // a failed transfer leaves SPI_EN set
}

TEST_F(ProgrammingPtyTest, EraseThenConfig) {
  Start(4);
  if (IsSkipped()) return;
  // Content other than 0xFF has to be there first, or the erase would prove nothing.
  engine_->SetFlash(Pattern(4096, 23));
  ASSERT_EQ(EraseFlash_Velmo(), st::kSuccess);
  EXPECT_EQ(engine_->Flash(), std::vector<uint8_t>(sim::VirtualProgrammingEngine::kFlashSize, 0xFF));
  ExpectRegisterLine(4);
  ASSERT_EQ(ConfigFlash_Velmo(), st::kSuccess);
  EXPECT_EQ(engine_->Reloads(), 1);
  // Bit 0x80 of register 111 is clear after the configuration, unlike after the refused verify
  // above.
  EXPECT_EQ(drive_->Reg(111) & 0x80, 0);
}

// On the fieldbus the engine's answers are read only for ready and finished,
// and no link speed is changed (a serial port left open keeps its 19200).
class ProgrammingFieldbusTest : public comm::testing::Gen4VelmoTest {};

TEST_F(ProgrammingFieldbusTest, NoBlockAnswersAndNoSpeedChange) {
  sim::Drive serialDrive;
  sim::UseInProcessDrive(serialDrive, 14);
  struct Restore {
    ~Restore() {
      InitComPort(0, 19200);
      sim::RemoveInProcessDrive();
    }
  } restore;
  ASSERT_EQ(InitComPort(14, 19200), 1);
  sim::InProcessLink* serial = sim::LastInProcessLink();
  ASSERT_NE(serial, nullptr);
  ASSERT_EQ(InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(GetCommType(), 2);
  const int applied = serial->ApplyCount();

  sim::Drive& drive = Library().Drive();
  auto engine = std::make_shared<sim::VirtualProgrammingEngine>(drive.Config().logic);
  drive.AttachProgrammingEngine(engine);
  TempFolder folder("velmo-programming-fieldbus");
  const auto image = Pattern(flash::kIscImageBytes, 24);
  const std::string path = WriteFile(folder, "a.isc", flash::MakeIscFile(image));
  Library().ClearLog();
  ASSERT_EQ(HandleISCFile_Velmo(path.c_str(), 0, 0), st::kSuccess);
  auto held = engine->Flash();
  held.resize(image.size());
  EXPECT_EQ(held, image);

  // The log keeps only the latest calls of a transfer this long: counted.
  EXPECT_EQ(Library().Calls("breloQxNodeCommand 0 2 0 0 0x0"), 2);  // the ready and the finished answer
  EXPECT_EQ(serial->ApplyCount(), applied);
  EXPECT_EQ(serial->Baud(), 19200u);
  EXPECT_TRUE(serial->Log().empty());
  drive.AttachProgrammingEngine(nullptr);
}

}  // namespace
}  // namespace velmo::testing
