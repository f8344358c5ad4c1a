// The drive's in-system programming engine: register 77 takes two guard bytes
// and a command (program 0x03, verify 0x05, erase 0x09, reload 0x11), bit 7
// of register 111 (SPI_EN) routes a logic version 4 drive's engine to its SPI
// flash, and during a transfer the line carries raw bytes with one-byte
// answers (1 ready, 2 finished, 4 busy). The configuration flash is 524288
// bytes; ISC transfers (without SPI_EN) fill its first 262144 in blocks of
// 512, SPI transfers all of it in blocks of 256.
//
// Answers can be delayed, and made to fail at one point of a transfer: never
// come, come wrong a number of times first, be preceded by busy answers, or
// stop after a number of them (the engine falls silent for the rest of the
// transfer); a verify can be made to report a mismatch at a given block.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace velmo::sim {

struct IspOptions {
  enum class Point { Ready, Block, Finished, Erase };
  enum class Failure { None, Never, Wrong, Busy, Stop };

  int readyDelayMs = 0;     // command to ready answer
  int blockDelayMs = 0;     // last byte of a block to its answer
  int finishedDelayMs = 0;  // last byte of the image to the finished answer
  int eraseDelayMs = 0;     // erase command to its answer
  Point failAt = Point::Ready;
  Failure failure = Failure::None;
  int wrongCount = 10;      // Wrong: answers of kAnswerWrong before the right one
  int busyMs = 0;           // Busy: busy answers for this long before the right one
  int stopAfter = 0;        // Stop: answers at the point before the engine falls silent
  int mismatchBlock = -1;   // a verify reports a mismatch at this block (-1: only real ones)
};

class VirtualProgrammingEngine : public ProgrammingEngine {
 public:
  static constexpr uint8_t kGuardFirst = 0x5A;
  static constexpr uint8_t kGuardSecond = 0xC6;
  static constexpr uint8_t kAnswerReady = 1;
  static constexpr uint8_t kAnswerFinished = 2;
  static constexpr uint8_t kAnswerWrong = 3;
  static constexpr uint8_t kAnswerBusy = 4;
  static constexpr uint8_t kAnswerMismatch = 8;
  static constexpr std::size_t kFlashSize = 524288;
  static constexpr std::size_t kIscSize = 262144;
  // A transfer that stops mid-way for this long is dropped.
  static constexpr int kStallMs = 2000;
  // Busy answers come this often.
  static constexpr int kBusyEveryMs = 20;

  explicit VirtualProgrammingEngine(int logicVersion, IspOptions options = {});

  void WriteRegister(uint8_t reg, uint8_t value) override;
  bool RawMode() override;
  void RawByte(uint8_t value) override;
  bool TakeAnswer(uint8_t* answer) override;
  void SaveLines(std::string* out) override;
  bool Restore(const std::vector<std::string>& lines) override;

  // --- for tests and the front-end ------------------------------------------
  void SetOptions(const IspOptions& options);
  std::vector<uint8_t> Flash();
  void SetFlash(const std::vector<uint8_t>& bytes);  // the rest stays 0xFF
  int Reloads();         // reload commands taken
  bool InTransfer();     // between a command and its end byte
  uint64_t RawBytes();   // raw bytes received

 private:
  enum class Phase { Idle, Starting, Streaming, Finishing, Aborted, Erasing };
  using Clock = std::chrono::steady_clock;
  struct Answer {
    uint8_t value;
    Clock::time_point due;
    bool awaited;  // the answer the host waits for (not a busy or wrong one)
  };

  void Command(uint8_t command);
  // Answers for one point of a transfer: the failure set for it, then `value`.
  void Schedule(IspOptions::Point point, uint8_t value, int delayMs);
  void EndTransfer();
  bool StalledLocked(Clock::time_point now);

  std::mutex mutex_;
  const int logic_;
  IspOptions options_;
  std::vector<uint8_t> flash_;
  int guard_ = 0;  // guard bytes seen in order
  bool spi_ = false;
  Phase phase_ = Phase::Idle;
  bool verify_ = false;
  std::size_t size_ = 0, block_ = 0, received_ = 0;
  bool readyTaken_ = false;
  int answeredAtFailPoint_ = 0;  // Stop: answers given at the failing point
  bool silent_ = false;          // Stop: no further answers this transfer
  bool mismatch_ = false;  // a verified byte differed in the block so far
  std::deque<Answer> answers_;
  Clock::time_point lastActivity_{};
  int reloads_ = 0;
  uint64_t rawBytes_ = 0;
};

// velmo-sim's options for the engine (names starting "--isp-"), and their help.
inline constexpr const char* kIspUsage =
    "  --isp-ready-delay MS    programming engine: command to ready answer (default 0)\n"
    "  --isp-block-delay MS    end of a block to its answer (default 0)\n"
    "  --isp-finished-delay MS end of the image to the finished answer (default 0)\n"
    "  --isp-erase-delay MS    erase command to its answer (default 0)\n"
    "  --isp-fail POINT:HOW    POINT ready, block, finished or erase; HOW never,\n"
    "                          wrong:N (N wrong answers first), busy:MS or\n"
    "                          stop:N (N answers there, then none at all)\n"
    "  --isp-mismatch-block N  a verify reports a mismatch at block N\n";
bool IsIspOption(const std::string& name);
// False with *why set for a bad value.
bool ParseIspOption(const std::string& name, const std::string& value, IspOptions* options, std::string* why);

}  // namespace velmo::sim
