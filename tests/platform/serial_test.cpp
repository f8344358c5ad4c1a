// The POSIX serial port against a pseudo-terminal pair: the port opens the
// slave side, the test plays the drive on the master side.

#ifndef _WIN32  // pseudo-terminals

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/serial.h"
#include "tests/support/temp_folder.h"

namespace velmo::platform {
namespace {

// Checks how the serial port opens, configures, transfers, times out and locks, with no hardware
// attached. The fixture makes a new terminal pair for each test and puts the slave's path in
// VELMO_COM7, which OpenSerialPort(kPort) looks up, so the variable has to be set before a port is
// opened. Bytes run from DriveSends to Read or ReadByte, and from Write to DriveReceives. Transfer
// through the pair is not immediate, so tests that depend on an exact input count call WaitPending
// between sending and reading.
constexpr int32_t kPort = 7;

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    // The slave cannot be opened until grantpt and unlockpt have both succeeded on the master.
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // ptsname returns a shared static buffer, so the path is copied before another call can
    // overwrite it.
    slavePath_ = ptsname(master_);
    termios t{};
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    // Raw mode from the start: a new pair would otherwise echo the drive's bytes back to it and
    // hold input until a line end.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &t), 0);
    setenv("VELMO_COM7", slavePath_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELMO_COM7");
    CloseMaster();
  }

  // May be called twice: one test closes the master early and TearDown closes it again. Resetting
  // to -1 stops the second call from closing a descriptor number that has been reused since.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Opens the port and applies everything a transfer needs; only the baud rate can differ from the
  // default settings. Null means that one of the three steps failed, and a port already opened is
  // then destroyed on return.
  std::unique_ptr<SerialPort> OpenConfigured(uint32_t baud = 19200) {
    auto port = OpenSerialPort(kPort);
    if (port == nullptr) return nullptr;
    SerialSettings s;
    s.baud = baud;
    if (!port->Apply(s)) return nullptr;
    if (!port->SetTimeouts(SerialTimeouts{})) return nullptr;
    return port;
  }

  // The slave's settings: a master descriptor reads its slave's termios.
  termios SlaveSettings() {
    termios t{};
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(tcgetattr(master_, &t), 0);
    return t;
  }

