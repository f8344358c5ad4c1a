// Programming, verifying, erasing and reloading the configuration flash of a
// virtual drive: the commands and answers on the link, the progress
// messages, the link speed and every way the engine can answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/messages.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "sim/programming_engine.h"
#include "tests/support/temp_folder.h"
#include "tools/velmo/flash_files.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/status/status_codes.h"

namespace velmo::testing {
namespace {

namespace st = velmo::status;
namespace flash = velmo::tool::flash;
using Exchange = sim::InProcessLink::Exchange;
using Failure = sim::IspOptions::Failure;
using Point = sim::IspOptions::Point;

std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

// Progress messages as the application's window gets them.
class ProgressWindow {
 public:
  ProgressWindow()
      : window_(platform::RegisterWindow([this](uint32_t message, uintptr_t step, intptr_t total) {
          if (message == 0x40E) steps_.emplace_back(static_cast<int64_t>(step), static_cast<int64_t>(total));
        })) {}
  ~ProgressWindow() { platform::UnregisterWindow(window_); }
  int64_t Handle() const { return static_cast<int64_t>(window_); }
  const std::vector<std::pair<int64_t, int64_t>>& Steps() {
    while (platform::PumpOneMessage()) {
    }
    return steps_;
  }
  // Steps 0 to total - 1 in order, each with the total.
  void ExpectAllSteps(int64_t total) {
    const auto& steps = Steps();
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(total));
    for (int64_t i = 0; i < total; ++i) {
      ASSERT_EQ(steps[static_cast<std::size_t>(i)], std::make_pair(i, total)) << "message " << i;
    }
  }

 private:
  platform::WindowHandle window_;
  std::vector<std::pair<int64_t, int64_t>> steps_;
};

class ProgrammingTest : public ::testing::Test {
 protected:
  static constexpr int32_t kPort = 9;

  void SetUp() override {
    comm::ResetCommState();
    ResetLibrary();
    ASSERT_TRUE(folder_.Ready());
  }
  void TearDown() override {
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    drive_.reset();
    comm::ResetCommState();
    ResetLibrary();
  }

  void Connect(int logic, sim::IspOptions options = {}) {
    sim::DriveConfig config;
    config.logic = logic;
    drive_ = std::make_unique<sim::Drive>(config);
    engine_ = std::make_shared<sim::VirtualProgrammingEngine>(logic, options);
    drive_->AttachProgrammingEngine(engine_);
    sim::UseInProcessDrive(*drive_, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    link_ = sim::LastInProcessLink();
    ASSERT_NE(link_, nullptr);
    link_->ClearLog();
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string IscFile(const std::vector<uint8_t>& image) { return Write("image.isc", flash::MakeIscFile(image)); }
  std::string I00File(const std::vector<uint8_t>& image) { return Write("image.i00", flash::MakeI00File(image, 4)); }

  std::vector<uint8_t> FlashHead(std::size_t n) {
    auto bytes = engine_->Flash();
    bytes.resize(n);
    return bytes;
  }
  std::vector<Exchange> WritesTo(uint8_t reg) const {
    std::vector<Exchange> writes;
    for (const Exchange& e : link_->Log()) {
      if (e.kind == Exchange::Write && e.reg == reg) writes.push_back(e);
    }
    return writes;
  }
  // Writes to registers 77 and 111 and raw bytes in the order they went out,
  // a run of raw bytes as one "raw".
  std::vector<std::string> Sequence() const {
    std::vector<std::string> sequence;
    for (const Exchange& e : link_->Log()) {
      if (e.kind == Exchange::RawByte) {
        if (sequence.empty() || sequence.back() != "raw") sequence.push_back("raw");
      } else if (e.kind == Exchange::Write && (e.reg == 77 || e.reg == 111)) {
        char text[16];
        std::snprintf(text, sizeof text, "%u=%02X", unsigned{e.reg}, unsigned{e.value});
        sequence.push_back(text);
      }
    }
    return sequence;
  }
  std::size_t RawBytes() const {
    std::size_t n = 0;
    for (const Exchange& e : link_->Log()) n += e.kind == Exchange::RawByte;
    return n;
  }
  // The session was ended: the last raw byte is the end byte and the link is
  // back at 19200 baud.
  void ExpectSessionEnded() {
    const auto& log = link_->Log();
    const Exchange* last = nullptr;
    for (const Exchange& e : log) {
      if (e.kind == Exchange::RawByte) last = &e;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value, 0);
    EXPECT_EQ(link_->Baud(), 19200u);
  }

  TempFolder folder_{"velmo-programming"};
  std::unique_ptr<sim::Drive> drive_;
  std::shared_ptr<sim::VirtualProgrammingEngine> engine_;
  sim::InProcessLink* link_ = nullptr;
};

std::vector<uint8_t> Values(const std::vector<Exchange>& writes) {
  std::vector<uint8_t> v;
  for (const Exchange& e : writes) v.push_back(e.value);
  return v;
}

TEST_F(ProgrammingTest, IscProgramFillsTheFlashAndPostsEveryStep) {
  Connect(3);
  const auto image = Pattern(flash::kIscImageBytes, 11);
  ProgressWindow window;
  ASSERT_EQ(HandleISCFile_Velmo(IscFile(image).c_str(), 0, window.Handle()), st::kSuccess);
  EXPECT_EQ(FlashHead(image.size()), image);
  window.ExpectAllSteps(542);
  EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x03}));
  EXPECT_TRUE(WritesTo(111).empty());
  EXPECT_EQ(RawBytes(), image.size() + 1);
  ExpectSessionEnded();
  EXPECT_FALSE(engine_->InTransfer());

