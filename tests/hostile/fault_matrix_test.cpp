// The fault matrix: a drive that misbehaves in each way a real line or drive
// can, and what the libraries answer. Each case runs an operation into the
// fault and checks the status code, that it came back in bounded time (a
// hang guard, not a speed target), what the drive, the image and the files
// hold afterwards, and that the next operation works once the fault is gone.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/fieldbus_fixture.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "sim/programming_engine.h"
#include "sim/pty_server.h"
#include "support/temp_folder.h"
#include "tools/velmo/flash_files.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"
#include "velmo/status/status_codes.h"

namespace {

namespace st = velmo::status;
using velmo::sim::Drive;
using velmo::testing::Slurp;
using velmo::testing::TempFolder;

// Generous: only a hang fails it.
constexpr uint64_t kHangGuardMs = 20000;

struct Timed {
  int32_t code;
  uint64_t ms;
};
// Runs op and notes its code and time in the test report (the matrix table).
Timed Time(const std::function<int32_t()>& op, const std::string& what = "operation") {
  const uint64_t start = velmo::platform::MilliClock();
  const int32_t code = op();
  const Timed t{code, velmo::platform::MilliClock() - start};
  ::testing::Test::RecordProperty(what, std::to_string(t.code) + " in " + std::to_string(t.ms) + " ms");
  return t;
}

int32_t RegisterOf(const char* name) { return velmo::online::Map().Find(name)->reg; }

std::array<velmo::sim::EepromCell, Drive::kCells> Cells(Drive& drive) {
  std::array<velmo::sim::EepromCell, Drive::kCells> cells{};
  for (int i = 0; i < Drive::kCells; ++i) cells[static_cast<size_t>(i)] = drive.Cell(i);
  return cells;
}

int ChangedCells(const std::array<velmo::sim::EepromCell, Drive::kCells>& a,
                 const std::array<velmo::sim::EepromCell, Drive::kCells>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i].data != b[i].data || a[i].tag != b[i].tag) ? 1 : 0;
  return n;
}

// --- faults of the line and the drive, over the in-process link ------------

