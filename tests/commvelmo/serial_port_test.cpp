// Port handling of the serial link against a scripted device: opening and
// closing, the settings applied, flushing, the send rule and the reply wait.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "tests/commvelmo/serial_fake_port.h"

namespace velmo::test {
namespace {

// The fake opener serves this number alone. Any other number gives no port, which the tests use as
// a port that cannot be opened.
constexpr int32_t kPort = 4;

// The test and the port share one FakeDevice, so the records can still be read after the link has
// closed the port.
class SerialPortTest : public ::testing::Test {
 protected:
  // The opener has to be in place before a test calls InitComPort, or the real serial ports would
  // be asked.
  void SetUp() override {
    comm::ResetCommState();
    device = std::make_shared<FakeDevice>();
    InstallFakeDevice(device, kPort);
  }
  void TearDown() override {
    platform::SetSerialOpener(nullptr);
    comm::ResetCommState();
  }
  // A device that answers every two-byte request with `reply`.
  void AnswerWith(uint8_t reply) {
    // Register requests, reads and writes alike, are two bytes long and wait for one reply byte.
    // Programming bytes go out alone and get no answer here.
    device->onWrite = [reply](const std::vector<uint8_t>& bytes, FakeDevice& d) {
      if (bytes.size() == 2) d.input.push_back(reply);
    };
  }
  bool PortOpen() const { return comm::Comm().port != nullptr; }