  // Verify the same file: command 0x05, nothing changes.
  link_->ClearLog();
  ASSERT_EQ(HandleISCFile_Velmo(folder_.File("image.isc").c_str(), 7, 0), st::kSuccess);
  EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x05}));
  EXPECT_EQ(FlashHead(image.size()), image);
}

TEST_F(ProgrammingTest, I00ProgramSwitchesSpiAroundTheTransfer) {
  Connect(4);
  auto image = Pattern(flash::kI00ImageBytes, 12);
  ProgressWindow window;
  ASSERT_EQ(HandleI00File_Velmo(I00File(image).c_str(), 0, window.Handle()), st::kSuccess);
  EXPECT_EQ(engine_->Flash(), image);
  window.ExpectAllSteps(2058);
  EXPECT_EQ(Values(WritesTo(111)), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x03}));
  // SPI_EN goes on before the guard bytes and off only after the end byte.
  EXPECT_EQ(Sequence(), (std::vector<std::string>{"111=80", "77=5A", "77=C6", "77=03", "raw", "111=00"}));
  ExpectSessionEnded();

  // A file that leaves its start erased: the 0xFF bytes are sent as well.
  link_->ClearLog();
  std::fill(image.begin(), image.begin() + 16, uint8_t{0xFF});
  ASSERT_EQ(HandleI00File_Velmo(I00File(image).c_str(), 0, 0), st::kSuccess);
  EXPECT_EQ(RawBytes(), flash::kI00ImageBytes + 1);
  EXPECT_EQ(engine_->Flash(), image);
}

