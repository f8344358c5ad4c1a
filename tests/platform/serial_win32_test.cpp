// The Windows serial port on two COM ports joined by a null modem (under
// Wine: two pseudo-terminals bridged by the test set-up, named by
// VELMO_WINE_COM_PAIR="a,b"). Port a is the link, port b plays the drive.

#ifdef _WIN32

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/serial.h"

namespace velmo::platform {
namespace {

TEST(SerialDeviceName, IsTheWin32DeviceName) {
  EXPECT_EQ(SerialDeviceName(3), "\\\\.\\COM3");
  EXPECT_EQ(SerialDeviceName(32), "\\\\.\\COM32");
  EXPECT_EQ(SerialDeviceName(0), "");
}

class NullModem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pair;
    if (!GetEnvironment("VELMO_WINE_COM_PAIR", &pair) || pair.find(',') == std::string::npos) {
      GTEST_SKIP() << "no COM port pair (VELMO_WINE_COM_PAIR)";
    }
    linkPort_ = std::atoi(pair.substr(0, pair.find(',')).c_str());
    drivePort_ = std::atoi(pair.substr(pair.find(',') + 1).c_str());
    link_ = Open(linkPort_);
    drive_ = Open(drivePort_);
    ASSERT_NE(link_, nullptr);
    ASSERT_NE(drive_, nullptr);
    Drain(*link_);
    Drain(*drive_);
  }

  static std::unique_ptr<SerialPort> Open(int32_t n, uint32_t baud = 19200) {
    auto port = OpenSerialPort(n);
    if (port == nullptr) return nullptr;
    SerialSettings s;
    s.baud = baud;
    if (!port->Apply(s) || !port->SetTimeouts(SerialTimeouts{})) return nullptr;
    return port;
  }

  static void Drain(SerialPort& port) {
    uint8_t buf[256];
    uint32_t got = 0;
    while (port.Read(buf, sizeof buf, &got, 20) && got > 0) {
    }
  }

  static std::vector<uint8_t> Receive(SerialPort& port, size_t count) {
    std::vector<uint8_t> got;
    uint8_t b = 0;
    while (got.size() < count && port.ReadByte(&b) == 1) got.push_back(b);
    return got;
  }

  int32_t linkPort_ = 0;
  int32_t drivePort_ = 0;
  std::unique_ptr<SerialPort> link_;
  std::unique_ptr<SerialPort> drive_;
};

TEST_F(NullModem, SettingsHoldAcrossReapplyAndBaudChanges) {
  // The pseudo-terminals behind the ports refuse a repeated parity setting.
  struct Case {
    uint32_t baud;
    bool ok;
  } cases[] = {{19200, true}, {19200, true}, {115200, true}, {19200, true}, {9600, true}};
  for (const Case& c : cases) {
    SerialSettings s;
    s.baud = c.baud;
    s.xonLimit = s.xoffLimit = 10;
    s.xonChar = 0x11;
    s.xoffChar = 0x13;
    EXPECT_EQ(link_->Apply(s), c.ok) << c.baud;
  }
  // Closing and re-opening behaves as on a real port.
  link_.reset();
  link_ = Open(linkPort_, 115200);
  EXPECT_NE(link_, nullptr);
}

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(NullModem, OpenIsExclusive) {
  EXPECT_EQ(OpenSerialPort(99), nullptr);  // no such device
  if (UnderWine()) GTEST_SKIP() << "Wine does not enforce the sharing mode of COM devices";
  EXPECT_EQ(OpenSerialPort(linkPort_), nullptr);
}

TEST_F(NullModem, RequestAndReplyPassUnchanged) {
  const uint8_t request[] = {144, 0x55};
  ASSERT_TRUE(link_->Write(request, 2));
  EXPECT_EQ(Receive(*drive_, 2), (std::vector<uint8_t>{144, 0x55}));
  const uint8_t reply[] = {0x00, 0xFF, 0x11, 0x13, 0x1A, 0x0A};
  ASSERT_TRUE(drive_->Write(reply, sizeof reply));
  EXPECT_EQ(Receive(*link_, sizeof reply), std::vector<uint8_t>(reply, reply + sizeof reply));
}