class LinkFaults : public ::testing::Test {
 protected:
  static constexpr int32_t kPort = 12;
  void SetUp() override {
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
    drive_ = std::make_unique<Drive>();
    drive_->SetEepromDelayMs(0);
    velmo::sim::UseInProcessDrive(*drive_, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    ASSERT_EQ(SetNode_Velmo(0), 1);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    velmo::sim::RemoveInProcessDrive();
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }
  std::unique_ptr<Drive> drive_;
};

struct LinkCase {
  const char* fault;
  std::function<void(Drive&)> inject;
  std::function<int32_t()> operation;
  int32_t expected;
  // What the drive and the image hold after the failure (before faults end).
  std::function<void(Drive&)> after;
  // The next operation, once the fault is gone.
  std::function<void(Drive&)> next;
};

TEST_F(LinkFaults, EachFaultGivesItsCodeAndLeavesTheLinkUsable) {
  const int32_t kvpReg = RegisterOf("KVP");
  const std::vector<LinkCase> cases = {
      {"dropped reply to a register read",
       [](Drive& d) { d.Pin(30, 0x23); d.DropEveryNth(1); },
       [] { int32_t v = -7; const int32_t c = GetVarFromFPGA(30, &v, nullptr); return v == -7 ? c : 1000; },
       st::kNoResponse, nullptr,
       [](Drive&) { int32_t v = -1; EXPECT_EQ(GetVarFromFPGA(30, &v, nullptr), 1); EXPECT_EQ(v, 0x23); }},
      {"dropped acknowledge of a register write (the write still acts)",
       [](Drive& d) { d.DropEveryNth(1); },
       [] { return PutVarToFPGA(40, 0x12); },
       st::kNoResponse,
       [](Drive& d) { EXPECT_EQ(d.Reg(40), 0x12); },
       [](Drive&) { int32_t v = -1; EXPECT_EQ(GetVarFromFPGA(40, &v, nullptr), 1); EXPECT_EQ(v, 0x12); }},
      {"reply delayed within the deadline",
       [](Drive& d) { d.Pin(30, 0x24); d.ReplyDelayMs(60); },
       [] { int32_t v = -1; const int32_t c = GetVarFromFPGA(30, &v, nullptr); return v == 0x24 ? c : 1000; },
       st::kSuccess, nullptr, nullptr},
      {"reply after the deadline, taken for no later request",
       [](Drive& d) { d.Pin(30, 0x11); d.Pin(31, 0x22); d.ReplyDelayMs(450); },
       [] { return GetVarFromFPGA(30, nullptr, nullptr); },
       st::kNoResponse, nullptr,
       [](Drive&) {
         velmo::platform::SleepMs(250);  // the late reply arrives now
         int32_t v = -1;
         EXPECT_EQ(GetVarFromFPGA(31, &v, nullptr), 1);
         EXPECT_EQ(v, 0x22);
       }},
      {"wrong replies: a setting that reads differently twice",
       [kvpReg](Drive& d) { d.Alternate(kvpReg, 0x10, 0x20); },
       [] { double v = -7; const int32_t c = GetVariableOnline_Velmo("KVP", &v); return v == -7 ? c : 1000; },
       st::kTransferError, nullptr,
       [](Drive&) { double v = -1; EXPECT_EQ(GetVariableOnline_Velmo("KVP", &v), 1); }},
      {"EEPROM completion that never comes",
       [](Drive& d) { d.NeverComplete(true); },
       [] { return PutVarToEEPROM(10, 30, 7); },
       st::kFpgaError, nullptr,
       [](Drive& d) {
         EXPECT_EQ(PutVarToEEPROM(10, 30, 8), 1);
         EXPECT_EQ(d.Cell(10).data, 8);
         EXPECT_EQ(d.Cell(10).tag, 30);
       }},
      {"read-back mismatch of a written setting",
       [kvpReg](Drive& d) { d.SetReg(kvpReg, 0x30); d.IgnoreWrites(kvpReg); },
       [] {
         double now = 0;
         GetVariableOnline_Velmo("KVP", &now);
         return PutVariableOnline_Velmo("KVP", now * 2);
       },
       st::kTransferError,
       [kvpReg](Drive& d) { EXPECT_EQ(d.Reg(kvpReg), 0x30); },
       [kvpReg](Drive& d) {
         double now = 0;
         ASSERT_EQ(GetVariableOnline_Velmo("KVP", &now), 1);
         EXPECT_EQ(PutVariableOnline_Velmo("KVP", now * 2), 1);
         EXPECT_NE(d.Reg(kvpReg), 0x30);
       }},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.fault);
    c.inject(*drive_);
    const Timed t = Time(c.operation, c.fault);
    EXPECT_EQ(t.code, c.expected);
    EXPECT_LT(t.ms, kHangGuardMs);
    if (c.after) c.after(*drive_);
    drive_->ClearFaults();
    if (c.next) c.next(*drive_);
    drive_->UnpinAll();
  }
}

