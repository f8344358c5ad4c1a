// The virtual drive reached in-process through the platform serial interface:
// the same two-byte requests and one-byte replies as on a serial line, without
// a pseudo-terminal, with a log of every exchange for assertions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial.h"
#include "sim/drive.h"

namespace velmo::sim {

class InProcessLink : public velmo::platform::SerialPort {
 public:
  struct Exchange {
    enum Kind { Read, Write, RawByte } kind;
    uint8_t reg;    // register address (0 for a raw byte)
    uint8_t value;  // value read, data written, or the raw byte
    bool operator==(const Exchange&) const = default;
  };

  explicit InProcessLink(Drive& drive);
  ~InProcessLink() override;

  bool Apply(const velmo::platform::SerialSettings& settings) override;
  bool SetTimeouts(const velmo::platform::SerialTimeouts& timeouts) override;
  bool ClearError(velmo::platform::SerialStatus* status) override;
  // A write call of two bytes is one request; of one byte, a raw byte; longer
  // writes are split into requests (or raw bytes while the programming engine
  // takes them).
  bool Write(const uint8_t* data, uint32_t size) override;
  // Takes the next reply. With nothing pending it returns 0 at once rather than
  // waiting out the read timeout; a delayed reply is waited for, at most one
  // read timeout.
  int ReadByte(uint8_t* byte) override;
  bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) override;
  bool FlushOutput() override;

  // Whether Log keeps the exchanges (it does unless told otherwise).
  void KeepLog(bool on) { keepLog_ = on; }
  const std::vector<Exchange>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  uint32_t Baud() const { return settings_.baud; }
  int ApplyCount() const { return applyCount_; }
  // Called with every exchange as it is logged.
  void SetObserver(std::function<void(const Exchange&)> observer) { observer_ = std::move(observer); }

 private:
  struct Reply {
    uint8_t byte;
    uint64_t dueMs;
  };
  void Request(uint8_t first, uint8_t second);
  void Note(const Exchange& exchange);
  void Raw(uint8_t value);
  void CollectRawAnswers();

  Drive& drive_;
  velmo::platform::SerialSettings settings_{};
  velmo::platform::SerialTimeouts timeouts_{};
  std::deque<Reply> replies_;
  std::vector<Exchange> log_;
  int applyCount_ = 0;
  bool keepLog_ = true;
  std::function<void(const Exchange&)> observer_;
};

// Makes platform::OpenSerialPort(port) reach the drive through a new
// InProcessLink (other port numbers fail to open). The drive must outlive the
// installation.
void UseInProcessDrive(Drive& drive, int32_t port);
// Restores the system serial ports.
void RemoveInProcessDrive();
// The link created by the last OpenSerialPort through UseInProcessDrive, or
// null. Valid while the opener's caller keeps the port open.
InProcessLink* LastInProcessLink();
// Every exchange of every link the installation created, in order (it outlives
// the links, so a test can look at the traffic after the port was closed).
std::vector<InProcessLink::Exchange> InstalledLog();
void ClearInstalledLog();

}  // namespace velmo::sim
