// Tool seam: tools/velmo serves its --sim drive on a pseudo-terminal with it.
// Serves a virtual drive on a pseudo-terminal: a background thread reads the
// client's two-byte requests and writes one-byte replies, at whatever baud the
// client set.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "sim/drive.h"

namespace velmo::platform {
class PseudoTerminal;
}

namespace velmo::sim {

class PtyServer {
 public:
  struct Options {
    // Pace replies like a real 8O1 line (11 bits per byte) at the client's baud.
    bool wireTiming = false;
    // One line per exchange on standard error.
    bool trace = false;
    // A lone first byte not followed by a second within this time is taken as
    // a raw byte (and dropped unless the programming engine takes raw bytes).
    uint32_t pairTimeoutMs = 50;
  };

  PtyServer(Drive& drive, Options options);
  explicit PtyServer(Drive& drive) : PtyServer(drive, Options{}) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal and starts serving. False when it cannot be opened.
  bool Start();
  // Device path for the client (empty before Start).
  std::string DevicePath() const;
  // Stops serving and closes the pseudo-terminal.
  void Stop();

  uint64_t Exchanges() const { return exchanges_.load(); }

 private:
  void Run();
  void Reply(uint8_t byte, const char* what, uint8_t reg, uint8_t value);
  void Pace(std::chrono::steady_clock::time_point start, uint32_t bytes);

  Drive& drive_;
  Options options_;
  std::unique_ptr<velmo::platform::PseudoTerminal> pty_;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> exchanges_{0};
};

}  // namespace velmo::sim