  void DriveSends(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the drive received within waitMs.
  std::vector<uint8_t> DriveReceives(size_t count, int waitMs = 1000) {
    // Can return more than count, since one read takes up to 64 bytes: with 5 bytes waiting and
    // count 2, all 5 come back, so surplus bytes show up in a comparison. Fewer than count means
    // that the time ran out.
    std::vector<uint8_t> got;
    uint64_t end = MilliClock() + static_cast<uint64_t>(waitMs);
    while (got.size() < count && MilliClock() < end) {
      // Polling in slices of 50 ms lets the loop look at its deadline even when nothing arrives.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[64];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

  // Waits until the port sees count bytes pending (pseudo-terminal transfer is asynchronous).
  void WaitPending(SerialPort& port, uint32_t count) {
    SerialStatus st;
    // Up to 100 looks 5 ms apart, so about half a second before failing. A fatal failure here ends
    // only this helper; the calling test goes on.
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(port.ClearError(&st));
      if (st.inQueue >= count) return;
      SleepMs(5);
    }
    FAIL() << "bytes never arrived";
  }

  // -1 means no master is open. TearDown runs even after SetUp has failed, so it must be able to
  // tell.
  int master_ = -1;
  std::string slavePath_;
};

TEST(SerialDeviceName, EnvironmentVariableElseTtyS) {
  setenv("VELMO_COM3", "/dev/pts/42", 1);
  setenv("VELMO_COM4", "", 1);
  // Removed so that a value inherited from the environment cannot hide the fallback name, whose
  // number is one below the port's: 32 gives ttyS31.
  unsetenv("VELMO_COM1");
  unsetenv("VELMO_COM32");
  struct Case {
    int32_t port;
    const char* path;
  } cases[] = {
      {3, "/dev/pts/42"},   // named by the variable
      {4, "/dev/ttyS3"},    // an empty variable names nothing
      {1, "/dev/ttyS0"},
      {32, "/dev/ttyS31"},
      {0, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialDeviceName(c.port), c.path) << c.port;
  unsetenv("VELMO_COM3");
  unsetenv("VELMO_COM4");
}

TEST_F(PtyPort, AppliesLineSettingsAndKeepsThemAcrossReapply) {
  auto port = OpenSerialPort(kPort);
  ASSERT_NE(port, nullptr);
  // The second identical setting is the one a pseudo-terminal refuses.
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(port->Apply(SerialSettings{})) << round;

  termios t = SlaveSettings();
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  // Only the odd-parity bit is compared; Linux pseudo-terminals clear PARENB, so it cannot be
  // expected here.
  EXPECT_EQ(t.c_cflag & PARODD, static_cast<tcflag_t>(PARODD));
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
  EXPECT_NE(t.c_iflag & INPCK, 0u);
  // Each of these would swallow or change data bytes: IXON takes 0x11 and 0x13 as flow control,
  // ICRNL turns 0x0D into 0x0A, ISTRIP cuts off bit 7.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B19200));
}

TEST_F(PtyPort, BaudChangesToStandardRatesOnly) {
  auto port = OpenSerialPort(kPort);
  ASSERT_NE(port, nullptr);
  // The order matters: the refused rates expect the speed left by the last accepted one, 115200,
  // so an accepted case added or moved before them changes what they must expect.
  struct Case {
    uint32_t baud;
    bool ok;
    speed_t speed;
  } cases[] = {
      {115200, true, B115200}, {19200, true, B19200}, {9600, true, B9600},
      {57600, true, B57600},   {230400, true, B230400}, {115200, true, B115200},
      {12345, false, B115200}, {0, false, B115200},   {19201, false, B115200},
  };
  for (const Case& c : cases) {
    SerialSettings s;
    s.baud = c.baud;
    EXPECT_EQ(port->Apply(s), c.ok) << c.baud;
    // A refused rate leaves the line as it was.
    termios t = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
  }
}

TEST_F(PtyPort, OpenIsExclusiveUntilThePortIsDestroyed) {
  auto first = OpenConfigured();
  ASSERT_NE(first, nullptr);
  SerialOpenFailure why = SerialOpenFailure::kNone;
  EXPECT_EQ(OpenSerialPort(kPort, &why), nullptr);
  EXPECT_EQ(why, SerialOpenFailure::kInUse);
  // Destroying the first port is what releases the device; the next open would be refused without
  // it.
  first.reset();
  // Re-opening and re-applying behave as on a real port.
  auto again = OpenConfigured(115200);
  ASSERT_NE(again, nullptr);
  DriveSends({0x5A});
  uint8_t b = 0;
  EXPECT_EQ(again->ReadByte(&b), 1);
  EXPECT_EQ(b, 0x5A);
}

// The exclusive flag of the terminal as seen through another descriptor.
int ExclusiveFlag(int fd) {
  // Starts at -1 so that a failed query cannot pass for a cleared flag.
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  return exclusive;
}

// The virtual drive keeps its pseudo-terminal open: a client killed while it
// holds the port must not leave it closed to every later client.
TEST_F(PtyPort, HolderThatDiesWithoutClosingLocksNobodyOut) {
  // Opened before the child takes the port, and kept open so that the slave outlives the child and
  // a flag left behind would still be visible.
  int probe = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The temporary port lives until the end of the full expression, and _exit never returns, so the
  // child ends while still holding it.
  if (child == 0) _exit(OpenConfigured() != nullptr ? 0 : 1);  // no destructor runs
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Without this check, a child that never got the port would let the rest of the test pass and
  // prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not open the port";
  EXPECT_EQ(ExclusiveFlag(probe), 0);
  close(probe);
  EXPECT_NE(OpenConfigured(), nullptr);
}

TEST_F(PtyPort, DeviceLockedByAnotherOpenerIsRefusedAndLeftAsItWas) {
  int other = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // An flock lock belongs to the open file description, so it conflicts with a second open even
  // within the same process.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  SerialOpenFailure why = SerialOpenFailure::kNone;
  EXPECT_EQ(OpenSerialPort(kPort, &why), nullptr);
  EXPECT_EQ(why, SerialOpenFailure::kInUse);
  // The refused open must not leave the holder's terminal exclusive.
  EXPECT_EQ(ExclusiveFlag(other), 0);
  close(other);
  EXPECT_NE(OpenConfigured(), nullptr);
}

TEST(SerialOpen, FailsForMissingOrNonTerminalDevices) {
  const velmo::testing::TempFolder folder("velmo-serial");
  ASSERT_TRUE(folder.Ready());
  const std::string dir = folder.Path();
  std::string file = dir + "/plain";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A directory cannot be opened for writing and counts as no device; a plain file can be opened
  // but is no terminal, which has its own reason.
  const struct {
    std::string path;
    SerialOpenFailure why;
  } cases[] = {
      {dir + "/missing", SerialOpenFailure::kNoDevice},
      {file, SerialOpenFailure::kNotSerial},
      {dir, SerialOpenFailure::kNoDevice},
  };
  for (const auto& c : cases) {
    setenv("VELMO_COM9", c.path.c_str(), 1);
    SerialOpenFailure why = SerialOpenFailure::kNone;
    EXPECT_EQ(OpenSerialPort(9, &why), nullptr) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  unsetenv("VELMO_COM9");
}

TEST_F(PtyPort, WriteSendsTheRequestAndReadByteTakesTheReply) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  const uint8_t request[] = {144, 0x55};
  ASSERT_TRUE(port->Write(request, 2));
  EXPECT_EQ(DriveReceives(2), (std::vector<uint8_t>{144, 0x55}));

  DriveSends({0x00, 0xFF, 0x13, 0x11, 0x0A});  // no byte is special on a raw line
  // The loop below stops at the first timeout or error, so a lost byte gives a short vector
  // instead of a hang.
  std::vector<uint8_t> got;
  uint8_t b = 0;
  while (got.size() < 5 && port->ReadByte(&b) == 1) got.push_back(b);
  EXPECT_EQ(got, (std::vector<uint8_t>{0x00, 0xFF, 0x13, 0x11, 0x0A}));
  // Writing zero bytes counts as success.
  EXPECT_TRUE(port->Write(request, 0));
}

// A block larger than the device buffer goes out while the drive reads, and
// gives up after the write timeouts while nobody reads.
TEST_F(PtyPort, LargeWritesAreBoundedByTheWriteTimeouts) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> block(64 * 1024);
  // Stepping by 7 modulo 256 goes through all byte values before repeating (index 37 gives 259 -
  // 256 = 3), so shifted or swapped data does not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);

  std::vector<uint8_t> received;
  // The drive has to read while Write is running, as the block does not fit in the device buffer;
  // the join makes received complete before it is compared.
  std::thread drive([&] { received = DriveReceives(block.size(), 10000); });
  EXPECT_TRUE(port->Write(block.data(), static_cast<uint32_t>(block.size())));
  drive.join();
  EXPECT_EQ(received, block);

  // The last two values are the write timeouts, per byte and constant: 0 x 65536 + 50 = 50 ms,
  // whatever the block size.
  ASSERT_TRUE(port->SetTimeouts(SerialTimeouts{0, 1, 100, 0, 50}));
  auto start = MilliClock();
  EXPECT_FALSE(port->Write(block.data(), static_cast<uint32_t>(block.size())));
  uint64_t ms = MilliClock() - start;
  EXPECT_GE(ms, 50u);
  EXPECT_LT(ms, 2000u);
}

TEST_F(PtyPort, ReadByteGivesUpAfterTheReadTimeouts) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  struct Case {
    SerialTimeouts timeouts;
    uint64_t atLeastMs;
    uint64_t belowMs;
  } cases[] = {
      {SerialTimeouts{}, 101, 1000},                 // 1 ms per byte + 100 ms
      {SerialTimeouts{0, 0, 30, 10, 5000}, 30, 500},
      {SerialTimeouts{kSerialNoWait, 0, 0, 10, 5000}, 0, 50},  // take what is there
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(port->SetTimeouts(c.timeouts));
    uint8_t b = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->ReadByte(&b), 0);
    // The cast drops fractions, so the first case passes only after a full 101 ms.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(static_cast<uint64_t>(ms), c.atLeastMs);
    EXPECT_LT(static_cast<uint64_t>(ms), c.belowMs);
  }
}

TEST_F(PtyPort, ReadByteTakesALateReplyAsSoonAsItComes) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  std::thread drive([this] {
    // 40 ms falls well inside the default wait of 101 ms for one byte, so the reply comes while
    // ReadByte is waiting.
    SleepMs(40);
    DriveSends({0x77});
  });
  uint8_t b = 0;
  EXPECT_EQ(port->ReadByte(&b), 1);
  EXPECT_EQ(b, 0x77);
  drive.join();
}

