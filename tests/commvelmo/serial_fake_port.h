// A scripted serial port for the link's port handling: records what the link
// asks of the device and answers as a test tells it to.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/serial.h"

namespace velmo::test {

// Shared between the test and the port, so it outlives the port's closing.
struct FakeDevice {
  // Behaviour.
  bool applyOk = true;
  bool timeoutsOk = true;
  bool clearOk = true;
  bool writeOk = true;
  bool flushOk = true;
  uint32_t outQueue = 0;
  bool readError = false;     // with nothing to read, ReadByte reports a device error
  std::deque<uint8_t> input;  // bytes the device has received for the host
  // Called for every write the device accepts; may queue input.
  std::function<void(const std::vector<uint8_t>&, FakeDevice&)> onWrite;

  // Record.
  int opens = 0;
  int closes = 0;
  std::vector<platform::SerialSettings> applied;
  std::vector<platform::SerialTimeouts> timeouts;
  std::vector<std::vector<uint8_t>> writes;
  std::vector<uint64_t> readAttemptsMs;  // clock of every ReadByte
  uint32_t bulkReadSize = 0;
  uint32_t bulkReadWaitMs = 0;
};

class FakePort : public platform::SerialPort {
 public:
  explicit FakePort(std::shared_ptr<FakeDevice> device) : device_(std::move(device)) {
    ++device_->opens;
  }
  ~FakePort() override { ++device_->closes; }

  bool Apply(const platform::SerialSettings& settings) override {
    device_->applied.push_back(settings);
    return device_->applyOk;
  }
  bool SetTimeouts(const platform::SerialTimeouts& timeouts) override {
    device_->timeouts.push_back(timeouts);
    return device_->timeoutsOk;
  }
  bool ClearError(platform::SerialStatus* status) override {
    status->errors = 0;
    status->inQueue = static_cast<uint32_t>(device_->input.size());
    status->outQueue = device_->outQueue;
    return device_->clearOk;
  }
  bool Write(const uint8_t* data, uint32_t size) override {
    if (!device_->writeOk) return false;
    std::vector<uint8_t> bytes(data, data + size);
    device_->writes.push_back(bytes);
    if (device_->onWrite) device_->onWrite(bytes, *device_);
    return true;
  }
  int ReadByte(uint8_t* byte) override {
    device_->readAttemptsMs.push_back(platform::MilliClock());
    if (device_->input.empty()) return device_->readError ? -1 : 0;
    *byte = device_->input.front();
    device_->input.pop_front();
    return 1;
  }
  bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) override {
    device_->bulkReadSize = size;
    device_->bulkReadWaitMs = waitMs;
    uint32_t n = 0;
    while (n < size && !device_->input.empty()) {
      data[n++] = device_->input.front();
      device_->input.pop_front();
    }
    *got = n;
    return true;
  }
  bool FlushOutput() override { return device_->flushOk; }

 private:
  std::shared_ptr<FakeDevice> device_;
};

// Serves the fake device as port number `port`; other numbers do not open.
inline void InstallFakeDevice(std::shared_ptr<FakeDevice> device, int32_t port) {
  platform::SetSerialOpener([device, port](int32_t n) -> std::unique_ptr<platform::SerialPort> {
    if (n != port) return nullptr;
    return std::make_unique<FakePort>(device);
  });
}

}  // namespace velmo::test