// Whole-set transfers stop at the failing step and return its code; what was
// done before stays done, nothing after it is touched.
TEST_F(LinkFaults, SetTransfersStopAtTheFailingStep) {
  // EEPROM writes that never complete: the first variable fails, and at most
  // its cells may have changed.
  ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
  const auto before = Cells(*drive_);
  drive_->NeverComplete(true);
  Timed t = Time(WRToNVUser_Velmo, "EEPROM set write, completion never comes");
  EXPECT_EQ(t.code, st::WithContext(st::kContextSendToEeprom, st::kFpgaError));
  EXPECT_LT(t.ms, kHangGuardMs);
  EXPECT_LE(ChangedCells(before, Cells(*drive_)), 4);
  drive_->ClearFaults();
  EXPECT_EQ(WRToNVUser_Velmo(), 1);

  // Replies dropped in the middle of a live read. Node 0's slots of the
  // settings the read reached hold the drive's values; the others keep what
  // they held. (A drop inside the BiQuad coefficient sequence reads as 99.)
  ASSERT_EQ(RDFromDriveUser_Velmo(), 1);
  std::vector<velmo::online::RegEntry>& entries = velmo::online::Map().Entries();
  std::vector<int32_t> truth;
  constexpr int32_t kUntouched = -123456789;
  for (velmo::online::RegEntry& e : entries) {
    truth.push_back(e.slots[0]);
    e.slots[0] = kUntouched;
  }
  drive_->DropEveryNth(60);
  t = Time(RDFromDriveUser_Velmo, "live set read, every 60th reply dropped");
  EXPECT_EQ(st::ContextOf(t.code), st::kContextLoadFromFpga) << t.code;
  EXPECT_TRUE(st::BaseOf(t.code) == st::kNoResponse || st::BaseOf(t.code) == st::kUnhandledCase) << t.code;
  EXPECT_LT(t.ms, kHangGuardMs);
  drive_->ClearFaults();
  int reached = 0, untouched = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].slots[0] == kUntouched) {
      ++untouched;
    } else {
      ++reached;
      if (entries[i].live == 0) {
        EXPECT_EQ(entries[i].slots[0], truth[i]) << entries[i].name;
      }
    }
  }
  EXPECT_GT(reached, 0);
  EXPECT_GT(untouched, 0);
  EXPECT_EQ(RDFromDriveUser_Velmo(), 1);
}

// --- the pseudo-terminal closed in the middle of long operations ----------

class ClosedTerminal : public ::testing::Test {
 protected:
  static constexpr int32_t kPort = 15;
  void SetUp() override {
    if (velmo::platform::OpenPseudoTerminal() == nullptr) GTEST_SKIP() << "no pseudo-terminals here";
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
    velmo::platform::SetPauseDivisor(1000);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    if (server_) server_->Stop();
    velmo::platform::SetEnvironment("VELMO_COM15", "");
    velmo::platform::SetPauseDivisor(1);
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }
  void Start(const velmo::sim::DriveConfig& config) {
    drive_ = std::make_unique<Drive>(config);
    drive_->SetEepromDelayMs(0);
    Serve();
  }
  // A new terminal for the same drive, and the link opened on it.
  void Serve() {
    if (server_) server_->Stop();
    server_ = std::make_unique<velmo::sim::PtyServer>(*drive_);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(velmo::platform::SetEnvironment("VELMO_COM15", server_->DevicePath()));
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  // Runs op while a watcher closes the terminal once `when` holds.
  Timed RunAndCloseWhen(const std::function<bool()>& when, const std::function<int32_t()>& op) {
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done.load() && !when()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      server_->Stop();
    });
    const Timed t = Time(op, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    done = true;
    watcher.join();
    return t;
  }
  // ... after `exchanges` more register exchanges.
  Timed RunAndCloseAfter(uint64_t exchanges, const std::function<int32_t()>& op) {
    const uint64_t at = server_->Exchanges() + exchanges;
    return RunAndCloseWhen([this, at] { return server_->Exchanges() >= at; }, op);
  }
  static bool LinkCode(int32_t base) { return base == st::kNoResponse || base == st::kOutputError; }

  TempFolder folder_{"velmo-fault-matrix"};
  std::unique_ptr<Drive> drive_;
  std::unique_ptr<velmo::sim::PtyServer> server_;
};

