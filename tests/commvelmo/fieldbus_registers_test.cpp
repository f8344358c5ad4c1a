// Register, EEPROM, programming-byte and FPGA version access over the fieldbus,
// against the virtual drive behind our motion libraries.
#include <deque>
#include <memory>
#include <optional>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus_seam.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

// Answers every programming byte with the byte plus one.
class EchoEngine : public sim::ProgrammingEngine {
 public:
  // Register writes leave no trace here, so received holds just the bytes handed to RawByte.
  void WriteRegister(uint8_t, uint8_t) override {}
  bool RawMode() override { return true; }
  // Queues one answer for each byte, so 0x41 yields 0x42; the cast makes 0xFF wrap to 0x00.
  void RawByte(uint8_t value) override {
    received.push_back(value);
    answers.push_back(static_cast<uint8_t>(value + 1));
  }
  // Hands the answers out in the order the bytes came in. With none queued it returns false and
  // leaves *answer alone, the state the first status read of the programming-byte test runs into.
  bool TakeAnswer(uint8_t* answer) override {
    if (answers.empty()) return false;
    *answer = answers.front();
    answers.pop_front();
    return true;
  }
  std::vector<uint8_t> received;
  std::deque<uint8_t> answers;
};

// The parameter, 3 or 4, picks the motion library that is loaded and the prefix of its log lines.
// All other expectations are shared, so both generations must behave alike.
class FieldbusRegisterTest : public FieldbusTest, public ::testing::WithParamInterface<int> {
 protected:
  // The folder is set before the library is loaded, and the library is loaded before InitQuorix
  // connects to it. Each ASSERT ends the set-up at the step that failed.
  void SetUp() override {
    FieldbusTest::SetUp();
    if (Generation() == 3) {
      UseMotionFolders(kGen3Dir, "");
      library_.emplace(MotionLibrary::Gen3());
    } else {
      UseMotionFolders("", kGen4Dir);
      library_.emplace(MotionLibrary::Gen4());
    }
    ASSERT_TRUE(library_->Loaded());
    library_->Reset();
    ASSERT_EQ(1, InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Comm().fieldbusAdaptor->Connected());
    // Cleared last, so that whatever InitQuorix logged stays out of the exact log comparisons in
    // the tests.
    library_->ClearLog();
  }
  // Undoes SetUp in reverse: the library goes before the base fixture is torn down.
  void TearDown() override {
    library_.reset();
    FieldbusTest::TearDown();
  }

  int Generation() const { return GetParam(); }
  MotionLibrary& Library() { return *library_; }
  sim::Drive& Drive() { return library_->Drive(); }
  // The log line of one node command with the given words.
  std::string CommandLine(const std::string& words, const std::string& code = "0x0") const {
    // On generation 3 the words "0 0 0 1 0x28 60" become "zekQxNodeCommand 0 0 0 1 0x28 60 ->
    // 0x0".
    return std::string(Generation() == 3 ? "zekQxNodeCommand " : "breloQxNodeCommand ") + words +
           " -> " + code;
  }
  // Suits successful commands only, since each line takes the default code 0x0; a failing one
  // needs CommandLine with its own code.
  std::vector<std::string> Commands(std::initializer_list<std::string> words) const {
    std::vector<std::string> lines;
    for (const std::string& w : words) lines.push_back(CommandLine(w));
    return lines;
  }

 private:
  // Optional because the library can be chosen only in SetUp, once the parameter is known.
  std::optional<MotionLibrary> library_;
};

TEST_P(FieldbusRegisterTest, RegisterReadAndWriteAreOneNodeCommandEach) {
  Drive().SetReg(16, 0xA5);
  // Both outputs start at -1, so one that the call leaves unwritten cannot pass for a zero.
  int32_t value = -1, second = -1;
  EXPECT_EQ(1, GetVarFromFPGA(16, &value, &second));
  EXPECT_EQ(0xA5, value);
  EXPECT_EQ(0, second);

  EXPECT_EQ(1, PutVarToFPGA(40, 0x3C));
  EXPECT_EQ(0x3C, Drive().Reg(40));
  // 127 and 255 are the highest register and value that PutVarToFPGA accepts.
  EXPECT_EQ(1, PutVarToFPGA(127, 255));

  // The fourth word is 0 for a read and 1 for a write, the fifth is the register in hex and the
  // last is the data in decimal: register 40 shows as 0x28 and 0x3C as 60. The whole log is
  // compared, so an additional command would fail the test.
  EXPECT_EQ(Commands({"0 0 0 0 0x10 0", "0 0 0 1 0x28 60", "0 0 0 1 0x7F 255"}),
            Library().Log());
}

TEST_P(FieldbusRegisterTest, PinnedRegisterReadsItsValue) {
  Drive().Pin(38, 0x44);  // a live register
  int32_t value = -1, second = -1;
  EXPECT_EQ(1, GetVarFromFPGA(38, &value, &second));
  EXPECT_EQ(0x44, value);
}

TEST_P(FieldbusRegisterTest, RejectedCommandsGiveTheFieldbusCodes) {
  int32_t value = -1, second = -1;
  // The node knows no register 200: the full address goes over the fieldbus.
  EXPECT_EQ(15, GetVarFromFPGA(200, &value, &second));
  EXPECT_EQ(-1, value);
  EXPECT_EQ(sim::motion::kErrorAddress, Comm().fieldbusAdaptor->LastLibraryError());

  // The failure stays in force for every node command that follows, which is why all four calls
  // below fail after one Fail.
  Library().Fail("NodeCommand", 0x42);
  EXPECT_EQ(15, GetVarFromFPGA(16, &value, &second));
  EXPECT_EQ(16, PutVarToFPGA(16, 1));
  // A programming byte fails with the write code 16, and the status read below with the read code
  // 15.
  EXPECT_EQ(16, SendISPByte(0x41, 1));
  int32_t status = -1;
  EXPECT_EQ(15, GetISPStatus(&status, 100));
  EXPECT_EQ(-1, status);
  EXPECT_EQ(0x42, Comm().fieldbusAdaptor->LastLibraryError());
}