  std::shared_ptr<FakeDevice> device;
};

TEST_F(SerialPortTest, InitComPortOpensAndConfiguresTheLine) {
  for (int32_t baud : {19200, 115200}) {
    SCOPED_TRACE(baud);
    // Clears the records of the round before, so that each baud rate is seen to apply its settings
    // and timeouts exactly once.
    device->applied.clear();
    device->timeouts.clear();
    ASSERT_EQ(InitComPort(kPort, baud), 1);
    EXPECT_EQ(GetComport(), kPort);
    EXPECT_EQ(GetCommType(), 1);
    ASSERT_EQ(device->applied.size(), 1u);
    const platform::SerialSettings& s = device->applied[0];
    EXPECT_EQ(s.baud, static_cast<uint32_t>(baud));
    EXPECT_EQ(s.xonLimit, 0);
    EXPECT_EQ(s.xoffLimit, 0);
    EXPECT_EQ(s.xonChar, 0);
    EXPECT_EQ(s.xoffChar, 0);
    ASSERT_EQ(device->timeouts.size(), 1u);
    const platform::SerialTimeouts& t = device->timeouts[0];
    EXPECT_EQ(t.readIntervalMs, 0u);
    EXPECT_EQ(t.readTotalMultiplierMs, 1u);
    EXPECT_EQ(t.readTotalConstantMs, 100u);
    EXPECT_EQ(t.writeTotalMultiplierMs, 10u);
    EXPECT_EQ(t.writeTotalConstantMs, 5000u);
  }
  // The second open closed the first port.
  EXPECT_EQ(device->opens, 2);
  // The port of the last round is still open, hence one close fewer than opens.
  EXPECT_EQ(device->closes, 1);
}

// An unsupported baud rate counts as a request to close: it returns 1 and stores port 0, even with
// a port number that could not be opened. A number outside the range returns 2 and also stores 0,
// while one within the range that fails to open is kept.
TEST_F(SerialPortTest, InitComPortPortAndBaudCases) {
  struct Case {
    const char* what;
    int32_t port;
    int32_t baud;
    int32_t status;
    int32_t portAfter;
  };
  const Case cases[] = {
      {"port 0 closes", 0, 19200, 1, 0},
      {"unsupported baud closes", kPort, 9600, 1, 0},
      {"unsupported baud with another port closes", 3, 57600, 1, 0},
      {"port above 32", 33, 19200, 2, 0},
      {"negative port", -1, 19200, 2, 0},
      {"port that cannot be opened keeps its number", 7, 19200, 2, 7},
      {"highest port number that cannot be opened", 32, 115200, 2, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an open port, so that the closing is seen to happen.
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    ASSERT_TRUE(PortOpen());
    comm::Comm().linkType = 2;  // any call makes the serial port the link again
    EXPECT_EQ(InitComPort(c.port, c.baud), c.status);
    EXPECT_EQ(GetComport(), c.portAfter);
    EXPECT_EQ(GetCommType(), 1);
    EXPECT_FALSE(PortOpen());
  }
  // Holds only if each port opened above was closed again, whichever way its case ended.
  EXPECT_EQ(device->opens, device->closes);
}

// Refused line settings close the port again and keep its number; refused
// timeouts do not count.
TEST_F(SerialPortTest, SettingsAndTimeoutsRefused) {
  struct Case {
    const char* what;
    bool applyOk;
    bool timeoutsOk;
    int32_t status;
    bool open;
    size_t timeoutCalls;
  };
  const Case cases[] = {
      {"settings refused", false, true, 2, false, 0},
      {"timeouts refused", true, false, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    comm::ResetCommState();
    *device = FakeDevice{};
    device->applyOk = c.applyOk;
    device->timeoutsOk = c.timeoutsOk;
    // Has to follow the assignment of a new FakeDevice, which wiped the onWrite handler.
    AnswerWith(0x33);
    EXPECT_EQ(InitComPort(kPort, 19200), c.status);
    EXPECT_EQ(PortOpen(), c.open);
    EXPECT_EQ(GetComport(), kPort);
    EXPECT_EQ(device->opens, 1);
    EXPECT_EQ(device->closes, c.open ? 0 : 1);
    // After refused settings the timeouts are not even tried, so their count is 0.
    EXPECT_EQ(device->timeouts.size(), c.timeoutCalls);
    // Shows whether the link can really be used: a register read works with the timeouts refused,
    // and returns 3 once the port is closed. Both outputs may be null.
    EXPECT_EQ(GetVarFromFPGA(1, nullptr, nullptr), c.open ? 1 : 3);
  }
}

TEST_F(SerialPortTest, ChangeBaudRate) {
  EXPECT_EQ(ChangeBaudRate(115200), 2) << "no port open";

  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  // With the link type on the fieldbus the call must still act on the serial port.
  comm::Comm().linkType = 2;
  EXPECT_EQ(ChangeBaudRate(115200), 1);
  ASSERT_EQ(device->applied.size(), 2u);
  // Entry 0 came from InitComPort. This second entry carries flow-control limits of 10 and the
  // characters 0x11 and 0x13, where InitComPort sets all four to 0.
  const platform::SerialSettings& s = device->applied[1];
  EXPECT_EQ(s.baud, 115200u);
  EXPECT_EQ(s.xonLimit, 10);
  EXPECT_EQ(s.xoffLimit, 10);
  EXPECT_EQ(s.xonChar, 0x11);
  EXPECT_EQ(s.xoffChar, 0x13);
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(GetComport(), kPort);
  EXPECT_EQ(comm::Comm().linkType, 2) << "the link type is not looked at";

  // Refused settings close the port here too. The last call then returns 2 because no port is
  // open, just as the first one did.
  device->applyOk = false;
  EXPECT_EQ(ChangeBaudRate(12345), 2);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(GetComport(), kPort) << "the stored number stays";
  EXPECT_EQ(ChangeBaudRate(19200), 2);
}

TEST_F(SerialPortTest, FlushPortCases) {
  EXPECT_EQ(FlushPort(), 17) << "no port open";

  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  EXPECT_EQ(FlushPort(), 18) << "nothing pending";

  // The size of the discarding read is the number of bytes waiting when it starts, five here, so
  // it need not sit out its 10000 ms wait.
  device->input = {1, 2, 3, 4, 5};
  EXPECT_EQ(FlushPort(), 1);
  EXPECT_TRUE(device->input.empty()) << "pending bytes are read and discarded";
  EXPECT_EQ(device->bulkReadSize, 5u);
  EXPECT_EQ(device->bulkReadWaitMs, 10000u);
  EXPECT_EQ(FlushPort(), 18);

  device->flushOk = false;
  // The output is flushed before the input is read, so a failed flush returns 20 and leaves this
  // byte queued.
  device->input = {9};
  EXPECT_EQ(FlushPort(), 20);
  EXPECT_EQ(device->input.size(), 1u) << "nothing read after a failed flush";
}

TEST_F(SerialPortTest, RequestIsSentOnlyIntoAnEmptyOutputQueue) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  AnswerWith(0x42);

  // One byte still waiting to go out is enough to hold back a request. All three kinds of send
  // then return 3.
  device->outQueue = 1;
  int32_t value = -1;
  EXPECT_EQ(GetVarFromFPGA(3, &value, nullptr), 3);
  EXPECT_EQ(PutVarToFPGA(3, 1), 3);
  EXPECT_EQ(SendISPByte(0x41, 1), 3);
  EXPECT_TRUE(device->writes.empty());
  EXPECT_EQ(value, -1);

  device->outQueue = 0;
  // If the queue state cannot be read, the request is held back as well.
  device->clearOk = false;
  EXPECT_EQ(GetVarFromFPGA(3, &value, nullptr), 3) << "error state unreadable";
  device->clearOk = true;
  device->writeOk = false;
  EXPECT_EQ(PutVarToFPGA(3, 1), 3) << "write call failed";
  device->writeOk = true;

  int32_t second = -1;
  EXPECT_EQ(GetVarFromFPGA(3, &value, &second), 1);
  EXPECT_EQ(value, 0x42);
  EXPECT_EQ(second, 0);
  // A single recorded write also proves that none of the refused calls above got anything out.
  ASSERT_EQ(device->writes.size(), 1u);
  // Register 3 is sent as 3 * 2 = 6, and a read fills its second byte with 0x55. Both bytes have
  // to go out in one write.
  EXPECT_EQ(device->writes[0], (std::vector<uint8_t>{6, 0x55})) << "one write call";
}

TEST_F(SerialPortTest, RequestBytes) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  AnswerWith(0);
  struct Case {
    bool write;
    int32_t address;
    int32_t value;
    std::vector<uint8_t> request;
  };
  // The first byte is the low byte of twice the address, plus one for a write: writing register 5
  // gives 11. Reads have no range check, so their address wraps: 200 * 2 = 400 becomes 144, 128
  // becomes 0, and -1 becomes 254.
  const Case cases[] = {
      {false, 0, 0, {0x00, 0x55}},    {false, 30, 0, {60, 0x55}},
      {false, 127, 0, {254, 0x55}},   {false, 200, 0, {144, 0x55}},
      {false, 128, 0, {0, 0x55}},     {false, -1, 0, {254, 0x55}},
      {true, 0, 0, {0x01, 0x00}},     {true, 5, 0xAB, {11, 0xAB}},
      {true, 127, 255, {255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.write ? "write " : "read ") << c.address);
    device->writes.clear();
    int32_t value = 0;
    // A write succeeds only once its reply byte has come, so both directions depend on AnswerWith.
    EXPECT_EQ(c.write ? PutVarToFPGA(c.address, c.value) : GetVarFromFPGA(c.address, &value, nullptr), 1);
    ASSERT_EQ(device->writes.size(), 1u);
    EXPECT_EQ(device->writes[0], c.request);
  }
}

TEST_F(SerialPortTest, RangeChecksSendNothing) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  AnswerWith(0);
  struct Case {
    int32_t address;
    int32_t value;
    int32_t status;
  };
  const Case cases[] = {
      {128, 0, 4}, {5, 256, 5}, {128, 256, 4}, {-1, 0, 4}, {5, -1, 5}, {1000, 1000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.address << ", " << c.value);
    EXPECT_EQ(PutVarToFPGA(c.address, c.value), c.status);
  }
  EXPECT_TRUE(device->writes.empty());
}

TEST_F(SerialPortTest, ProgrammingBytes) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  // A second argument of 0 is refused before anything is sent. Any other value will do, even the
  // -3 used below.
  EXPECT_EQ(SendISPByte(0x41, 0), 5);
  EXPECT_TRUE(device->writes.empty());

