/*
 * Emulates the drive's programming engine as a state machine that moves only when it is called; it
 * has no thread or timer of its own. Register writes pass a guard sequence and end in a command,
 * which sets the phase and queues an answer with a due time. Raw bytes then carry the transfer
 * from phase to phase, storing or comparing flash and queueing an answer at each block end, while
 * the caller polls for answers that have come due. Public methods take the mutex around this
 * shared state, and the private helpers expect it to be held already.
 */
#include "sim/programming_engine.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace velmo::sim {

namespace {

constexpr uint8_t kIspRegister = 77;
constexpr uint8_t kSpiRegister = 111;
constexpr uint8_t kSpiEnable = 0x80;

constexpr uint8_t kCommandProgram = 0x03;
constexpr uint8_t kCommandVerify = 0x05;
constexpr uint8_t kCommandErase = 0x09;
constexpr uint8_t kCommandReload = 0x11;

// Both block sizes divide their image evenly: 524288 / 256 gives SPI blocks 0 to 2047, the highest
// number --isp-mismatch-block accepts, and 262144 / 512 gives ISC blocks 0 to 511.
constexpr std::size_t kSpiBlock = 256;
constexpr std::size_t kIscBlock = 512;

// Saved state: "flash <offset> <64 hex bytes>" for every 64-byte run that is
// not erased (0xFF throughout).
constexpr std::size_t kBytesPerLine = 64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

VirtualProgrammingEngine::VirtualProgrammingEngine(int logicVersion, IspOptions options)
    : logic_(logicVersion), options_(options), flash_(kFlashSize, 0xFF) {}

void VirtualProgrammingEngine::WriteRegister(uint8_t reg, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reg == kSpiRegister) {
    // The bit counts only from logic version 4 on. This branch leaves guard_ alone, so a write
    // here between two guard bytes does not break the sequence.
    spi_ = logic_ >= 4 && (value & kSpiEnable) != 0;
    return;
  }
  if (reg != kIspRegister) return;
  // After both guards the next value is the command whatever it is, and the guard is spent first,
  // so each command needs a new pair: 0x5A, 0xC6, 0x05 starts one verify.
  if (guard_ == 2) {
    guard_ = 0;
    Command(value);
  } else if (guard_ == 1 && value == kGuardSecond) {
    guard_ = 2;
  } else {
    // A wrong second byte may itself be a new first guard: 0x5A, 0x5A, 0xC6 still arms the engine.
    guard_ = value == kGuardFirst ? 1 : 0;
  }
}

void VirtualProgrammingEngine::Command(uint8_t command) {
  const auto now = Clock::now();
  answers_.clear();
  lastActivity_ = now;
  switch (command) {
    case kCommandProgram:
    case kCommandVerify:
      verify_ = command == kCommandVerify;
      // Size and block length are fixed here for the whole transfer; a later write to the SPI
      // register affects only the next command.
      size_ = spi_ ? kFlashSize : kIscSize;
      block_ = spi_ ? kSpiBlock : kIscBlock;
      received_ = 0;
      mismatch_ = false;
      readyTaken_ = false;
      answeredAtFailPoint_ = 0;
      // Must be cleared before Schedule below, which queues nothing while the engine is silent.
      silent_ = false;
      phase_ = Phase::Starting;
      Schedule(IspOptions::Point::Ready, kAnswerReady, options_.readyDelayMs);
      return;
    case kCommandErase:
      // The entire array is blanked at once, with or without SPI; the delay only holds back the
      // answer.
      std::fill(flash_.begin(), flash_.end(), uint8_t{0xFF});
      phase_ = Phase::Erasing;
      Schedule(IspOptions::Point::Erase, kAnswerFinished, options_.eraseDelayMs);
      return;
    case kCommandReload:
      // The FPGA reloads from the flash; the line stays a register line.
      ++reloads_;
      return;
    default:
      return;  // not a command: the engine stays idle
  }
}

// Appends to answers_ in the order the host shall see them. TakeAnswer looks only at the front, so
// wrong and busy answers have to be queued ahead of the right one.
void VirtualProgrammingEngine::Schedule(IspOptions::Point point, uint8_t value, int delayMs) {
  auto at = Clock::now() + std::chrono::milliseconds(delayMs);
  if (silent_) return;
  const bool failing = options_.failure != IspOptions::Failure::None && options_.failAt == point;
  if (failing) {
    switch (options_.failure) {
      case IspOptions::Failure::Never:
        return;
      case IspOptions::Failure::Stop:
        // With stopAfter 2 at the block point, the first two blocks are answered and the third
        // sets silent_, which also mutes the later points of that transfer.
        if (answeredAtFailPoint_ >= options_.stopAfter) {
          silent_ = true;
          return;
        }
        ++answeredAtFailPoint_;
        break;
      case IspOptions::Failure::Wrong:
        for (int i = 0; i < options_.wrongCount; ++i) answers_.push_back(Answer{kAnswerWrong, at, false});
        break;
      case IspOptions::Failure::Busy: {
        const auto end = at + std::chrono::milliseconds(options_.busyMs);
        // With busyMs 50 the busy answers fall due at 0, 20 and 40 ms after the normal time and
        // the right one at 50. With 0 the loop adds none.
        for (auto t = at; t < end; t += std::chrono::milliseconds(kBusyEveryMs)) {
          answers_.push_back(Answer{kAnswerBusy, t, false});
        }
        at = end;
        break;
      }
      case IspOptions::Failure::None:
        break;
    }
  }
  answers_.push_back(Answer{value, at, true});
}

