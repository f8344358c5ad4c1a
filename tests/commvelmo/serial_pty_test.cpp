// The serial link over a real pseudo-terminal: against a raw peer that shows
// the exact bytes on the line, and against the virtual drive.
// Pseudo-terminals exist on POSIX systems only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/pty_server.h"

namespace velmo::test {
namespace {

constexpr int32_t kPort = 11;
const std::string kPortVariable = "VELMO_COM11";

// The drive's end of the line, played by the test: records every byte the
// link sends and answers each two-byte request with the next scripted byte
// (or not at all when answering is off).
class RawPeer {
 public:
  bool Start() {
    pty_ = platform::OpenPseudoTerminal();
    if (!pty_) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~RawPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string Path() const { return pty_->SlavePath(); }
  void Answer(bool on, uint8_t reply = 0) {
    reply_ = reply;
    answer_ = on;
  }
  std::vector<uint8_t> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  void ClearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
  }
  // Bytes sent to the host without a request.
  bool SendUnasked(const std::vector<uint8_t>& bytes) {
    return pty_->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // Waits until n bytes have come in.
  bool WaitReceived(size_t n) {
    for (int i = 0; i < 200; ++i) {
      if (Received().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  void Run() {
    size_t pending = 0;
    while (!stop_) {
      uint8_t buffer[64];
      const int n = pty_->Read(buffer, sizeof buffer, 20);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.insert(received_.end(), buffer, buffer + n);
      }
      pending += static_cast<size_t>(n);
      while (pending >= 2) {
        pending -= 2;
        if (answer_) {
          const uint8_t reply = reply_;
          pty_->Write(&reply, 1);
        }
      }
    }
  }

  std::unique_ptr<platform::PseudoTerminal> pty_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answer_{true};
  std::atomic<uint8_t> reply_{0};
  std::mutex mutex_;
  std::vector<uint8_t> received_;
};

class SerialRawPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comm::ResetCommState();
    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(platform::SetEnvironment(kPortVariable, peer.Path()));
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    platform::SetEnvironment(kPortVariable, "");
    comm::ResetCommState();
  }
  RawPeer peer;
};

TEST_F(SerialRawPeerTest, RequestBytesOnTheLine) {
  peer.Answer(true, 0x3C);
  int32_t value = -1;
  int32_t second = -1;
  EXPECT_EQ(GetVarFromFPGA(200, &value, &second), 1);
  EXPECT_EQ(value, 0x3C);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(peer.Received(), (std::vector<uint8_t>{144, 0x55}));

  peer.ClearReceived();
  EXPECT_EQ(PutVarToFPGA(5, 0xAB), 1);
  EXPECT_EQ(peer.Received(), (std::vector<uint8_t>{11, 0xAB}));

  peer.ClearReceived();
  EXPECT_EQ(SendISPByte(0x41, 1), 1);
  ASSERT_TRUE(peer.WaitReceived(1));
  EXPECT_EQ(peer.Received(), std::vector<uint8_t>{0x41});
}

TEST_F(SerialRawPeerTest, ReplyThatNeverComes) {
  peer.Answer(false);
  int32_t value = -1;
  const uint64_t start = platform::MilliClock();
  EXPECT_EQ(GetVarFromFPGA(30, &value, nullptr), 0);
  const uint64_t took = platform::MilliClock() - start;
  EXPECT_GE(took, 290u);
  EXPECT_LT(took, 2000u);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(PutVarToFPGA(30, 1), 0);
}

TEST_F(SerialRawPeerTest, FlushDiscardsStaleInput) {
  peer.Answer(false);
  EXPECT_EQ(FlushPort(), 18);
  ASSERT_TRUE(peer.SendUnasked({0xDE, 0xAD, 0xBE}));
  // The bytes take a moment to cross the pseudo-terminal.
  int32_t flushed = 18;
  for (int i = 0; i < 40 && flushed == 18; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    flushed = FlushPort();
  }
  EXPECT_EQ(flushed, 1);
  EXPECT_EQ(FlushPort(), 18);

  // The stale bytes are gone: the next reply is the one asked for.
  peer.Answer(true, 0x07);
  int32_t value = -1;
  EXPECT_EQ(GetVarFromFPGA(1, &value, nullptr), 1);
  EXPECT_EQ(value, 0x07);
}

// A reply that comes after its deadline, or bytes waiting from before the
// port was opened, must not be taken as the answer to the next request.
TEST_F(SerialRawPeerTest, LateOrStaleBytesAreNotTakenAsTheNextReply) {
  struct Case {
    const char* what;
    bool timeOutFirst;  // a request times out, then its reply arrives late
  };
  for (const Case c : {Case{"late reply", true}, Case{"left before the open", false}}) {
    SCOPED_TRACE(c.what);
    int32_t value = -1;
    if (c.timeOutFirst) {
      peer.Answer(false);
      ASSERT_EQ(GetVarFromFPGA(30, &value, nullptr), 0);
    } else {
      ASSERT_EQ(InitComPort(0, 19200), 1);
    }
    ASSERT_TRUE(peer.SendUnasked({0x03}));  // the late or stale byte
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!c.timeOutFirst) {
      ASSERT_EQ(InitComPort(kPort, 19200), 1);
    }
    peer.Answer(true, 0xE2);
    EXPECT_EQ(GetVarFromFPGA(4, &value, nullptr), 1);
    EXPECT_EQ(value, 0xE2);
    // Once answered, the next exchange goes out as it is.
    peer.Answer(true, 0x11);
    EXPECT_EQ(GetVarFromFPGA(5, &value, nullptr), 1);
    EXPECT_EQ(value, 0x11);
  }
}

TEST_F(SerialRawPeerTest, ProgrammingStatus) {
  peer.Answer(false);
  ASSERT_TRUE(peer.SendUnasked({0x21}));
  int32_t status = -1;
  EXPECT_EQ(GetISPStatus(&status, 1000), 1);
  EXPECT_EQ(status, 0x21);

  status = -1;
  const uint64_t start = platform::MilliClock();
  EXPECT_EQ(GetISPStatus(&status, 150), 0);
  EXPECT_GE(platform::MilliClock() - start, 150u);
  EXPECT_EQ(status, -1);
}

TEST_F(SerialRawPeerTest, BaudChangeKeepsThePort) {
  peer.Answer(true, 0x5A);
  EXPECT_EQ(ChangeBaudRate(115200), 1);
  EXPECT_EQ(GetComport(), kPort);
  int32_t value = -1;
  EXPECT_EQ(GetVarFromFPGA(2, &value, nullptr), 1);
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(ChangeBaudRate(19200), 1);
  EXPECT_EQ(GetVarFromFPGA(2, &value, nullptr), 1);
}

TEST(SerialPtyOpenTest, DeviceThatCannotBeOpened) {
  comm::ResetCommState();
  ASSERT_TRUE(platform::SetEnvironment("VELMO_COM12", "/nonexistent/velmo-tty"));
  EXPECT_EQ(InitComPort(12, 19200), 2);
  EXPECT_EQ(GetComport(), 12);
  EXPECT_EQ(comm::Comm().port, nullptr);
  int32_t value = 0;
  EXPECT_EQ(GetVarFromFPGA(1, &value, nullptr), 3);
  platform::SetEnvironment("VELMO_COM12", "");
  comm::ResetCommState();
}

class SerialVirtualDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comm::ResetCommState();
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(platform::SetEnvironment(kPortVariable, server.DevicePath()));
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    server.Stop();
    platform::SetEnvironment(kPortVariable, "");
    comm::ResetCommState();
  }
  sim::Drive drive{sim::DriveConfig{}};
  sim::PtyServer server{drive};
};