// The tool's seam tells what the library refused, with the library's text
// where it has one (generation 4), once.
TEST_P(FieldbusRegisterTest, RefusalsAreTakenOnceWithTheLibrarysText) {
  std::string text = "x";
  EXPECT_EQ(0, TakeFieldbusRefusal(&text));
  EXPECT_EQ("", text);
  int32_t value = -1, second = -1;
  EXPECT_EQ(15, GetVarFromFPGA(200, &value, &second));
  EXPECT_EQ(sim::motion::kErrorAddress, TakeFieldbusRefusal(&text));
  EXPECT_EQ(Generation() == 4 ? "no such address" : "", text);
  EXPECT_EQ(0, TakeFieldbusRefusal(&text));
  EXPECT_EQ("", text);
  // A rejected programming answer read.
  int32_t status = -1;
  EXPECT_EQ(15, GetISPStatus(&status, 100));
  EXPECT_EQ(sim::motion::kErrorNoData, TakeFieldbusRefusal(&text));
}

TEST_P(FieldbusRegisterTest, EepromCellsReadAndWriteThroughTheRegisters) {
  // SetCell takes the data before the tag, PutVarToEEPROM the tag before the data. The values
  // differ so that a swap shows.
  Drive().SetCell(10, 0x77, 16);
  int32_t tag = -1, data = -1;
  EXPECT_EQ(1, GetVarFromEEPROM(10, &tag, &data));
  EXPECT_EQ(16, tag);
  EXPECT_EQ(0x77, data);

  EXPECT_EQ(1, PutVarToEEPROM(11, 21, 0x99));
  sim::EepromCell cell = Drive().Cell(11);
  EXPECT_EQ(0x99, cell.data);
  EXPECT_EQ(21, cell.tag);
}

TEST_P(FieldbusRegisterTest, ProgrammingBytesUseTheIspChannel) {
  // The test keeps its own reference, so it can look at received after the drive has been given
  // the engine.
  auto engine = std::make_shared<EchoEngine>();
  Drive().AttachProgrammingEngine(engine);
  int32_t status = -1;
  EXPECT_EQ(15, GetISPStatus(&status, 100));  // nothing to answer yet
  EXPECT_EQ(1, SendISPByte(0x41, 1));
  EXPECT_EQ(1, GetISPStatus(&status, 100));
  EXPECT_EQ(0x42, status);
  EXPECT_EQ(std::vector<uint8_t>{0x41}, engine->received);
  // The second word is 2 here and 0 for registers. The status read that found no answer is logged
  // once, with code 0x207, so it was not retried; 65 is the byte 0x41.
  std::vector<std::string> expected = {CommandLine("0 2 0 0 0x0 0", "0x207"),
                                       CommandLine("0 2 0 1 0x0 65"),
                                       CommandLine("0 2 0 0 0x0 0")};
  EXPECT_EQ(expected, Library().Log());
  Drive().AttachProgrammingEngine(nullptr);
}

TEST_P(FieldbusRegisterTest, FpgaVersionWordsAreReadFromTheNode) {
  int32_t first = -1, second = -1;
  CommQuorixFPGAVersion(&first, &second);
  EXPECT_EQ(0x0400, first);
  EXPECT_EQ(0x020E, second);
  EXPECT_EQ(Commands({"8 0 3 0 0x10004 0", "8 0 3 0 0x10038 0"}), Library().Log());

  // The top bits are set to show that all 32 bits come through: nothing is masked, and the results
  // are negative as int32_t.
  Library().SetFpgaVersion(0xFFFF0401, 0x8000020D);
  CommQuorixFPGAVersion(&first, &second);
  EXPECT_EQ(static_cast<int32_t>(0xFFFF0401), first);
  EXPECT_EQ(static_cast<int32_t>(0x8000020D), second);
}

TEST_P(FieldbusRegisterTest, FailingFpgaVersionReadLeavesZero) {
  struct Case {
    int32_t skip;  // reads that succeed before the failure
    int32_t first, second;
  } cases[] = {{0, 0, 0}, {1, 0x0400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    // With skip 1 the first word is read as 0x0400 and the second read fails. Each Fail replaces
    // the one of the round before.
    Library().Fail("NodeCommand", 0x42, c.skip);
    int32_t first = -1, second = -1;
    CommQuorixFPGAVersion(&first, &second);
    EXPECT_EQ(c.first, first);
    EXPECT_EQ(c.second, second);
  }
}

// Names the instances V3 and V4 after the generation.
INSTANTIATE_TEST_SUITE_P(Generations, FieldbusRegisterTest, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& param) { return "V" + std::to_string(param.param); });

using FieldbusNoAdaptorTest = FieldbusTest;

// InitQuorix is not called here. The -1 in both outputs must be overwritten with zero, not left
// standing.
TEST_F(FieldbusNoAdaptorTest, FpgaVersionIsZeroWithoutAnAdaptor) {
  int32_t first = -1, second = -1;
  CommQuorixFPGAVersion(&first, &second);
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, second);
  CommQuorixFPGAVersion(nullptr, nullptr);  // no output areas: nothing written
}

}  // namespace
}  // namespace velmo::comm::testing