// An EEPROM-to-file save cut off by the closed terminal leaves the good file
// that stood there as it was.
TEST_F(ClosedTerminal, DuringASetTransferToAFile) {
  Start({});
  if (IsSkipped()) return;
  ASSERT_EQ(SetNode_Velmo(0), 1);
  const std::string file = folder_.File("user.txt");
  ASSERT_EQ(GetUserParamsNV_VelmoT(file.c_str()), 1);
  const std::string good = Slurp(file);
  ASSERT_FALSE(good.empty());
  drive_->SetCell(10, 0x42, drive_->Cell(10).tag);  // so a new save would differ

  const Timed t = RunAndCloseAfter(60, [&] { return GetUserParamsNV_VelmoT(file.c_str()); });
  EXPECT_NE(t.code, 1);
  EXPECT_TRUE(LinkCode(st::BaseOf(t.code))) << t.code;
  EXPECT_LT(t.ms, kHangGuardMs);
  EXPECT_EQ(Slurp(file), good);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    EXPECT_EQ(entry.path().filename(), "user.txt") << "left behind: " << entry.path();

  Serve();
  EXPECT_EQ(GetUserParamsNV_VelmoT(file.c_str()), 1);
  EXPECT_NE(Slurp(file), good);
}

// A motor data write cut off: the call fails with a link code; on a new
// terminal the same write goes through and the device holds the block.
TEST_F(ClosedTerminal, DuringAMotorDataWrite) {
  velmo::sim::DriveConfig config;
  config.feedback = velmo::sim::FeedbackKind::Gen1;
  config.firmware = "3.2N";
  Start(config);
  if (IsSkipped()) return;
  std::array<int32_t, 384> block{};
  const std::array<uint8_t, 384> bytes = drive_->MotorBlock();
  for (size_t i = 0; i < 384; ++i) block[i] = bytes[i];
  block[20] = (block[20] + 1) & 0xFF;
  block[21] = (block[21] + 255) & 0xFF;  // the checksum rule still holds

  const Timed t = RunAndCloseAfter(400, [&] { return Write_TQKMDB(block.data()); });
  EXPECT_NE(t.code, 1);
  EXPECT_TRUE(LinkCode(t.code) || t.code == st::kWrongTqkData || t.code == st::kTqkNotReady) << t.code;
  EXPECT_LT(t.ms, kHangGuardMs);

  Serve();
  ASSERT_EQ(Write_TQKMDB(block.data()), 1);
  std::array<int32_t, 384> read{};
  ASSERT_EQ(Read_TQKMDB(read.data()), 1);
  EXPECT_EQ(read, block);
}

// A programming stream cut off: the transfer fails; once the drive has given
// up the stalled transfer, a new terminal takes the whole file again.
TEST_F(ClosedTerminal, DuringAProgrammingStream) {
  velmo::sim::DriveConfig config;
  config.logic = 4;
  config.firmware = "S1.0C";
  Start(config);
  if (IsSkipped()) return;
  auto engine = std::make_shared<velmo::sim::VirtualProgrammingEngine>(4);
  drive_->AttachProgrammingEngine(engine);
  std::vector<uint8_t> image(65536);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::string file = folder_.File("flash.i00");
  std::ofstream(file, std::ios::binary) << velmo::tool::flash::MakeI00File(image, 4);

  const Timed t = RunAndCloseWhen([&] { return engine->RawBytes() > 4000; },
                                  [&] { return HandleI00File_Velmo(file.c_str(), 0, 0); });
  EXPECT_NE(t.code, 1);
  EXPECT_LT(t.ms, kHangGuardMs);

  // The drive drops the stalled transfer after its stall time and takes
  // register requests again; on a busy machine that can take a while longer.
  velmo::platform::SleepMs(velmo::sim::VirtualProgrammingEngine::kStallMs + 300);
  Serve();
  int32_t logic = 0;
  int32_t second = 0;
  for (int i = 0; i < 50 && GetVarFromFPGA(30, &logic, &second) != 1; ++i) {
    velmo::platform::SleepMs(100);
  }
  // A reply lost to a loaded machine stalls the new transfer too; the drive
  // then drops it the same way, and the file goes through on a later try.
  int32_t code = HandleI00File_Velmo(file.c_str(), 0, 0);
  for (int attempt = 0; attempt < 2 && code != 1; ++attempt) {
    velmo::platform::SleepMs(velmo::sim::VirtualProgrammingEngine::kStallMs + 300);
    code = HandleI00File_Velmo(file.c_str(), 0, 0);
  }
  ASSERT_EQ(code, 1);
  auto flash = engine->Flash();
  flash.resize(image.size());
  EXPECT_EQ(flash, image);
  drive_->AttachProgrammingEngine(nullptr);
}