// Leftover answers are dropped so that none reaches the host once the line is back to registers.
// Flash bytes already written stay.
void VirtualProgrammingEngine::EndTransfer() {
  phase_ = Phase::Idle;
  answers_.clear();
}

// Only streaming can time out, and not while an answer is still queued: a long configured delay is
// the engine's own wait, not the host's silence.
bool VirtualProgrammingEngine::StalledLocked(Clock::time_point now) {
  return phase_ == Phase::Streaming && answers_.empty() && now - lastActivity_ > std::chrono::milliseconds(kStallMs);
}

// More than a query: it ends a stalled transfer first, so the line returns to register pairs even
// if no further byte arrives.
bool VirtualProgrammingEngine::RawMode() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (StalledLocked(Clock::now())) EndTransfer();
  return phase_ != Phase::Idle;
}

void VirtualProgrammingEngine::RawByte(uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++rawBytes_;
  const auto now = Clock::now();
  // Has to run before lastActivity_ is renewed, or the pause would never show. The late byte then
  // meets Phase::Idle and is discarded.
  if (StalledLocked(now)) EndTransfer();
  lastActivity_ = now;
  switch (phase_) {
    case Phase::Idle:
      return;  // an end byte after the engine gave up, or noise
    case Phase::Starting:
      if (!readyTaken_) {
        // The host gave up waiting for the ready answer: this is its end byte.
        EndTransfer();
        return;
      }
      // The byte that makes this switch is already data: it falls through and becomes offset 0.
      phase_ = Phase::Streaming;
      [[fallthrough]];
    case Phase::Streaming: {
      // Block answers nobody read (the fieldbus does not read them) are dropped.
      answers_.clear();
      // The offset stays below size_, because the byte that completes the image also moves the
      // phase out of Streaming.
      const std::size_t at = received_++;
      const std::size_t blockIndex = at / block_;
      if (verify_) {
        // A difference is only remembered here; the host hears of it at the end of the block.
        if (flash_[at] != value) mismatch_ = true;
      } else {
        flash_[at] = value;
      }
      if (received_ % block_ != 0) return;
      // The default of -1 matches no block, since indexes start at 0.
      const bool forced = verify_ && options_.mismatchBlock == static_cast<int>(blockIndex);
      if (verify_ && (mismatch_ || forced)) {
        // Queued directly, so neither the block delay nor a configured failure applies to a
        // mismatch.
        answers_.push_back(Answer{kAnswerMismatch, now, true});
        phase_ = Phase::Aborted;
        return;
      }
      // The last block gets the finished answer in place of a ready one: an ISC image brings 511
      // block answers, then one finished.
      if (received_ == size_) {
        phase_ = Phase::Finishing;
        Schedule(IspOptions::Point::Finished, kAnswerFinished, options_.finishedDelayMs);
      } else {
        Schedule(IspOptions::Point::Block, kAnswerReady, options_.blockDelayMs);
      }
      return;
    }
    case Phase::Finishing:
    case Phase::Aborted:
    case Phase::Erasing:
      EndTransfer();  // the end byte
      return;
  }
}

bool VirtualProgrammingEngine::TakeAnswer(uint8_t* answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  // An answer not yet due also holds back those behind it. On false, *answer is left untouched.
  if (answers_.empty() || answers_.front().due > now) return false;
  const Answer a = answers_.front();
  answers_.pop_front();
  // Busy and wrong answers do not count as ready, so a byte sent after only those still ends the
  // transfer.
  if (phase_ == Phase::Starting && a.awaited) readyTaken_ = true;
  lastActivity_ = now;
  *answer = a.value;
  return true;
}

void VirtualProgrammingEngine::SaveLines(std::string* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t base = 0; base < kFlashSize; base += kBytesPerLine) {
    const auto first = flash_.begin() + static_cast<std::ptrdiff_t>(base);
    if (std::all_of(first, first + kBytesPerLine, [](uint8_t b) { return b == 0xFF; })) continue;
    *out += "flash " + std::to_string(base) + ' ';
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
      *out += kHex[flash_[base + i] >> 4];
      *out += kHex[flash_[base + i] & 0xF];
    }
    *out += '\n';
  }
}

