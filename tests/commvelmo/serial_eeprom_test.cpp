// EEPROM cells and erase through the drive's command registers, checked
// against the register traffic the virtual drive sees in-process.
#include <gtest/gtest.h>

#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"

namespace velmo::test {
namespace {

using Exchange = sim::InProcessLink::Exchange;

// UseInProcessDrive and InitComPort must be given the same number, or the port opened would not be
// the virtual drive's.
constexpr int32_t kPort = 5;

// W and R build the log entries to compare with; for a read, value is the byte the drive answered.
Exchange W(uint8_t reg, uint8_t value) { return {Exchange::Write, reg, value}; }
Exchange R(uint8_t reg, uint8_t value) { return {Exchange::Read, reg, value}; }

class SerialEepromTest : public ::testing::Test {
 protected:
  // The drive is installed before InitComPort opens the port, and the link is fetched after that.
  // The log is cleared last, so a test sees just its own traffic.
  void SetUp() override {
    comm::ResetCommState();
    sim::UseInProcessDrive(drive, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    link = sim::LastInProcessLink();
    ASSERT_NE(link, nullptr);
    link->ClearLog();
  }
  // The port is closed while the drive behind it is still installed.
  void TearDown() override {
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    comm::ResetCommState();
  }
  const std::vector<Exchange>& Log() const { return link->Log(); }
  // The log after its first n exchanges.
  std::vector<Exchange> After(size_t n) const {
    // The min keeps the start inside the log: with n beyond its size the result is empty, which
    // ExpectCompletionPoll reports as a failure.
    return {Log().begin() + static_cast<long>(std::min(n, Log().size())), Log().end()};
  }
  // Checks that everything after the command is a poll of register 58 and
  // that only the last poll saw the completion bit.
  void ExpectCompletionPoll(size_t commandLength) const {
    const std::vector<Exchange> poll = After(commandLength);
    ASSERT_FALSE(poll.empty());
    for (size_t i = 0; i < poll.size(); ++i) {
      EXPECT_EQ(poll[i].kind, Exchange::Read) << i;
      EXPECT_EQ(poll[i].reg, 58) << i;
      // Bit 2 must be clear in all polls but the last: answers of 0, 0, 4 pass, while 0, 4, 4
      // would mean that polling went on after completion.
      EXPECT_EQ((poll[i].value & 4) != 0, i + 1 == poll.size()) << i;
    }
  }

  // A member, so each test starts with a new drive and no cells left from another test.
  sim::Drive drive;
  sim::InProcessLink* link = nullptr;
};

TEST_F(SerialEepromTest, WriteCellSequence) {
  EXPECT_EQ(PutVarToEEPROM(12, 30, 200), 1);
  // Register 17 takes the data and register 18 twice the tag plus one, here 30 * 2 + 1 = 61.
  // Register 19 then takes the cell number, and writing 1 to register 20 comes last, when the
  // other values are in place.
  const std::vector<Exchange> command = {W(19, 192), W(20, 0), W(17, 200),
                                         W(18, 61),  W(19, 12), W(20, 1)};
  // Guards the next line, which takes iterators six entries into the log.
  ASSERT_GE(Log().size(), command.size());
  EXPECT_EQ(std::vector<Exchange>(Log().begin(), Log().begin() + 6), command);
  ExpectCompletionPoll(command.size());
  EXPECT_EQ(drive.Cell(12).data, 200);
  EXPECT_EQ(drive.Cell(12).tag, 30);
}

TEST_F(SerialEepromTest, ReadCellSequence) {
  drive.SetCell(40, 0x5A, 33);
  int32_t tag = -1;
  int32_t data = -1;
  const uint64_t start = platform::MilliClock();
  EXPECT_EQ(GetVarFromEEPROM(40, &tag, &data), 1);
  EXPECT_GE(platform::MilliClock() - start, 6u) << "the drive is given 6 ms to fetch the cell";
  EXPECT_EQ(tag, 33);
  EXPECT_EQ(data, 0x5A);
  // A read is started by 2 in register 20 and has no completion poll, just the fixed wait. The
  // data comes from register 26 first, then the tag from register 27 in its doubled form: 67
  // stands for 33.
  EXPECT_EQ(Log(), (std::vector<Exchange>{W(19, 40), W(20, 2), R(26, 0x5A), R(27, 67)}));
}

TEST_F(SerialEepromTest, EraseSequences) {
  drive.SetCell(7, 0x11, 3);
  drive.SetCell(8, 0x22, 4);
  // The neighbouring cell 8 is filled as well, to show that erasing one unit leaves it alone.
  EXPECT_EQ(NVEraseUnit(7), 1);
  EXPECT_EQ(std::vector<Exchange>(Log().begin(), Log().begin() + 2),
            (std::vector<Exchange>{W(19, 7), W(20, 3)}));
  ExpectCompletionPoll(2);
  // Compared with "not equal" so that the test does not depend on what an erased cell holds.
  EXPECT_NE(drive.Cell(7).data, 0x11);
  EXPECT_EQ(drive.Cell(8).data, 0x22);

  // Makes the second command start at the front of the log, where the comparison looks for it.
  link->ClearLog();
  EXPECT_EQ(NVErase(), 1);
  EXPECT_EQ(std::vector<Exchange>(Log().begin(), Log().begin() + 2),
            (std::vector<Exchange>{W(19, 128), W(20, 0)}));
  ExpectCompletionPoll(2);
  EXPECT_NE(drive.Cell(8).data, 0x22);
}

// The tag is checked before the data, so tag 128 together with data 256 gives 4 and not 5. The log
// is looked at once after the loop and covers all the cases.
TEST_F(SerialEepromTest, RangeChecksSendNothing) {
  struct Case {
    const char* what;
    int32_t status;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    int32_t (*call)();
  };
  const Case cases[] = {
      {"read cell 256", 4, [] { int32_t t, d; return GetVarFromEEPROM(256, &t, &d); }},
      {"read cell -1", 4, [] { int32_t t, d; return GetVarFromEEPROM(-1, &t, &d); }},
      {"write cell 256", 4, [] { return PutVarToEEPROM(256, 0, 0); }},
      {"write tag 128", 4, [] { return PutVarToEEPROM(0, 128, 0); }},
      {"write tag and data out of range", 4, [] { return PutVarToEEPROM(0, 128, 256); }},
      {"write data 256", 5, [] { return PutVarToEEPROM(0, 0, 256); }},
      {"write data -1", 5, [] { return PutVarToEEPROM(0, 0, -1); }},
      {"erase unit 256", 4, [] { return NVEraseUnit(256); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.status);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(SerialEepromTest, CompletionThatNeverComes) {
  drive.NeverComplete(true);
  struct Case {
    const char* what;
    int32_t (*call)();
  };
  const Case cases[] = {
      {"write cell", [] { return PutVarToEEPROM(3, 9, 1); }},
      {"erase cell", [] { return NVEraseUnit(3); }},
      {"erase all", [] { return NVErase(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link->ClearLog();
    const uint64_t start = platform::MilliClock();
    // Running out of time has its own code, 6, different from the 0 of a lost reply.
    EXPECT_EQ(c.call(), 6);
    const uint64_t took = platform::MilliClock() - start;
    // The lower bound is the full polling time; the upper one is wide, so that a slow machine does
    // not fail the test.
    EXPECT_GE(took, 128u);
    EXPECT_LT(took, 2000u);
    ASSERT_FALSE(Log().empty());
    // The last exchange is still a poll: nothing more is sent to the drive after giving up.
    EXPECT_EQ(Log().back().reg, 58);
  }
}

TEST_F(SerialEepromTest, StopsAtTheFirstFailingRegisterAccess) {
  // The drive drops the reply to the nth request from now (and counts from there).
  {
    SCOPED_TRACE("write cell, data byte lost");
    // A cell write sends registers 19, 20, 17, 18, 19, 20, so the third request is the data byte
    // in register 17.
    drive.DropEveryNth(3);
    EXPECT_EQ(PutVarToEEPROM(1, 2, 3), 0);
    EXPECT_EQ(drive.RequestCount(), 3u) << "nothing sent after the lost reply";
    drive.DropEveryNth(0);
  }
  {
    SCOPED_TRACE("read cell, tag lost");
    drive.SetCell(9, 0x44, 5);
    // A cell read makes two writes and then reads registers 26 and 27, so the fourth request is
    // the one for the tag.
    drive.DropEveryNth(4);
    int32_t tag = -1;
    int32_t data = -1;
    EXPECT_EQ(GetVarFromEEPROM(9, &tag, &data), 0);
    EXPECT_EQ(drive.RequestCount(), 4u);
    drive.DropEveryNth(0);
    // Each output is written as soon as its own read succeeds. A failed call can therefore leave
    // data filled and tag untouched.
    EXPECT_EQ(tag, -1);
    EXPECT_EQ(data, 0x44) << "the data byte came before the failing read";
  }
}

}  // namespace
}  // namespace velmo::test