TEST_F(PtyPort, DeviceErrorsOnceTheOtherSideIsGone) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  CloseMaster();
  uint8_t b = 0;
  // -1 reports a device error, as distinct from 0 for a timeout.
  EXPECT_EQ(port->ReadByte(&b), -1);
  uint8_t buf[4];
  // Starts at a value no read of 4 bytes can give, to show that a failed Read still sets the
  // count.
  uint32_t got = 99;
  EXPECT_FALSE(port->Read(buf, sizeof buf, &got, 100));
  EXPECT_EQ(got, 0u);
  const uint8_t request[] = {1, 2};
  EXPECT_FALSE(port->Write(request, 2));
}

TEST_F(PtyPort, ClearErrorCountsPendingInput) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  SerialStatus st;
  // Filled with 77 so that a field ClearError leaves unwritten is noticed.
  st.inQueue = st.outQueue = st.errors = 77;
  ASSERT_TRUE(port->ClearError(&st));
  EXPECT_EQ(st.inQueue, 0u);
  EXPECT_EQ(st.outQueue, 0u);
  EXPECT_EQ(st.errors, 0u);
  DriveSends({1, 2, 3});
  WaitPending(*port, 3);
  ASSERT_TRUE(port->ClearError(&st));
  EXPECT_EQ(st.inQueue, 3u);
  // Before a request only the error state and the output queue are read;
  // the input count is 0 or true, never what the caller's area held.
  st.inQueue = st.outQueue = st.errors = 77;
  ASSERT_TRUE(port->ClearErrorBeforeSend(&st));
  EXPECT_EQ(st.outQueue, 0u);
  EXPECT_EQ(st.errors, 0u);
  EXPECT_TRUE(st.inQueue == 0 || st.inQueue == 3) << st.inQueue;
}