TEST_F(NullModem, ReadByteGivesUpAfterTheReadTimeouts) {
  uint8_t b = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link_->ReadByte(&b), 0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 95);
  EXPECT_LT(ms, 1000);
}

TEST_F(NullModem, QueueCountersAndReadWithin) {
  const uint8_t data[] = {1, 2, 3};
  ASSERT_TRUE(drive_->Write(data, 3));
  ASSERT_TRUE(drive_->FlushOutput());
  SerialStatus st;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(link_->ClearError(&st));
    if (st.inQueue >= 3) break;
    SleepMs(5);
  }
  EXPECT_EQ(st.inQueue, 3u);
  EXPECT_EQ(st.outQueue, 0u);

  uint8_t buf[8] = {};
  uint32_t got = 0;
  ASSERT_TRUE(link_->Read(buf, sizeof buf, &got, 50));
  ASSERT_EQ(got, 3u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(link_->Read(buf, sizeof buf, &got, 0));
  EXPECT_EQ(got, 0u);

  // The link's own timeouts are back after a Read.
  uint8_t b = 0;
  auto start = MilliClock();
  EXPECT_EQ(link_->ReadByte(&b), 0);
  EXPECT_GE(MilliClock() - start, 95u);
}

// The virtual drive on the port the test set-up maps to its pseudo-terminal
// (VELMO_WINE_DRIVE_COM), reached by the Win32 device name.
class VirtualDriveOnCom : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string com;
    if (!GetEnvironment("VELMO_WINE_DRIVE_COM", &com)) GTEST_SKIP() << "no virtual drive port (VELMO_WINE_DRIVE_COM)";
    number_ = std::atoi(com.c_str());
    port_ = OpenSerialPort(number_);
    if (port_ == nullptr) GTEST_SKIP() << "no virtual drive on " << SerialDeviceName(number_);
    ASSERT_TRUE(port_->Apply(SerialSettings{}));
    ASSERT_TRUE(port_->SetTimeouts(SerialTimeouts{}));
  }

  // One register exchange: two request bytes out, one reply byte back within 300 ms.
  bool Exchange(uint8_t first, uint8_t second, uint8_t* reply) {
    SerialStatus st;
    if (!port_->ClearError(&st) || st.outQueue != 0) return false;
    const uint8_t request[] = {first, second};
    if (!port_->Write(request, 2)) return false;
    uint64_t start = MilliClock();
    while (MilliClock() - start < 300) {
      if (port_->ReadByte(reply) == 1) return true;
    }
    return false;
  }

  int32_t number_ = 0;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(VirtualDriveOnCom, ReadsAndWritesRegistersThroughTheWin32DeviceName) {
  EXPECT_EQ(SerialDeviceName(number_), "\\\\.\\COM" + std::to_string(number_));
  uint8_t value = 0;
  // LogicVer, bits 3-0 of register 30: the virtual drive's default logic version 3.
  ASSERT_TRUE(Exchange(30 * 2, 0x55, &value));
  EXPECT_EQ(value & 0x0F, 3);
  // KVP, register 16, holds what the host writes.
  for (uint8_t written : {uint8_t{0xA5}, uint8_t{0x5A}}) {
    uint8_t ack = 0;
    ASSERT_TRUE(Exchange(16 * 2 + 1, written, &ack));
    ASSERT_TRUE(Exchange(16 * 2, 0x55, &value));
    EXPECT_EQ(value, written);
  }
  // At 115200 baud as for the long transfers.
  SerialSettings fast;
  fast.baud = 115200;
  ASSERT_TRUE(port_->Apply(fast));
  ASSERT_TRUE(Exchange(16 * 2, 0x55, &value));
  EXPECT_EQ(value, 0x5A);
}

}  // namespace
}  // namespace velmo::platform

#endif  // _WIN32