TEST_F(ProgrammingTest, FileProblemsStopBeforeAnythingIsSent) {
  Connect(3);
  const std::string isc = flash::MakeIscFile(Pattern(flash::kIscImageBytes, 13));
  std::string wrongFile = isc;
  wrongFile.replace(wrongFile.rfind("\nEND") - 4, 4, "0000");
  if (wrongFile == isc) wrongFile.replace(wrongFile.rfind("\nEND") - 4, 4, "0001");
  std::string wrongData = wrongFile;
  const std::size_t crc = wrongData.find("data_CRC (") + 10;
  wrongData[crc] = wrongData[crc] == '0' ? '1' : '0';
  const std::string i00v4 = flash::MakeI00File(Pattern(1000, 14), 4);  // the drive has 3

  struct Case {
    const char* what;
    bool iscFile;
    std::string path;
    int32_t want;
    std::size_t steps;  // progress messages posted
  } cases[] = {
      {"missing ISC file", true, folder_.File("none.isc"), st::kCannotOpenFile, 0},
      {"ISC file checksum", true, Write("f.isc", wrongFile), st::kProgramFileChecksum, 22},
      {"ISC data and file checksum", true, Write("d.isc", wrongData), st::kProgramDataChecksum, 22},
      {"missing I00 file", false, folder_.File("none.i00"), st::kCannotOpenFile, 0},
      {"I00 for logic version 4", false, Write("v4.i00", i00v4), st::kWrongFileVersion, 1},
      {"I00 header", false, Write("h.i00", "#XX:\n"), st::kWrongFileFormat, 1},
  };
  for (const Case& c : cases) {
    link_->ClearLog();
    ProgressWindow window;
    const int32_t got = c.iscFile ? HandleISCFile_Velmo(c.path.c_str(), 0, window.Handle())
                                  : HandleI00File_Velmo(c.path.c_str(), 0, window.Handle());
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(window.Steps().size(), c.steps) << c.what;
    EXPECT_TRUE(WritesTo(77).empty()) << c.what;
    EXPECT_EQ(RawBytes(), 0u) << c.what;
  }
}

// The version a name gives is compared with the drive's as the name was
// passed: from inside the file's folder the bare name, else with the folder.
TEST_F(ProgrammingTest, I00VersionFromTheFileName) {
  const std::string text = "#IT: x\nline two\nno version line\n:0100000011EE\n:00000001FF\n";
  Write("ABC-DEF004-01.i00", text);
  const auto here = std::filesystem::current_path();
  struct Cwd {
    std::filesystem::path back;
    ~Cwd() { std::filesystem::current_path(back); }
  } restore{here};
  std::filesystem::current_path(folder_.Path());

  struct Case {
    int logic;
    std::string name;
    int32_t want;
  } cases[] = {
      {4, "ABC-DEF004-01.i00", st::kSuccess},
      {3, "ABC-DEF004-01.i00", st::kWrongFileVersion},
      {4, "./ABC-DEF004-01.i00", st::kWrongFileVersion},
      {4, folder_.File("ABC-DEF004-01.i00"), st::kWrongFileVersion},
  };
  for (const Case& c : cases) {
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    Connect(c.logic);
    EXPECT_EQ(HandleI00File_Velmo(c.name.c_str(), 0, 0), c.want) << c.logic << " " << c.name;
    if (c.want == st::kSuccess) {
      EXPECT_EQ(engine_->Flash()[0], 0x11);
    }
  }
}

TEST_F(ProgrammingTest, I00WithoutTheDriveVersionSendsNothing) {
  // No link: LogicVer cannot be read, and that read's code is the result.
  const std::string path = Write("x.i00", flash::MakeI00File(Pattern(100, 1), 4));
  const int32_t got = HandleI00File_Velmo(path.c_str(), 0, 0);
  EXPECT_NE(got, st::kSuccess);
  EXPECT_NE(got, st::kWrongFileVersion);
}