  EXPECT_EQ(SendISPByte(0x41, 1), 1);
  EXPECT_EQ(SendISPByte(0x1FF, -3), 1) << "only the low byte is sent";
  ASSERT_EQ(device->writes.size(), 2u);
  EXPECT_EQ(device->writes[0], std::vector<uint8_t>{0x41});
  EXPECT_EQ(device->writes[1], std::vector<uint8_t>{0xFF});
  EXPECT_TRUE(device->readAttemptsMs.empty()) << "no reply is awaited";

  // Exactly one byte is queued, so the first status read takes it and the second has to run out of
  // time.
  device->input = {0x7E};
  int32_t status = -1;
  EXPECT_EQ(GetISPStatus(&status, 1000), 1);
  EXPECT_EQ(status, 0x7E);
  status = -1;
  const uint64_t start = platform::MilliClock();
  // A status read that times out returns 0 and leaves the output alone. The wait is the caller's
  // 40 ms, not the fixed reply wait of the register calls.
  EXPECT_EQ(GetISPStatus(&status, 40), 0);
  const uint64_t took = platform::MilliClock() - start;
  EXPECT_GE(took, 40u);
  EXPECT_LT(took, 1000u);
  EXPECT_EQ(status, -1);
}

TEST_F(SerialPortTest, NoPortOpen) {
  int32_t value = -1;
  EXPECT_EQ(GetVarFromFPGA(1, &value, nullptr), 3);
  EXPECT_EQ(PutVarToFPGA(1, 1), 3);
  EXPECT_EQ(SendISPByte(1, 1), 3);
  // The cell calls return 3 as well, the code of the first register access they attempt.
  EXPECT_EQ(GetVarFromEEPROM(1, &value, &value), 3);
  EXPECT_EQ(PutVarToEEPROM(1, 1, 1), 3);
  EXPECT_EQ(NVErase(), 3);
  EXPECT_EQ(NVEraseUnit(1), 3);
  EXPECT_EQ(value, -1);
  const uint64_t start = platform::MilliClock();
  // Without a port the status read returns the same 0 as a timeout, but at once, whatever wait was
  // asked for.
  EXPECT_EQ(GetISPStatus(&value, 20000), 0);
  EXPECT_LT(platform::MilliClock() - start, 1000u) << "nothing to wait for without a port";
}