TEST_F(PtyPort, ReadTakesWhatIsPendingWithinTheWait) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  uint8_t buf[8] = {};
  uint32_t got = 99;

  // Nothing pending, no wait.
  ASSERT_TRUE(port->Read(buf, sizeof buf, &got, 0));
  EXPECT_EQ(got, 0u);

  // Fewer bytes than asked: returns them when the wait is over.
  DriveSends({9, 8, 7});
  WaitPending(*port, 3);
  auto start = MilliClock();
  ASSERT_TRUE(port->Read(buf, sizeof buf, &got, 60));
  EXPECT_GE(MilliClock() - start, 59u);
  ASSERT_EQ(got, 3u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{9, 8, 7}));

  // Exactly as many as pending: returns without waiting out a long wait,
  // and never writes past size.
  DriveSends({1, 2, 3, 4, 5});
  WaitPending(*port, 5);
  // A marker just past the 4 bytes requested; the fifth pending byte must stay queued for ReadByte
  // instead of landing here.
  buf[4] = 0xEE;
  start = MilliClock();
  ASSERT_TRUE(port->Read(buf, 4, &got, 10000));
  EXPECT_LT(MilliClock() - start, 5000u);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buf[4], 0xEE);
  uint8_t b = 0;
  EXPECT_EQ(port->ReadByte(&b), 1);
  EXPECT_EQ(b, 5);
}

TEST_F(PtyPort, FlushOutputWaitsForWrittenBytes) {
  auto port = OpenConfigured();
  ASSERT_NE(port, nullptr);
  const uint8_t data[] = {0x41};
  ASSERT_TRUE(port->Write(data, 1));
  // The drive has not read yet, so the flush must succeed without it, and the receive that follows
  // shows that the byte was not discarded.
  EXPECT_TRUE(port->FlushOutput());
  EXPECT_EQ(DriveReceives(1), (std::vector<uint8_t>{0x41}));
}

// A port with no device behind it: calls succeed at once and reads deliver nothing. Its distinct
// type lets dynamic_cast tell whether the opener or the system supplied a port, and number shows
// which port was asked for.
class FakePort : public SerialPort {
 public:
  explicit FakePort(int32_t n) : number(n) {}
  bool Apply(const SerialSettings&) override { return true; }
  bool SetTimeouts(const SerialTimeouts&) override { return true; }
  bool ClearError(SerialStatus*) override { return true; }
  bool Write(const uint8_t*, uint32_t) override { return true; }
  int ReadByte(uint8_t*) override { return 0; }
  bool Read(uint8_t*, uint32_t, uint32_t* got, uint32_t) override {
    *got = 0;
    return true;
  }
  bool FlushOutput() override { return true; }
  int32_t number;
};

TEST_F(PtyPort, OpenerReplacesTheSystemPortsUntilCleared) {
  std::vector<int32_t> asked;
  SetSerialOpener([&asked](int32_t n) -> std::unique_ptr<SerialPort> {
    asked.push_back(n);
    // A null from the opener is the final answer: the open fails and does not fall back to a
    // system port.
    if (n == 5) return nullptr;
    return std::make_unique<FakePort>(n);
  });
  auto fake = OpenSerialPort(kPort);
  ASSERT_NE(dynamic_cast<FakePort*>(fake.get()), nullptr);
  EXPECT_EQ(dynamic_cast<FakePort*>(fake.get())->number, kPort);
  EXPECT_EQ(OpenSerialPort(5), nullptr);
  EXPECT_EQ(asked, (std::vector<int32_t>{kPort, 5}));

  // The opener holds a reference to asked, so it must not stay installed once this test has
  // returned.
  SetSerialOpener(nullptr);
  auto real = OpenSerialPort(kPort);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(dynamic_cast<FakePort*>(real.get()), nullptr);
}

}  // namespace
}  // namespace velmo::platform

#endif  // _WIN32