// Every way the engine can answer a transfer, and what the file operation
// makes of it. Each failure ends the session like a success does.
TEST_F(ProgrammingTest, EngineAnswers) {
  struct Case {
    const char* what;
    Point at;
    Failure failure;
    int count;  // wrong answers, or busy milliseconds
    int32_t want;
    std::size_t steps;  // progress messages posted: up to the failing wait or block
  } cases[] = {
      {"busy before ready", Point::Ready, Failure::Busy, 300, st::kSuccess, 542},
      {"nine wrong before ready", Point::Ready, Failure::Wrong, 9, st::kSuccess, 542},
      {"ten wrong before ready", Point::Ready, Failure::Wrong, 10, st::kProgramNoAnswer, 25},
      {"wrong after a block", Point::Block, Failure::Wrong, 1, st::kProgramBlockRefused, 27},
      {"busy before finished", Point::Finished, Failure::Busy, 200, st::kSuccess, 542},
      // The first answer after the last block is read as that block's answer;
      // the finished wait then counts the rest.
      {"ten wrong before finished", Point::Finished, Failure::Wrong, 10, st::kSuccess, 542},
      {"eleven wrong before finished", Point::Finished, Failure::Wrong, 11, st::kProgramBlockRefused, 540},
  };
  const auto image = Pattern(flash::kIscImageBytes, 15);
  for (const Case& c : cases) {
    sim::IspOptions options;
    options.failAt = c.at;
    options.failure = c.failure;
    options.wrongCount = c.count;
    options.busyMs = c.count;
    Connect(3, options);
    ProgressWindow window;
    EXPECT_EQ(HandleISCFile_Velmo(IscFile(image).c_str(), 0, window.Handle()), c.want) << c.what;
    EXPECT_EQ(window.Steps().size(), c.steps) << c.what;
    ExpectSessionEnded();
    if (c.want == st::kSuccess) {
      EXPECT_EQ(FlashHead(image.size()), image) << c.what;
    }
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
  }
}

TEST_F(ProgrammingTest, VerifyOfAnotherImageFails) {
  Connect(4);
  const auto image = Pattern(flash::kI00ImageBytes, 16);
  ASSERT_EQ(HandleI00File_Velmo(I00File(image).c_str(), 0, 0), st::kSuccess);
  auto other = image;
  other[300] ^= 0x01;  // block 1
  link_->ClearLog();
  EXPECT_EQ(HandleI00File_Velmo(I00File(other).c_str(), 1, 0), st::kProgramBlockRefused);
  ExpectSessionEnded();
  EXPECT_FALSE(engine_->InTransfer());
  // Only two blocks went out.
  EXPECT_EQ(RawBytes(), 2 * 256u + 1);
  EXPECT_EQ(engine_->Flash(), image);
}

// The answer waits that end by their timeout (16 seconds each).
TEST_F(ProgrammingTest, AnswersThatNeverCome) {
  struct Case {
    const char* what;
    int logic;
    Point at;
    int32_t want;
    Failure failure = Failure::Never;
    int stopAfter = 0;
  } cases[] = {
      {"ISC ready", 3, Point::Ready, st::kProgramNoAnswer},
      {"ISC finished", 3, Point::Finished, st::kProgramNoAnswer},
      {"I00 finished", 4, Point::Finished, st::kProgramDataChecksum},
      // No answer after a block other than the last: the transfer stops there.
      {"ISC block", 3, Point::Block, st::kProgramNoAnswer},
      {"I00 after five blocks", 4, Point::Block, st::kProgramNoAnswer, Failure::Stop, 5},
  };
  for (const Case& c : cases) {
    sim::IspOptions options;
    options.failAt = c.at;
    options.failure = c.failure;
    options.stopAfter = c.stopAfter;
    Connect(c.logic, options);
    const std::string path = c.logic == 4 ? I00File(Pattern(flash::kI00ImageBytes, 17))
                                          : IscFile(Pattern(flash::kIscImageBytes, 17));
    EXPECT_EQ(c.logic == 4 ? HandleI00File_Velmo(path.c_str(), 0, 0) : HandleISCFile_Velmo(path.c_str(), 0, 0), c.want)
        << c.what;
    ExpectSessionEnded();
    EXPECT_FALSE(engine_->InTransfer()) << c.what;
    if (c.at == Point::Block) {
      // The block after the last answered one, then the end byte.
      const std::size_t block = c.logic == 4 ? 256 : 512;
      EXPECT_EQ(RawBytes(), (static_cast<std::size_t>(c.stopAfter) + 1) * block + 1) << c.what;
    }
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
  }
}

