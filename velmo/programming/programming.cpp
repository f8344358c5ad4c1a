#include "velmo/programming/programming.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "commvelmo.h"
#include "platform/clock.h"
#include "velmo/online/register_map.h"
#include "velmo/programming/i00_file.h"
#include "velmo/programming/isc_file.h"
#include "velmo/programming/isp_protocol.h"
#include "velmo/status/status_codes.h"

namespace velmo::programming {

namespace st = velmo::status;

namespace {

constexpr int32_t kLinkSerial = 1;
// Programming files are a few megabytes at most; anything far larger is not one.
constexpr std::streamsize kMaxFileBytes = 64 << 20;

bool OnSerial() { return GetCommType() == kLinkSerial; }

// Reads a whole file. 1, 31 when it cannot be opened or read, 32 when it is
// far too large to be a programming file.
int32_t ReadWholeFile(const char* fileName, std::string* text) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return st::kCannotOpenFile;
  std::ostringstream content;
  char buffer[65536];
  std::streamsize total = 0;
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    total += file.gcount();
    if (total > kMaxFileBytes) return st::kWrongFileFormat;
    content.write(buffer, file.gcount());
  }
  if (file.bad()) return st::kCannotOpenFile;
  *text = std::move(content).str();
  return st::kSuccess;
}

// Posts the progress steps of one operation in order.
class Progress {
 public:
  Progress(platform::WindowHandle window, int32_t total) : window_(window), total_(total) {}
  void Post() { PostAt(next_); }
  void PostAt(int32_t step) {
    if (window_ != 0) {
      platform::PostWindowMessage(window_, kProgressMessage, static_cast<uintptr_t>(step), total_);
    }
    next_ = step + 1;
  }
  int32_t Next() const { return next_; }

 private:
  platform::WindowHandle window_;
  int32_t total_;
  int32_t next_ = 0;
};

// Ends an engine session: the end byte, and the serial link back at its
// normal speed. Every exit after a command does this.
void EndSession() {
  SendISPByte(kEndByte, 1);
  if (OnSerial()) ChangeBaudRate(kNormalBaud);
}

// Waits for answer `want`: busy answers are ignored (for at most
// kBusyTimeoutsLimit timeouts), ten other answers fail with othersCode, no
// answer in time fails with timeoutCode. A failure ends the session.
int32_t AwaitAnswer(int32_t want, int32_t timeoutMs, int32_t timeoutCode, int32_t othersCode) {
  int others = 0;
  const uint64_t busyLimit = uint64_t{static_cast<uint32_t>(timeoutMs)} * kBusyTimeoutsLimit;
  const uint64_t start = platform::MilliClock();
  for (;;) {
    int32_t answer = 0;
    if (GetISPStatus(&answer, timeoutMs) != st::kSuccess) {
      EndSession();
      return timeoutCode;
    }
    if (answer == want) return st::kSuccess;
    if (answer == kAnswerBusy) {
      // An engine that never stops being busy must not hold the caller forever.
      if (platform::MilliClock() - start > busyLimit) {
        EndSession();
        return timeoutCode;
      }
      continue;
    }
    if (++others >= kOtherAnswersLimit) {
      EndSession();
      return othersCode;
    }
  }
}

int32_t ReadLogicVersion(int32_t* version) {
  int32_t raw = 0;
  const int32_t status = online::ReadLiveRaw("LogicVer", &raw);
  if (status == st::kSuccess) *version = raw;
  return status;
}

// Guard bytes and a command for erase and reload, each write checked.
// *commandWritten tells that the command itself went out (whatever its
// acknowledgement), so the engine may have started.
int32_t WriteCommand(int32_t command, bool* commandWritten) {
  *commandWritten = false;
  for (int32_t value : {kGuardFirst, kGuardSecond, command}) {
    *commandWritten = value == command;
    const int32_t status = PutVarToFPGA(kIspRegister, value);
    if (status != st::kSuccess) return status;
  }
  return st::kSuccess;
}

}  // namespace

int32_t StreamImage(const StreamPlan& plan, platform::WindowHandle window) {
  Progress progress(window, plan.total);
  const bool serial = OnSerial();
  // The command writes' own results are not looked at: the engine may take
  // the line over before it acknowledges its command. The ready wait tells.
  if (plan.spiFlash) PutVarToFPGA(kSpiRegister, kSpiEnable);
  progress.PostAt(plan.firstStep);
  PutVarToFPGA(kIspRegister, kGuardFirst);
  progress.Post();
  PutVarToFPGA(kIspRegister, kGuardSecond);
  PutVarToFPGA(kIspRegister, plan.command);
  progress.Post();
  if (serial) ChangeBaudRate(kTransferBaud);

  int32_t status = AwaitAnswer(kAnswerReady, kReadyTimeoutMs, st::kProgramNoAnswer, st::kProgramNoAnswer);
  if (status != st::kSuccess) return status;
  progress.Post();
  progress.Post();

  const std::size_t block = static_cast<std::size_t>(plan.blockSize);
  const std::size_t blocks = plan.image.size() / block;
  int32_t lastAnswer = kAnswerReady;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (uint8_t byte : plan.image.subspan(b * block, block)) {
      status = SendISPByte(byte, 1);
      if (status != st::kSuccess) {
        EndSession();
        return status;
      }
    }
    if (serial) {
      const bool last = b + 1 == blocks;
      int32_t answer = 0;
      if (GetISPStatus(&answer, kBlockTimeoutMs) == st::kSuccess) {
        lastAnswer = answer;
      } else if (!last) {
        // A silent engine may have left programming mode: every further byte
        // would reach the drive as a register request. Stop here. Such a
        // drive takes the end byte as the first half of a request: the pause
        // lets it drop that byte before the next request comes.
        EndSession();
        platform::SleepMs(kSilentEndPauseMs);
        return st::kProgramNoAnswer;
      }
      // After the last block the finished wait below decides.
      if (!last && lastAnswer != kAnswerReady) {
        EndSession();
        return st::kProgramBlockRefused;
      }
    }
    progress.Post();
  }

  progress.Post();
  if (lastAnswer != kAnswerFinished) {
    status = AwaitAnswer(kAnswerFinished, kReadyTimeoutMs, plan.finishedTimeoutCode, st::kProgramBlockRefused);
    if (status != st::kSuccess) return status;
  }
  progress.Post();
  EndSession();
  if (plan.spiFlash) PutVarToFPGA(kSpiRegister, 0);
  progress.Post();
  return st::kSuccess;
}

