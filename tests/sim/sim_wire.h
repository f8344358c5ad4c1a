// Test helpers: a host end of the virtual drive's wire, reached either through
// the in-process link or over the pseudo-terminal with the platform serial port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/pty.h"
#include "platform/serial.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"

namespace velmo::sim::testing {

enum class Transport { InProcess, Pty };

// Serves failure messages and, through ParamName, the names of parameterized tests, so the texts
// may hold only letters and digits.
inline const char* TransportName(Transport t) { return t == Transport::InProcess ? "InProcess" : "Pty"; }

// False on platforms without pseudo-terminals (Windows): the tests over them skip.
inline bool PseudoTerminalsAvailable() { return velmo::platform::OpenPseudoTerminal() != nullptr; }

// One host: sends raw request bytes and collects one-byte replies.
class Host {
 public:
  // A failed step returns early and leaves port_ null. Callers must check Ready before sending,
  // because Send and Reply use port_ without a check.
  Host(Drive& drive, Transport transport) : drive_(drive), transport_(transport) {
    if (transport == Transport::InProcess) {
      link_ = std::make_unique<InProcessLink>(drive);
      port_ = link_.get();
    } else {
      server_ = std::make_unique<PtyServer>(drive);
      if (!server_->Start()) return;
      velmo::platform::SetSerialOpener(nullptr);
      // The number in the variable's name must match the one given to OpenSerialPort, and the
      // variable must be set before the port is opened.
      velmo::platform::SetEnvironment("VELMO_COM31", server_->DevicePath());
      owned_ = velmo::platform::OpenSerialPort(31);
      if (!owned_) return;
      velmo::platform::SerialSettings settings;
      settings.baud = 19200;
      owned_->Apply(settings);
      owned_->SetTimeouts(velmo::platform::SerialTimeouts{});
      port_ = owned_.get();
    }
  }
  ~Host() {
    // The host's end of the pseudo-terminal closes before the server stops.
    owned_.reset();
    if (server_) server_->Stop();
  }

  bool Ready() const { return port_ != nullptr; }
  // Null over the pseudo-terminal; Server is null in process.
  InProcessLink* Link() { return link_.get(); }
  PtyServer* Server() { return server_.get(); }
  velmo::platform::SerialPort* Port() { return port_; }

  bool Send(std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> data(bytes);
    return port_->Write(data.data(), static_cast<uint32_t>(data.size()));
  }

  // Waits up to waitMs for one reply byte.
  std::optional<uint8_t> Reply(int waitMs = 300) {
    // The loop tries at least once, even with a wait of 0. A result of 1 is a reply, a negative
    // one ends the wait at once, and 0 means nothing has come yet.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    do {
      uint8_t byte = 0;
      const int got = port_->ReadByte(&byte);
      if (got == 1) return byte;
      if (got < 0) return std::nullopt;
      if (transport_ == Transport::InProcess) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

  // A read request is the address doubled, then 0x55: register 58 goes out as 116. Addresses must
  // stay below 128, as doubling would overflow the byte.
  std::optional<uint8_t> TryRead(uint8_t address) {
    Send({static_cast<uint8_t>(address * 2), 0x55});
    return Reply();
  }
  std::optional<uint8_t> TryWrite(uint8_t address, uint8_t value) {
    Send({static_cast<uint8_t>(address * 2 + 1), value});
    return Reply();
  }
  // Read and write that expect their reply.
  uint8_t Read(uint8_t address) {
    // A missing reply fails the test but does not stop it; the caller goes on with 0.
    const auto reply = TryRead(address);
    EXPECT_TRUE(reply.has_value()) << "no reply reading register " << int{address};
    return reply.value_or(0);
  }
  void Write(uint8_t address, uint8_t value) {
    const auto reply = TryWrite(address, value);
    EXPECT_TRUE(reply.has_value()) << "no reply writing register " << int{address};
  }

  // The EEPROM sequences a host runs through registers 17 to 20.
  bool WaitEepromDone(int deadlineMs = 128) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    do {
      if (Read(58) & 0x04) return true;
    } while (std::chrono::steady_clock::now() < end);
    // One more read after the deadline, so that a completion during a slow last exchange is not
    // reported as a timeout.
    return (Read(58) & 0x04) != 0;
  }
  // Register 19 is used twice, first for 192 and later for the cell, so the order matters. The 1
  // in register 20 comes last, when data, tag and cell are in place. Tag 53 is sent as 107, the
  // tag doubled plus one.
  bool EepromWrite(uint8_t cell, uint8_t tag, uint8_t data) {
    Write(19, 192);
    Write(20, 0);
    Write(17, data);
    Write(18, static_cast<uint8_t>(tag * 2 + 1));
    Write(19, cell);
    Write(20, 1);
    return WaitEepromDone();
  }
  EepromCell EepromRead(uint8_t cell) {
    Write(19, cell);
    Write(20, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    EepromCell result;
    result.data = Read(26);
    // The tag comes back in the upper seven bits: 107 gives 53.
    result.tag = static_cast<uint8_t>(Read(27) >> 1);
    return result;
  }
  bool EepromErase(uint8_t cell) {
    Write(19, cell);
    Write(20, 3);
    return WaitEepromDone();
  }
  bool EepromEraseAll() {
    // The 0 in register 20 acts on what register 19 holds: 128 here erases all cells, while
    // EepromWrite sends 192 ahead of its data.
    Write(19, 128);
    Write(20, 0);
    return WaitEepromDone();
  }
  // Motor memory / fault history address through registers 43 and 42.
  void Select(int address) {
    // Address 511 is split into 1 for register 43 and 255 for register 42.
    Write(43, static_cast<uint8_t>(address >> 8));
    Write(42, static_cast<uint8_t>(address & 0xFF));
  }

 private:
  Drive& drive_;
  Transport transport_;
  std::unique_ptr<InProcessLink> link_;
  std::unique_ptr<PtyServer> server_;
  std::unique_ptr<velmo::platform::SerialPort> owned_;
  velmo::platform::SerialPort* port_ = nullptr;
};

// Fixture running a test over both transports.
class WireTest : public ::testing::TestWithParam<Transport> {
 protected:
  void Start(const DriveConfig& config = DriveConfig{}) {
    // The old host refers to the old drive, so it must go before the drive is replaced. A test may
    // call Start again to get a fresh drive with another configuration.
    host_.reset();
    drive_ = std::make_unique<Drive>(config);
    drive_->SetEepromDelayMs(0);
    // The skip returns from Start with host_ still null. Called from SetUp, it also keeps the test
    // body from running.
    if (GetParam() == Transport::Pty && !PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
    host_ = std::make_unique<Host>(*drive_, GetParam());
    ASSERT_TRUE(host_->Ready()) << "cannot reach the virtual drive over " << TransportName(GetParam());
  }
  void SetUp() override { Start(); }
  void TearDown() override { host_.reset(); }

  Drive& drive() { return *drive_; }
  Host& host() { return *host_; }

 private:
  std::unique_ptr<Drive> drive_;
  std::unique_ptr<Host> host_;
};

// A file name in the test program's own temporary folder, which goes with
// everything in it when the program ends.
inline std::string UniqueTempPath(const std::string& stem) {
  return velmo::testing::ProgramTempFolder().File(stem);
}

inline std::string ParamName(const ::testing::TestParamInfo<Transport>& info) {
  return TransportName(info.param);
}

}  // namespace velmo::sim::testing