// --- the fieldbus motion library failing at each step ---------------------

using velmo::comm::testing::FieldbusTest;
using velmo::comm::testing::MotionLibrary;

class MotionLibraryFaults : public FieldbusTest {
 protected:
  void SetUp() override {
    FieldbusTest::SetUp();
    velmo::ResetLibrary();
    velmo::comm::testing::UseMotionFolders("", velmo::comm::testing::kGen4Dir);
    library_.emplace(MotionLibrary::Gen4());
    ASSERT_TRUE(library_->Loaded());
    library_->Reset();
  }
  void TearDown() override {
    KillQuorix();
    library_.reset();
    FieldbusTest::TearDown();
    velmo::ResetLibrary();
  }
  static int32_t Open() { return InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr); }
  std::optional<MotionLibrary> library_;
};

TEST_F(MotionLibraryFaults, EachStepFailingGivesItsCodeAndTheNextConnectionWorks) {
  struct Case {
    const char* step;
    bool atClose;      // fails while closing, else while opening or reading
    int32_t expected;  // of KillQuorix at close; of a register read otherwise
  } cases[] = {
      {"ControlCreate", false, st::kFieldbusReadFailed},
      {"QuorixCreate", false, st::kFieldbusReadFailed},
      {"NodeCreate", false, st::kFieldbusReadFailed},
      {"NodeCommand", false, st::kFieldbusReadFailed},
      {"NodeValidate", true, st::kShutdownCheckNode},
      {"NodeDelete", true, st::kTransferError},
      {"ControlValidate", true, st::kShutdownCheckController},
      {"ControlDelete", true, st::kWrongLogicVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    library_->Reset();
    int32_t value = -1;
    if (c.atClose) {
      ASSERT_EQ(Open(), 1);
      library_->Fail(c.step, 0x77);
      const Timed t = Time(KillQuorix, c.step);
      EXPECT_EQ(t.code, c.expected);
      EXPECT_LT(t.ms, kHangGuardMs);
    } else {
      library_->Fail(c.step, 0x77);
      Open();
      const Timed t = Time([&] { return GetVarFromFPGA(30, &value, nullptr); }, c.step);
      EXPECT_EQ(t.code, c.expected);
      EXPECT_EQ(value, -1);
      EXPECT_LT(t.ms, kHangGuardMs);
    }
    library_->Fail(c.step, 0);
    KillQuorix();
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
    EXPECT_EQ(value & 0x0F, library_->Drive().Config().logic);
    EXPECT_EQ(KillQuorix(), 1);
  }
}

// A node command failing in the middle of a whole-set read over the
// fieldbus: the read fails with the fieldbus code and works again afterwards.
TEST_F(MotionLibraryFaults, NodeCommandFailingDuringASetRead) {
  ASSERT_EQ(Open(), 1);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  library_->Fail("NodeCommand", 0x77, 25);
  const Timed t = Time(RDFromDriveUser_Velmo, "fieldbus set read, node command fails");
  EXPECT_EQ(t.code, st::WithContext(st::kContextLoadFromFpga, st::kFieldbusReadFailed));
  EXPECT_LT(t.ms, kHangGuardMs);
  library_->Fail("NodeCommand", 0);
  EXPECT_EQ(RDFromDriveUser_Velmo(), 1);
}

}  // namespace