int32_t HandleIscFile(const char* fileName, int32_t operation, platform::WindowHandle window) {
  std::string text;
  const int32_t opened = ReadWholeFile(fileName, &text);
  if (opened == st::kCannotOpenFile) return opened;
  Progress progress(window, kIscSteps);
  progress.Post();
  if (opened != st::kSuccess) return opened;

  IscFile file;
  const int32_t status = ReadIscFile(text, &file);
  // One step for every 25 data lines read.
  for (uint32_t groups = std::min<uint32_t>(file.dataLines, kIscDataLines) / 25; groups > 0; --groups) {
    progress.Post();
  }
  progress.Post();
  if (status != st::kSuccess) return status;

  const StreamPlan plan{file.image, kIscBlock, operation == 0 ? kCommandProgram : kCommandVerify,
                        false, st::kProgramNoAnswer, progress.Next(), kIscSteps};
  return StreamImage(plan, window);
}

int32_t HandleI00File(const char* fileName, int32_t operation, platform::WindowHandle window) {
  std::string text;
  const int32_t opened = ReadWholeFile(fileName, &text);
  if (opened == st::kCannotOpenFile) return opened;
  Progress progress(window, kI00Steps);
  progress.Post();
  if (opened != st::kSuccess) return opened;

  int32_t fileVersion = -1;
  int32_t status = ReadI00Header(text, fileName, &fileVersion);
  if (status != st::kSuccess) return status;
  // Without the drive's version there is nothing to hold the file against:
  // the read's failure is the result, before anything is sent.
  int32_t driveVersion = 0;
  status = ReadLogicVersion(&driveVersion);
  if (status != st::kSuccess) return status;
  if (fileVersion != driveVersion) return st::kWrongFileVersion;

  I00File file;
  status = ReadI00File(text, fileName, &file);
  if (status != st::kSuccess) return status;
  progress.Post();

  const StreamPlan plan{file.image, kI00Block, operation == 0 ? kCommandProgram : kCommandVerify,
                        true, st::kProgramDataChecksum, progress.Next(), kI00Steps};
  return StreamImage(plan, window);
}

namespace {

// A version 4 drive reaches its flash through the SPI switch: reads the
// drive's logic version and turns the switch on there (*spi says so).
int32_t OpenFlashAccess(bool* spi) {
  int32_t version = 0;
  int32_t status = ReadLogicVersion(&version);
  if (status != st::kSuccess) return status;
  *spi = version == 4;
  return *spi ? PutVarToFPGA(kSpiRegister, kSpiEnable) : st::kSuccess;
}

}  // namespace

int32_t EraseFlash() {
  bool spi = false;
  int32_t status = OpenFlashAccess(&spi);
  if (status != st::kSuccess) return status;
  bool commandWritten = false;
  status = WriteCommand(kCommandErase, &commandWritten);
  if (status != st::kSuccess) {
    // The engine may have taken a command whose acknowledgement was lost.
    if (commandWritten) SendISPByte(kEndByte, 1);
    return status;
  }
  const bool serial = OnSerial();
  if (serial && ChangeBaudRate(kTransferBaud) != st::kSuccess) return SendISPByte(kEndByte, 1);

  int32_t answer = 0;
  if (GetISPStatus(&answer, kEraseTimeoutMs) != st::kSuccess) {
    EndSession();
    return st::kProgramNoAnswer;
  }
  if (answer != kAnswerFinished) {
    EndSession();
    return st::kProgramEraseRefused;
  }
  status = SendISPByte(kEndByte, 1);
  if (serial) ChangeBaudRate(kNormalBaud);
  if (spi) status = PutVarToFPGA(kSpiRegister, 0);
  return status;
}

int32_t ConfigFlash() {
  bool spi = false;
  int32_t status = OpenFlashAccess(&spi);
  if (status != st::kSuccess) return status;
  bool commandWritten = false;
  status = WriteCommand(kCommandConfig, &commandWritten);
  if (status != st::kSuccess) return status;
  // The link stays at the transfer speed afterwards.
  if (OnSerial() && ChangeBaudRate(kTransferBaud) != st::kSuccess) return SendISPByte(kEndByte, 1);
  platform::SleepMs(kConfigPauseMs);
  return spi ? PutVarToFPGA(kSpiRegister, 0) : st::kSuccess;
}

}  // namespace velmo::programming
