// A fresh library on a virtual drive with a feedback device, reached over the
// in-process serial link through a port that can fail chosen requests, with
// the device pauses shortened.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "sim/drive.h"
#include "sim/feedback_device.h"
#include "sim/inprocess_link.h"
#include "velmo/library.h"

namespace velmo::testing {

// Passes requests to an in-process link unless the test's rule fails them
// (the write of the request then fails: code 3 for the caller).
class FailingPort : public platform::SerialPort {
 public:
  using Rule = std::function<bool(bool write, uint8_t reg, uint8_t value)>;
  FailingPort(sim::Drive& drive, Rule* rule) : link_(drive), rule_(rule) {}
  bool Apply(const platform::SerialSettings& s) override { return link_.Apply(s); }
  bool SetTimeouts(const platform::SerialTimeouts& t) override { return link_.SetTimeouts(t); }
  bool ClearError(platform::SerialStatus* s) override { return link_.ClearError(s); }
  bool Write(const uint8_t* data, uint32_t size) override {
    if (size == 2 && *rule_ && (*rule_)((data[0] & 1) != 0, static_cast<uint8_t>(data[0] >> 1), data[1])) {
      return false;
    }
    return link_.Write(data, size);
  }
  int ReadByte(uint8_t* byte) override { return link_.ReadByte(byte); }
  bool Read(uint8_t* d, uint32_t n, uint32_t* got, uint32_t w) override { return link_.Read(d, n, got, w); }
  bool FlushOutput() override { return link_.FlushOutput(); }
  sim::InProcessLink& Link() { return link_; }

 private:
  sim::InProcessLink link_;
  Rule* rule_;
};

// Follows the EEPROM port bits in register 22 writes and reports each
// 11-bit command as it completes.
class EepromCommandWatch {
 public:
  // The command just completed by this register 22 write, or -1.
  int Feed(uint8_t bits) {
    const bool cs = bits & 1, rising = (bits & 2) && !(last_ & 2), wasCs = last_ & 1;
    last_ = bits;
    if (!cs) return -1;
    if (!wasCs) {
      n_ = 0;
      command_ = 0;
      return -1;
    }
    if (!rising || n_ >= 11) return -1;
    if (n_ == 0 && !(bits & 4)) return -1;
    command_ = (command_ << 1) | ((bits & 4) ? 1 : 0);
    return ++n_ == 11 ? command_ : -1;
  }

 private:
  uint8_t last_ = 0;
  int n_ = 0;
  int command_ = 0;
};

class MotorDataTest : public ::testing::Test {
 protected:
  static constexpr int32_t kPort = 9;

  void SetUp() override {
    comm::ResetCommState();
    ResetLibrary();
    platform::SetPauseDivisor(1000);
  }

  void TearDown() override {
    Disconnect();
    platform::SetPauseDivisor(1);
    comm::ResetCommState();
    ResetLibrary();
  }

  void Connect(sim::FeedbackKind kind, const std::string& firmware = "3.2N", uint8_t switches = 0) {
    sim::DriveConfig config;
    config.feedback = kind;
    config.firmware = firmware;
    config.setupSwitches = switches;
    drive_ = std::make_unique<sim::Drive>(config);
    drive_->SetEepromDelayMs(0);
    platform::SetSerialOpener([this](int32_t number) -> std::unique_ptr<platform::SerialPort> {
      if (number != kPort) return nullptr;
      auto port = std::make_unique<FailingPort>(*drive_, &rule_);
      port_ = port.get();
      return port;
    });
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }

  void Disconnect() {
    if (!drive_) return;
    InitComPort(0, 19200);
    platform::SetSerialOpener(nullptr);
    rule_ = nullptr;
    port_ = nullptr;
    drive_.reset();
  }

  // Runs f on the drive's feedback device under the drive's lock.
  void Device(const std::function<void(sim::FeedbackDevice&)>& f) {
    drive_->WithFeedbackPort([&](sim::FeedbackPort* p) { f(*static_cast<sim::FeedbackDevice*>(p)); });
  }
  uint16_t Word(int address) {
    uint16_t w = 0;
    Device([&](sim::FeedbackDevice& d) { w = d.Word(address); });
    return w;
  }
  bool DeviceWriteEnabled() {
    bool on = false;
    Device([&](sim::FeedbackDevice& d) { on = d.WriteEnabled() || d.FlashWriteEnabled(); });
    return on;
  }
  bool InDiagnostics() { return (drive_->Reg(58) & 0x40) != 0; }

  // The drive's block as 384 integers, and a valid variant of it with bytes
  // `at` and `at` + 1 changed (their sum kept).
  std::array<int32_t, 384> DriveBlock() {
    std::array<int32_t, 384> block{};
    const std::array<uint8_t, 384> bytes = drive_->MotorBlock();
    for (int i = 0; i < 384; ++i) block[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)];
    return block;
  }
  std::array<int32_t, 384> ChangedBlock(int at, int lowValue) {
    std::array<int32_t, 384> block = DriveBlock();
    const int pairSum = block[static_cast<std::size_t>(at)] + block[static_cast<std::size_t>(at + 1)];
    block[static_cast<std::size_t>(at)] = lowValue;
    block[static_cast<std::size_t>(at + 1)] = ((pairSum - lowValue) % 256 + 256) % 256;
    return block;
  }

  std::unique_ptr<sim::Drive> drive_;
  FailingPort* port_ = nullptr;
  FailingPort::Rule rule_;
};

}  // namespace velmo::testing
