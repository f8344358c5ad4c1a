#include "sim/pty_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/pty.h"

namespace velmo::sim {

namespace {

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr uint32_t kReadWaitMs = 10;
constexpr uint32_t kBitsPerByte = 11;  // start, 8 data, parity, stop

}  // namespace

PtyServer::PtyServer(Drive& drive, Options options) : drive_(drive), options_(options) {}

PtyServer::~PtyServer() { Stop(); }

bool PtyServer::Start() {
  if (thread_.joinable()) return true;
  pty_ = velmo::platform::OpenPseudoTerminal();
  if (!pty_) return false;
  path_ = pty_->SlavePath();
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::string PtyServer::DevicePath() const { return path_; }

void PtyServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  pty_.reset();
}

void PtyServer::Pace(std::chrono::steady_clock::time_point start, uint32_t bytes) {
  uint32_t baud = pty_->ClientBaud();
  if (baud == 0) baud = 19200;
  const auto micros = std::chrono::microseconds(uint64_t{bytes} * kBitsPerByte * 1000000u / baud);
  // Sleep most of the way, then spin: a sleep alone overshoots by a scheduler tick.
  const auto due = start + micros;
  std::this_thread::sleep_until(due - std::chrono::microseconds(200));
  while (std::chrono::steady_clock::now() < due) {
  }
}

void PtyServer::Reply(uint8_t byte, const char* what, uint8_t reg, uint8_t value) {
  pty_->Write(&byte, 1);
  if (options_.trace) std::fprintf(stderr, "velmo-sim: %s %3u = 0x%02X\n", what, reg, value);
}

void PtyServer::Run() {
  bool haveFirst = false;
  uint8_t first = 0;
  uint64_t firstAtMs = 0;
  std::chrono::steady_clock::time_point firstAt;
  uint8_t buffer[512];
  std::chrono::steady_clock::time_point rawLineFree{};
  while (!stop_) {
    uint8_t answer = 0;
    while (drive_.TakeRawAnswer(&answer)) {
      pty_->Write(&answer, 1);
      if (options_.trace) std::fprintf(stderr, "velmo-sim: answer 0x%02X\n", answer);
    }
    // A paced raw transfer is read without blocking: a real drive sees a
    // byte when it arrives, not when this thread is woken for it.
    const bool spin = options_.wireTiming && drive_.RawMode();
    const int n = pty_->Read(buffer, sizeof buffer, spin ? 0 : kReadWaitMs);
    const auto readAt = std::chrono::steady_clock::now();
    if (n < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kReadWaitMs));
      continue;
    }
    if (n == 0) {
      // A first byte left without its second: the host sent a single byte.
      if (haveFirst && NowMs() - firstAtMs >= options_.pairTimeoutMs) {
        drive_.RawByte(first);
        if (options_.trace) std::fprintf(stderr, "velmo-sim: raw 0x%02X\n", first);
        haveFirst = false;
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const uint8_t byte = buffer[i];
      if (!haveFirst && drive_.RawMode()) {
        // A raw byte reaches the engine when a real line would have carried it.
        if (options_.wireTiming) {
          uint32_t baud = pty_->ClientBaud();
          if (baud == 0) baud = 19200;
          rawLineFree = std::max(rawLineFree, readAt) +
                        std::chrono::microseconds(uint64_t{kBitsPerByte} * 1000000u / baud);
          while (std::chrono::steady_clock::now() < rawLineFree) {
          }
        }
        drive_.RawByte(byte);
        if (options_.trace) std::fprintf(stderr, "velmo-sim: raw 0x%02X\n", byte);
        continue;
      }
      if (!haveFirst) {
        haveFirst = true;
        first = byte;
        firstAtMs = NowMs();
        firstAt = std::chrono::steady_clock::now();
        continue;
      }
      const uint8_t request = first;
      haveFirst = false;
      uint8_t reply = 0;
      const bool delivered = drive_.Serve(request, byte, &reply);
      ++exchanges_;
      const int delay = drive_.ReplyDelay();
      if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      // On a real line the reply ends three byte times after the request began.
      if (options_.wireTiming) Pace(firstAt, 3);
      const bool write = (request & 1) != 0;
      const uint8_t reg = static_cast<uint8_t>(request >> 1);
      if (delivered) {
        Reply(reply, write ? "write" : "read ", reg, write ? byte : reply);
      } else if (options_.trace) {
        std::fprintf(stderr, "velmo-sim: %s %3u = 0x%02X (reply dropped)\n", write ? "write" : "read ", reg,
                     write ? byte : reply);
      }
    }
  }
}

}  // namespace velmo::sim