TEST_F(ProgrammingTest, EraseClearsTheFlash) {
  struct Case {
    int logic;
    Failure failure;
    int32_t want;
    std::vector<uint8_t> spi;  // writes to register 111
    std::vector<std::string> order;
  } cases[] = {
      {3, Failure::None, st::kSuccess, {}, {"77=5A", "77=C6", "77=09", "raw"}},
      {4, Failure::None, st::kSuccess, {0x80, 0x00}, {"111=80", "77=5A", "77=C6", "77=09", "raw", "111=00"}},
      {3, Failure::Wrong, st::kProgramEraseRefused, {}, {"77=5A", "77=C6", "77=09", "raw"}},
      {4, Failure::Busy, st::kProgramEraseRefused, {0x80}, {"111=80", "77=5A", "77=C6", "77=09", "raw"}},
      // No answer within the erase wait (20 s); SPI_EN stays on.
      {4, Failure::Never, st::kProgramNoAnswer, {0x80}, {"111=80", "77=5A", "77=C6", "77=09", "raw"}},
  };
  for (const Case& c : cases) {
    sim::IspOptions options;
    options.failAt = Point::Erase;
    options.failure = c.failure;
    options.wrongCount = 1;
    options.busyMs = 100;
    options.eraseDelayMs = 30;
    Connect(c.logic, options);
    engine_->SetFlash(Pattern(1000, 18));
    EXPECT_EQ(EraseFlash_Velmo(), c.want) << c.logic;
    EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x09}));
    EXPECT_EQ(Values(WritesTo(111)), c.spi) << c.logic;
    EXPECT_EQ(Sequence(), c.order) << c.logic;
    EXPECT_EQ(engine_->Flash(), std::vector<uint8_t>(sim::VirtualProgrammingEngine::kFlashSize, 0xFF));
    ExpectSessionEnded();
    EXPECT_FALSE(engine_->InTransfer());
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
  }
}

TEST_F(ProgrammingTest, EraseWhoseCommandGoesUnacknowledgedStillEndsTheTransfer) {
  // Count the requests of an erase, then lose the reply to the last (the
  // command). The engine answers after the reply wait is over, so its answer
  // is not taken for the lost reply.
  sim::IspOptions slow;
  slow.eraseDelayMs = 400;
  Connect(3, slow);
  const uint64_t before = drive_->RequestCount();
  ASSERT_EQ(EraseFlash_Velmo(), st::kSuccess);
  const uint64_t requests = drive_->RequestCount() - before;
  InitComPort(0, 19200);
  sim::RemoveInProcessDrive();

  Connect(3, slow);
  drive_->DropEveryNth(static_cast<int>(drive_->RequestCount() + requests));
  EXPECT_EQ(EraseFlash_Velmo(), st::kNoResponse);
  EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x09}));
  ExpectSessionEnded();
  EXPECT_FALSE(engine_->InTransfer());
}

TEST_F(ProgrammingTest, ConfigLeavesTheLinkAt115200) {
  for (int logic : {3, 4}) {
    Connect(logic);
    EXPECT_EQ(ConfigFlash_Velmo(), st::kSuccess);
    EXPECT_EQ(Values(WritesTo(77)), (std::vector<uint8_t>{0x5A, 0xC6, 0x11}));
    EXPECT_EQ(Values(WritesTo(111)), logic == 4 ? (std::vector<uint8_t>{0x80, 0x00}) : std::vector<uint8_t>{});
    EXPECT_EQ(Sequence(), logic == 4 ? (std::vector<std::string>{"111=80", "77=5A", "77=C6", "77=11", "111=00"})
                                     : (std::vector<std::string>{"77=5A", "77=C6", "77=11"}));
    EXPECT_EQ(link_->Baud(), 115200u);
    EXPECT_EQ(RawBytes(), 0u);
    EXPECT_EQ(engine_->Reloads(), 1);
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
  }
}

TEST_F(ProgrammingTest, EraseAndConfigPassOnALinkFailure) {
  // No link open: the LogicVer read fails and its code comes back.
  EXPECT_NE(EraseFlash_Velmo(), st::kSuccess);
  EXPECT_NE(ConfigFlash_Velmo(), st::kSuccess);
  EXPECT_EQ(HandleISCFile_Velmo(nullptr, 0, 0), st::kCannotOpenFile);
}

}  // namespace
}  // namespace velmo::testing