// The reply wait retries at once for the first 10 ms, then sleeps the reply
// sleep between attempts, and gives up at 300 ms; an attempt that ends in a
// device error is treated like one that timed out.
TEST_F(SerialPortTest, ReplyWaitRule) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  // 60 ms is long enough to tell a sleep from the immediate retries when the gaps are measured.
  EXPECT_EQ(ChangeGetSleepTime(60), 60);
  for (bool deviceError : {false, true}) {
    SCOPED_TRACE(deviceError ? "device error" : "nothing in time");
    device->readError = deviceError;
    device->readAttemptsMs.clear();
    int32_t value = -1;
    const uint64_t start = platform::MilliClock();
    EXPECT_EQ(GetVarFromFPGA(1, &value, nullptr), 0);
    const uint64_t took = platform::MilliClock() - start;
    EXPECT_EQ(value, -1);
    // Allows 10 ms less than the 300 ms limit, so a coarse clock does not fail the test.
    EXPECT_GE(took, 290u);
    EXPECT_LT(took, 1500u);

    const std::vector<uint64_t>& at = device->readAttemptsMs;
    ASSERT_GE(at.size(), 2u);
    // A 60 ms sleep after the first attempt would show as a gap of 60 ms.
    EXPECT_LT(at[1] - at[0], 40u) << "no sleep between the first attempts";
    size_t late = 0;
    // Counts the attempts made 12 ms or more after the first one, when the immediate retries
    // should be over.
    for (uint64_t t : at) late += (t - at.front() >= 12) ? 1 : 0;
    // The sleep after an attempt depends on the time measured before it, that
    // is after the attempt before: once that one stood 10 ms or more past the
    // start, every following gap holds the 60 ms sleep.
    for (size_t i = 2; i < at.size(); ++i) {
      if (at[i - 2] - at.front() >= 10) {
        EXPECT_GE(at[i] - at[i - 1], 40u) << "attempt " << i << " came too soon";
      }
    }
    // At most 300 / 60 = 5 sleeps fit into the wait. With two to spare for attempts at the edges,
    // up to 7 late attempts are accepted; a loop that never slept would make far more.
    EXPECT_LE(late, 300u / 60u + 2u);
  }
}