TEST_F(SerialVirtualDriveTest, IdentityRegisters) {
  int32_t value = -1;
  ASSERT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
  EXPECT_EQ(value & 0x0F, 3) << "logic version";
  ASSERT_EQ(GetVarFromFPGA(4, &value, nullptr), 1);
  EXPECT_EQ(value >> 3, 28) << "model";
  // 200 reaches register 72 (400 modulo 256 = 144 = 72 * 2).
  drive.SetReg(72, 0x9D);
  ASSERT_EQ(GetVarFromFPGA(200, &value, nullptr), 1);
  EXPECT_EQ(value, 0x9D);
}

TEST_F(SerialVirtualDriveTest, RegisterWriteReachesTheDrive) {
  EXPECT_EQ(PutVarToFPGA(100, 0x6B), 1);
  EXPECT_EQ(drive.Reg(100), 0x6B);
}

TEST_F(SerialVirtualDriveTest, EepromCellRoundTrip) {
  EXPECT_EQ(PutVarToEEPROM(77, 100, 0x3E), 1);
  EXPECT_EQ(drive.Cell(77).data, 0x3E);
  EXPECT_EQ(drive.Cell(77).tag, 100);
  int32_t tag = -1;
  int32_t data = -1;
  EXPECT_EQ(GetVarFromEEPROM(77, &tag, &data), 1);
  EXPECT_EQ(tag, 100);
  EXPECT_EQ(data, 0x3E);
  drive.Reset();
  EXPECT_EQ(drive.Reg(100), 0x3E) << "loaded into the tagged register at power-up";
}

TEST_F(SerialVirtualDriveTest, CompletionThatNeverComes) {
  drive.NeverComplete(true);
  const uint64_t start = platform::MilliClock();
  EXPECT_EQ(PutVarToEEPROM(20, 1, 2), 6);
  const uint64_t took = platform::MilliClock() - start;
  EXPECT_GE(took, 128u);
  EXPECT_LT(took, 3000u);
}

}  // namespace
}  // namespace velmo::test

#endif  // !defined(_WIN32)