// Parses into a separate array, so a bad line leaves the current flash as it was. An empty list
// restores a fully erased flash, and a repeated offset takes its last line.
bool VirtualProgrammingEngine::Restore(const std::vector<std::string>& lines) {
  std::vector<uint8_t> flash(kFlashSize, 0xFF);
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string kind, offset, hex, extra;
    if (!(in >> kind >> offset >> hex) || (in >> extra) || kind != "flash") return false;
    // Seven digits keep base at 9999999 or less, so the sum below cannot overflow.
    if (offset.empty() || offset.size() > 7 || hex.size() != 2 * kBytesPerLine) return false;
    std::size_t base = 0;
    for (char c : offset) {
      if (c < '0' || c > '9') return false;
      base = base * 10 + static_cast<std::size_t>(c - '0');
    }
    // With the offset a multiple of 64, the last one allowed is 524224, whose run ends exactly at
    // byte 524287.
    if (base % kBytesPerLine != 0 || base >= kFlashSize) return false;
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
      const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      flash[base + i] = static_cast<uint8_t>(hi << 4 | lo);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  flash_ = std::move(flash);
  return true;
}

// Answers already queued keep their values and due times; the new options apply from the next one
// scheduled.
void VirtualProgrammingEngine::SetOptions(const IspOptions& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_ = options;
}

std::vector<uint8_t> VirtualProgrammingEngine::Flash() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flash_;
}

void VirtualProgrammingEngine::SetFlash(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fill(flash_.begin(), flash_.end(), uint8_t{0xFF});
  // Input longer than the flash is cut off at its end.
  std::copy_n(bytes.begin(), std::min(bytes.size(), flash_.size()), flash_.begin());
}

int VirtualProgrammingEngine::Reloads() {
  std::lock_guard<std::mutex> lock(mutex_);
  return reloads_;
}

// Unlike RawMode, this does not drop a stalled transfer and may still report it.
bool VirtualProgrammingEngine::InTransfer() {
  std::lock_guard<std::mutex> lock(mutex_);
  return phase_ != Phase::Idle;
}

uint64_t VirtualProgrammingEngine::RawBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rawBytes_;
}

namespace {

// Accepts plain digits only, with no sign or spaces; the length limit keeps v within an int. On
// failure *value is unchanged.
bool ParseCount(const std::string& text, int high, int* value) {
  if (text.empty() || text.size() > 7) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > high) return false;
  *value = v;
  return true;
}

}  // namespace

std::shared_ptr<ProgrammingEngine> MakeProgrammingEngine(int logicVersion) {
  return std::make_shared<VirtualProgrammingEngine>(logicVersion);
}

bool IsIspOption(const std::string& name) { return name.rfind("--isp-", 0) == 0; }

bool ParseIspOption(const std::string& name, const std::string& value, IspOptions* options, std::string* why) {
  constexpr int kMaxMs = 600000;
  auto delay = [&](int* field) {
    if (ParseCount(value, kMaxMs, field)) return true;
    *why = "option " + name + " needs milliseconds, 0 to 600000";
    return false;
  };
  if (name == "--isp-ready-delay") return delay(&options->readyDelayMs);
  if (name == "--isp-block-delay") return delay(&options->blockDelayMs);
  if (name == "--isp-finished-delay") return delay(&options->finishedDelayMs);
  if (name == "--isp-erase-delay") return delay(&options->eraseDelayMs);
  if (name == "--isp-mismatch-block") {
    if (ParseCount(value, 2047, &options->mismatchBlock)) return true;
    *why = "option --isp-mismatch-block needs a block number, 0 to 2047";
    return false;
  }
  // The message is set up front to serve each failing return below, so it is filled in on success
  // too; callers must go by the result.
  if (name == "--isp-fail") {
    *why = "--isp-fail wants POINT:never, POINT:wrong:N, POINT:busy:MS or POINT:stop:N (POINT ready, block, "
           "finished, erase)";
    const std::size_t c1 = value.find(':');
    if (c1 == std::string::npos) return false;
    const std::string point = value.substr(0, c1);
    const std::string rest = value.substr(c1 + 1);
    // Worked on as a copy, so a bad value changes nothing. "block:stop:2" splits into point
    // "block" and rest "stop:2"; a later --isp-fail replaces the point and failure of an earlier
    // one.
    IspOptions o = *options;
    if (point == "ready") o.failAt = IspOptions::Point::Ready;
    else if (point == "block") o.failAt = IspOptions::Point::Block;
    else if (point == "finished") o.failAt = IspOptions::Point::Finished;
    else if (point == "erase") o.failAt = IspOptions::Point::Erase;
    else return false;
    if (rest == "never") {
      o.failure = IspOptions::Failure::Never;
    } else if (rest.rfind("wrong:", 0) == 0 && ParseCount(rest.substr(6), 1000, &o.wrongCount)) {
      o.failure = IspOptions::Failure::Wrong;
    } else if (rest.rfind("busy:", 0) == 0 && ParseCount(rest.substr(5), kMaxMs, &o.busyMs)) {
      o.failure = IspOptions::Failure::Busy;
    } else if (rest.rfind("stop:", 0) == 0 && ParseCount(rest.substr(5), 100000, &o.stopAfter)) {
      o.failure = IspOptions::Failure::Stop;
    } else {
      return false;
    }
    *options = o;
    return true;
  }
  *why = "unknown option " + name;
  return false;
}

}  // namespace velmo::sim