// The completion poll after an EEPROM write or erase: register 58 is read
// until its bit 2 shows, for 128 ms, and once more after that.
TEST_F(SerialPortTest, CompletionPoll) {
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  enum class Completes { AtOnce, AfterASlowFirstPoll, Never };
  struct Case {
    const char* what;
    Completes completes;
    int32_t status;
    size_t pollReads;  // 0: as many as fit in 128 ms
  };
  const Case cases[] = {
      {"completed at the first poll", Completes::AtOnce, 1, 1},
      // The first poll's reply takes past the deadline and shows no
      // completion: only the read after the deadline sees it.
      {"completion seen by the read after the deadline", Completes::AfterASlowFirstPoll, 1, 2},
      {"never completed", Completes::Never, 6, 0},
  };
  // The first byte of a read request for register 58: 58 * 2 = 116.
  constexpr uint8_t kReadStatus = 58 * 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t polls = 0;
    device->writes.clear();
    // The handler refers to c and polls, which live for one round only, so it is set anew in every
    // round and once more after the loop.
    device->onWrite = [&c, &polls](const std::vector<uint8_t>& bytes, FakeDevice& d) {
      uint8_t reply = 0;
      if (bytes[0] == kReadStatus) {
        ++polls;
        bool done = c.completes == Completes::AtOnce;
        if (c.completes == Completes::AfterASlowFirstPoll) {
          // Sleeps inside the write, before the reply is queued: the 140 ms take the first poll
          // past the 128 ms deadline, and its answer still shows no completion.
          if (polls == 1) platform::SleepMs(140);
          done = polls > 1;
        }
        // 0xFB has every bit set except bit 2, so a poll that merely looked for a nonzero answer
        // would stop too early.
        reply = done ? 0x04 : 0xFB;
      }
      d.input.push_back(reply);
    };
    const uint64_t start = platform::MilliClock();
    EXPECT_EQ(NVEraseUnit(9), c.status);
    const uint64_t took = platform::MilliClock() - start;
    // The writes to registers 19 and 20 as they appear on the line: 19 * 2 + 1 = 39 with the cell
    // number 9, then 20 * 2 + 1 = 41 with 3.
    const std::vector<std::vector<uint8_t>> command = {{39, 9}, {41, 3}};
    // Demands at least one poll after the command, and keeps the two-entry range below inside the
    // record.
    ASSERT_GT(device->writes.size(), command.size());
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(device->writes.begin(), device->writes.begin() + 2),
              command);
    for (size_t i = command.size(); i < device->writes.size(); ++i) {
      EXPECT_EQ(device->writes[i], (std::vector<uint8_t>{kReadStatus, 0x55})) << i;
    }
    if (c.pollReads != 0) {
      EXPECT_EQ(polls, c.pollReads);
    }
    if (c.completes == Completes::Never) {
      EXPECT_GE(took, 128u);
      EXPECT_LT(took, 2000u);
    }
  }

  // A poll read that goes unanswered ends the operation with its code.
  device->onWrite = [](const std::vector<uint8_t>& bytes, FakeDevice& d) {
    // The erase command itself is still acknowledged; only the reads of register 58 stay without a
    // reply, so the operation ends with 0 and not with 6.
    if (bytes[0] != kReadStatus) d.input.push_back(0);
  };
  EXPECT_EQ(NVErase(), 0);
}

TEST_F(SerialPortTest, ReplySleep) {
  struct Case {
    int32_t ms;
    int32_t sleep;
  };
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{7, 7}, Case{1, 1}}) {
    // The call returns the number it was given, even 0 or -5, while the stored sleep is never
    // below 1 ms.
    EXPECT_EQ(ChangeGetSleepTime(c.ms), c.ms);
    EXPECT_EQ(comm::Comm().replySleepMs, c.sleep) << c.ms;
  }
}

TEST_F(SerialPortTest, LinkTypeOutsideItsValuesReadsAs25) {
  EXPECT_EQ(GetCommType(), 1);
  comm::Comm().linkType = 2;
  EXPECT_EQ(GetCommType(), 2);
  // The stored value is not corrected; GetCommType merely reports 25 for a link type it does not
  // know.
  comm::Comm().linkType = 7;
  EXPECT_EQ(GetCommType(), 25);
}

TEST_F(SerialPortTest, VersionTexts) {
  char text[80];
  std::memset(text, 'x', sizeof text);
  CommVelmoVersion(text);
  EXPECT_STREQ(text, "2.10.2.0");
  EXPECT_EQ(text[9], 'x');

  std::memset(text, 'x', sizeof text);
  CommVelmoCompileTime(text);
  const std::string built = text;
  // The day has no leading zero or padding, so the fifth of a month must read "Mar 5" with a
  // single space.
  EXPECT_TRUE(std::regex_match(
      built, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4} "
                        "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << built;
}

}  // namespace
}  // namespace velmo::test
