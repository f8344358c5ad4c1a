/*
 * Reaches the feedback device through drive registers in two ways. The EEPROM path keeps the
 * port's output lines in the shared portBits, changes a line there and sends the whole byte, so
 * commands and words go out bit by bit after PortStart. The flash path selects a bridge function
 * in register 23, then passes a byte through register 22 or fetches one from register 24. A failed
 * status ends a sequence, though closing steps such as the write disable are still attempted. The
 * flash data area must be erased before it is programmed, because blank pages are skipped.
 */
#include "velmo/motordata/device_port.h"

#include "commvelmo.h"
#include "platform/clock.h"
#include "velmo/motordata/progress.h"
#include "velmo/status/status_codes.h"

namespace velmo::motordata::device {

namespace {

using status::kSuccess;

// The first four masks are lines of portBits, written to register 22; kDataOut is tested in what
// register 24 returns, and the kStatus masks in the flash status byte.
constexpr uint8_t kChipSelect = 0x01;
constexpr uint8_t kClock = 0x02;
constexpr uint8_t kDataIn = 0x04;
constexpr uint8_t kPortInUse = 0x08;
constexpr int32_t kDataOut = 0x10;
constexpr int32_t kStatusBusy = 0x01;
constexpr int32_t kStatusWriteEnabled = 0x02;
constexpr int32_t kStatusDataReady = 0x04;

MotorDataState& S() { return Store(); }

int32_t PortWrite() { return WriteReg(kRegPortData, S().portBits, 2); }

// Changes only its own bit, so the in-use bit survives: 0x08 becomes 0x09 when selected and 0x08
// again when released.
int32_t ChipSelect(bool on) {
  if (on) {
    S().portBits = static_cast<uint8_t>(S().portBits | kChipSelect);
  } else {
    S().portBits = static_cast<uint8_t>(S().portBits & ~kChipSelect);
    S().portRead = 0;
  }
  return PortWrite();
}

// One pulse is two register writes, high then low. If the first fails, portBits still holds the
// clock bit.
int32_t ClockPulse() {
  S().portBits = static_cast<uint8_t>(S().portBits | kClock);
  int32_t status = PortWrite();
  if (status != kSuccess) return status;
  S().portBits = static_cast<uint8_t>(S().portBits & ~kClock);
  return PortWrite();
}

// Sends the highest bit first. The data line is written before the clock rises, so the level is
// already stable at the edge. For 0x600 with a count of 11 the line carries 1, 1 and then nine
// zeros.
int32_t SendBits(uint32_t bits, int count) {
  for (int bit = count - 1; bit >= 0; --bit) {
    if ((bits >> bit) & 1u) S().portBits = static_cast<uint8_t>(S().portBits | kDataIn);
    else S().portBits = static_cast<uint8_t>(S().portBits & ~kDataIn);
    int32_t status = PortWrite();
    if (status == kSuccess) status = ClockPulse();
    if (status != kSuccess) return status;
  }
  return kSuccess;
}

// Goes past portBits: after flash work the shadow no longer tells what register 22 holds, and
// PortStart sets both afresh.
int32_t BridgeWrite(int32_t reg, int32_t value) { return WriteReg(reg, value, 2); }

// Register 22 written with 0, then register 24 read once: the bridge's result byte.
int32_t BridgeResult(int32_t* byte) {
  int32_t status = BridgeWrite(kRegPortData, 0);
  if (status != kSuccess) return status;
  return ReadReg(kRegPortRead, byte, 1);
}

int32_t BridgeRead(int32_t function, int32_t* byte) {
  const int32_t status = BridgeWrite(kRegPortSelect, function);
  if (status != kSuccess) return status;
  return BridgeResult(byte);
}

// Polls the bridge status until done(status) holds, at most limitMs (shortened
// like the pauses in tests): 1, a failed read's code, or 52 when the device
// never reported ready. The device is given a few polls however long they
// took, so that a caller held up by the system between two polls does not
// give up on a device that was about to answer.
template <typename Done>
int32_t AwaitStatus(uint32_t limitMs, bool sendReadStatus, Done done) {
  constexpr int kMinPolls = 16;
  const uint64_t start = platform::MilliClock();
  const uint32_t limit = platform::PauseSpanMs(limitMs);
  for (int polls = 1;; ++polls) {
    int32_t status = kSuccess;
    if (sendReadStatus) status = FlashCommand(kFlashReadStatus);
    int32_t value = 0;
    if (status == kSuccess) status = FlashStatus(&value);
    if (status != kSuccess) return status;
    if (done(value)) return kSuccess;
    // Giving up takes both conditions, at least 16 polls and the limit exceeded. The status is
    // tested first, so an answer on the last poll still counts.
    if (polls >= kMinPolls && platform::MilliClock() - start > limit) return status::kTqkEepromNotReady;
  }
}

}  // namespace

// Stops at the first successful try; when all fail, the code of the last one is returned. The
// callers here pass 2 for a register that may be read again and 1 for the bridge's result.
int32_t ReadReg(int32_t reg, int32_t* value, int tries) {
  int32_t status = kSuccess;
  for (int i = 0; i < tries; ++i) {
    int32_t second = 0;
    int32_t v = 0;
    status = GetVarFromFPGA(reg, &v, &second);
    if (status == kSuccess) {
      *value = v;
      return status;
    }
  }
  *value = 0;
  return status;
}

int32_t WriteReg(int32_t reg, int32_t value, int tries) {
  int32_t status = kSuccess;
  for (int i = 0; i < tries; ++i) {
    status = PutVarToFPGA(reg, value);
    if (status == kSuccess) return status;
  }
  return status;
}

void Settle() {
  platform::PauseMs(100);
  FlushPort();
  platform::PauseMs(100);
}

void LongSettle() {
  platform::PauseMs(2000);
  FlushPort();
  platform::PauseMs(2000);
}

bool Fast() {
  int32_t value = 0;
  ReadReg(kRegSpeed, &value, 2);  // both reads failing leaves 0: fast
  return (value & 0x08) == 0;
}

// The waits of 1000 ms and 100 ms hold the calling thread asleep rather than
// spinning: the sequences run for tens of seconds.
int32_t EnterDiagMode() {
  int32_t value = 0;
  int32_t status = ReadReg(kRegDiag, &value, 2);
  if (status != kSuccess) return status;
  // Only the request bit is added to the value just read, so the register's other bits are written
  // back unchanged. From 0x00 this writes 0x02, and the mode counts as entered once bit 0x40 reads
  // back set.
  status = WriteReg(kRegDiag, value | kDiagRequest, 2);
  if (status != kSuccess) return status;
  platform::PauseMs(1000);
  status = ReadReg(kRegDiag, &value, 2);
  if (status != kSuccess) return status;
  return (value & kDiagActive) ? kSuccess : status::kTqkDiagEnableFailed;
}

int32_t LeaveDiagMode() {
  int32_t value = 0;
  int32_t status = ReadReg(kRegDiag, &value, 2);
  if (status != kSuccess) return status;
  status = WriteReg(kRegDiag, value & ~kDiagRequest, 2);
  if (status != kSuccess) return status;
  status = ReadReg(kRegDiag, &value, 2);
  if (status != kSuccess) return status;
  if (value & kDiagActive) return status::kTqkDiagDisableFailed;
  platform::PauseMs(1000);
  return kSuccess;
}

// Assigns the whole byte instead of adding a bit, so chip select, clock and data start low
// whatever an earlier sequence left behind.
int32_t PortStart() {
  S().portBits = kPortInUse;
  return PortWrite();
}

int32_t PortEnd() {
  S().portBits = 0;
  return PortWrite();
}

// A failure returns with chip select possibly still high; PortClose lowers it before sending its
// own command.
int32_t EepromCommand(uint16_t command) {
  int32_t status = ChipSelect(true);
  if (status == kSuccess) status = SendBits(command, 11);
  if (status == kSuccess) status = ChipSelect(false);
  return status;
}

int32_t EepromWriteWord(int32_t address, uint16_t data) {
  int32_t status = ChipSelect(true);
  // The opcode's low eight bits are zero, so adding the masked address cannot disturb it: word 64
  // gives 0x500 + 0x40 = 0x540. The 16 data bits follow under the same chip select.
  if (status == kSuccess) status = SendBits(kEepromWrite + static_cast<uint32_t>(address & 0xFF), 11);
  if (status == kSuccess) status = SendBits(data, 16);
  if (status == kSuccess) status = ChipSelect(false);
  // The falling chip select has ended the command. The device is selected again for the length of
  // the pause and released after it.
  if (status == kSuccess) status = ChipSelect(true);
  if (status != kSuccess) return status;
  platform::PauseMs(100);  // the device's write cycle
  return ChipSelect(false);
}

// Clocks in 16 bits, highest first, and gives one more pulse before releasing the device. A real
// word is at most 65535, so kWordReadFailed, 66000, cannot be mistaken for data.
int32_t EepromReadWord(int32_t address, int32_t* word) {
  *word = kWordReadFailed;
  int32_t status = ChipSelect(true);
  if (status == kSuccess) status = SendBits(kEepromRead + static_cast<uint32_t>(address & 0xFF), 11);
  if (status != kSuccess) return status;
  int32_t result = 0;
  for (int i = 0; i < 16; ++i) {
    // Shifting before the new bit is added makes the first bit the highest: samples 1, 0, 1 build
    // up 1, 2, 5.
    result <<= 1;
    status = ClockPulse();
    int32_t value = 0;
    if (status == kSuccess) status = ReadReg(kRegPortRead, &value, 2);
    if (status != kSuccess) {
      // No bit to take: the word is not read. Chip select off ends the command.
      ChipSelect(false);
      return status;
    }
    S().portRead = static_cast<uint8_t>(value);
    if (value & kDataOut) result += 1;
  }
  status = ClockPulse();
  if (status == kSuccess) status = ChipSelect(false);
  if (status != kSuccess) return status;
  *word = result;
  return kSuccess;
}

int32_t PortClose() {
  // Chip select low first when a failure left it high: a command cut short is
  // abandoned, so the device takes the disable as a command and not as data
  // bits of a pending write.
  if (S().portBits & kChipSelect) ChipSelect(false);
  const int32_t disable = EepromCommand(kEepromWriteDisable);
  // The port is ended even if the write disable failed; the disable's code is then the one
  // reported.
  const int32_t end = PortEnd();
  return disable != kSuccess ? disable : end;
}

// The order matters: register 23 tells the bridge that the next byte in register 22 is a command.
int32_t FlashCommand(uint8_t command) {
  const int32_t status = BridgeWrite(kRegPortSelect, kBridgeCommand);
  if (status != kSuccess) return status;
  return BridgeWrite(kRegPortData, command);
}

void FlashDataByte(uint8_t byte) {
  if (BridgeWrite(kRegPortSelect, kBridgeData) != kSuccess) return;  // the byte is skipped
  BridgeWrite(kRegPortData, byte);
}

int32_t FlashStatus(int32_t* status) { return BridgeRead(kBridgeStatus, status); }

int32_t FlashGetAddressByte(int32_t function, int32_t* byte) { return BridgeRead(function, byte); }

int32_t FlashSetAddress(uint32_t address) {
  if (address > 0x1000000u) return kSuccess;
  // Splits the address into bytes: 0x3FF00 gives high 0x03, middle 0xFF and low 0x00.
  const int32_t high = static_cast<int32_t>((address >> 16) & 0xFF);
  const int32_t middle = static_cast<int32_t>((address >> 8) & 0xFF);
  const int32_t low = static_cast<int32_t>(address & 0xFF);
  const int32_t sets[3][2] = {{kBridgeSetHigh, high}, {kBridgeSetMiddle, middle}, {kBridgeSetLow, low}};
  for (const auto& set : sets) {
    int32_t status = BridgeWrite(kRegPortSelect, set[0]);
    if (status == kSuccess) status = BridgeWrite(kRegPortData, set[1]);
    if (status != kSuccess) return status;
  }
  // Reads the three bytes back, so that an erase or program command is not sent after an address
  // the bridge did not take.
  const int32_t gets[3][2] = {{kBridgeGetHigh, high}, {kBridgeGetMiddle, middle}, {kBridgeGetLow, low}};
  int32_t status = kSuccess;
  for (const auto& get : gets) {
    int32_t byte = 0;
    status = BridgeRead(get[0], &byte);
    if (status != kSuccess) return status;
    if (byte != get[1]) return status::kNoSuchPort;  // the bridge's own answer for a lost address
  }
  return status;
}

int32_t FlashReadImage(Image* image) {
  int32_t status = FlashSetAddress(kFlashDataStart);
  if (status == kSuccess) status = FlashCommand(kFlashRead);
  if (status == kSuccess) {
    status = AwaitStatus(kReadyLimitMs, false, [](int32_t s) { return (s & kStatusDataReady) != 0; });
  }
  int32_t byte = 0;
  if (status == kSuccess) status = BridgeRead(kBridgeStreamFirst, &byte);
  if (status != kSuccess) return status;
  (*image)[0] = static_cast<uint8_t>(byte);
  // The first byte selected the stream function; the following ones only fetch results, with
  // register 23 left as it is. A failure midway leaves the image partly overwritten.
  for (int i = 1; i < kImageBytes; ++i) {
    status = BridgeResult(&byte);
    if (status != kSuccess) return status;
    (*image)[static_cast<std::size_t>(i)] = static_cast<uint8_t>(byte);
    // Reports once per full page: at i = 255 the count is 256 / 256 = 1.
    if (i % kFlashPage == kFlashPage - 1) ReportProgress("flash read", (i + 1) / kFlashPage, kImageBytes / kFlashPage);
  }
  return kSuccess;
}

int32_t FlashEraseDataSector() {
  ReportProgress("erasing", 0, 1);
  int32_t status = FlashCommand(kFlashWriteEnable);
  if (status == kSuccess) status = FlashSetAddress(kFlashEraseAddress);
  if (status == kSuccess) status = FlashCommand(kFlashWriteEnable);
  if (status == kSuccess) status = FlashCommand(kFlashSectorErase);
  if (status == kSuccess) {
    platform::PauseMs(1000);
    // Here the read-status command is sent again before each poll, unlike in the read and program
    // waits.
    status = AwaitStatus(kEraseLimitMs, true, [](int32_t s) { return (s & kStatusBusy) == 0; });
  }
  // Sent even when the erase failed, so the device is not left open to writes; the earlier failure
  // takes precedence over this one's code.
  const int32_t disable = FlashCommand(kFlashWriteDisable);
  if (status != kSuccess) return status;
  if (disable != kSuccess) return disable;
  status = FlashCommand(kFlashEnd);
  int32_t byte = 0;
  if (status == kSuccess) status = BridgeRead(kBridgeStreamFirst, &byte);
  platform::PauseMs(1000);
  if (status == kSuccess) ReportProgress("erasing", 1, 1);
  return status;
}

int32_t FlashProgramImage(const Image& image) {
  constexpr int kPages = kImageBytes / kFlashPage;
  for (int page = 0; page < kPages; ++page) {
    const std::size_t offset = static_cast<std::size_t>(page) * kFlashPage;
    // Erased flash reads 0xFF, so a page of nothing but 0xFF already has its contents and needs no
    // program cycle. One differing byte makes the whole page be sent.
    bool blank = true;
    for (int i = 0; i < kFlashPage && blank; ++i) blank = image[offset + static_cast<std::size_t>(i)] == 0xFF;
    if (!blank) {
      // Needed for each page, since the write disable at the end of the previous one withdrew it.
      int32_t status = FlashCommand(kFlashWriteEnable);
      if (status == kSuccess) {
        platform::PauseMs(10);
        status = FlashSetAddress(kFlashDataStart + static_cast<uint32_t>(offset));
      }
      if (status == kSuccess) {
        // The page's first byte is handed over before the page program command and the other 255
        // after it; kFlashEnd then closes the stream.
        FlashDataByte(image[offset]);
        status = FlashCommand(kFlashPageProgram);
      }
      if (status == kSuccess) {
        for (int i = 1; i < kFlashPage; ++i) FlashDataByte(image[offset + static_cast<std::size_t>(i)]);
        status = FlashCommand(kFlashEnd);
      }
      int32_t byte = 0;
      if (status == kSuccess) status = BridgeRead(kBridgeStreamFirst, &byte);
      // One read-status command, then the status polled until the cycle ends.
      if (status == kSuccess) status = FlashCommand(kFlashReadStatus);
      if (status == kSuccess) {
        status = AwaitStatus(kProgramLimitMs, false, [](int32_t s) {
          // Keeps waiting while both bits are set: 0x03 polls again, 0x00 ends the wait.
          return (s & (kStatusBusy | kStatusWriteEnabled)) != (kStatusBusy | kStatusWriteEnabled);
        });
      }
      const int32_t disable = FlashCommand(kFlashWriteDisable);
      if (status != kSuccess) return status;
      if (disable != kSuccess) return disable;
    }
    // Skipped pages are reported too, so the count still reaches kPages.
    ReportProgress("programming", page + 1, kPages);
  }
  return kSuccess;
}

}  // namespace velmo::motordata::device
