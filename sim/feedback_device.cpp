#include "sim/feedback_device.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace velmo::sim {

namespace {

constexpr uint8_t kSelectEeprom = 3;
constexpr uint8_t kChipSelect = 0x01, kClock = 0x02, kDataIn = 0x04;
constexpr uint8_t kDataOut = 0x10;
constexpr uint8_t kDeadAnswer = 0x03;
constexpr uint32_t kBridgeReset = 0x03FE00;  // what the bridge's address reads after power-up
constexpr uint32_t kSector = 0x10000;
// Busy time is counted in status reads, not in milliseconds, so a polling loop sees the same
// sequence on each run.
constexpr int kBusyPollsErase = 3;
constexpr int kBusyPollsProgram = 1;
constexpr int kSineOffset = 0x3FE02;
constexpr int kCalibByte = 0x3FE34;

// Calibration words as a device leaves the factory.
constexpr uint16_t kOffsetWord = 0x500 + 128;  // RDSINOffset 128
constexpr uint16_t kGainLow = 0x700 + 2 * 64;  // SINGain 514: 4 x 128 + 2
constexpr uint16_t kGainHigh = 0x900 + 128;

// Accepts one to eight hex digits, which is what keeps the 32-bit accumulation from overflowing:
// "1F" gives 1 * 16 + 15 = 31. *value is written only on success.
bool ParseHex(const std::string& token, uint32_t limit, uint32_t* value) {
  if (token.empty() || token.size() > 8) return false;
  uint32_t v = 0;
  for (char c : token) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

}  // namespace

FeedbackDevice::FeedbackDevice(FeedbackKind kind) : kind_(kind) {
  if (kind_ == FeedbackKind::Gen2) flash_.assign(kFlashBytes, 0xFF);
}

// Needs 384 readable bytes at motor. The flash steps depend on their order: the pattern covers the
// whole data area up to the block copy, so the blank page and the two calibration bytes have to be
// set after it. The block copy fills the flash exactly to its end, 0x3FE80 + 384 = 0x40000.
void FeedbackDevice::InitFrom(const uint8_t* motor) {
  eeprom_.fill(0xFFFF);
  eeprom_[0] = kOffsetWord;
  eeprom_[1] = kGainLow;
  eeprom_[2] = kGainHigh;
  for (int k = 0; k < 192; ++k) {
    eeprom_[static_cast<std::size_t>(64 + k)] = static_cast<uint16_t>(motor[2 * k] | (motor[2 * k + 1] << 8));
  }
  if (kind_ != FeedbackKind::Gen2) return;
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  // The data area holds tables of the device's own; one page of it is blank.
  for (uint32_t a = kDataArea; a < kBlockCopy; ++a) flash_[a] = static_cast<uint8_t>((a * 7u + (a >> 8)) & 0xFF);
  std::fill(flash_.begin() + 0x3C000, flash_.begin() + 0x3C100, 0xFF);
  flash_[kSineOffset] = 118;
  flash_[kCalibByte] = 0x40;
  for (int i = 0; i < 384; ++i) flash_[kBlockCopy + static_cast<uint32_t>(i)] = motor[i];
}

void FeedbackDevice::Connect(uint8_t* motorMemory) {
  motor_ = motorMemory;
  InitFrom(motorMemory);
}

// The source depends on the generation: the first unpacks EEPROM words 64 to 255, low byte first,
// while the second uses only the flash block copy. A changed EEPROM word therefore doesn't reach
// the motor memory on a second-generation device.
void FeedbackDevice::MirrorToMotor() {
  if (motor_ == nullptr) return;
  for (int k = 0; k < 192; ++k) {
    const uint16_t w = eeprom_[static_cast<std::size_t>(64 + k)];
    if (kind_ == FeedbackKind::Gen2) break;
    motor_[2 * k] = static_cast<uint8_t>(w & 0xFF);
    motor_[2 * k + 1] = static_cast<uint8_t>(w >> 8);
  }
  if (kind_ == FeedbackKind::Gen2) {
    for (int i = 0; i < 384; ++i) motor_[i] = flash_[kBlockCopy + static_cast<uint32_t>(i)];
  }
}

// --- mode and port ----------------------------------------------------------------

void FeedbackDevice::RequestDiagnostics(bool on) {
  if (answersLeft_ == 0) return;
  if (on) {
    if (refuseDiagnostics_) return;
    diagnostics_ = true;
    // Entering resets the bridge address and the wire state, even when the mode is already on. The
    // selector, both write-enable latches and the page buffer keep their values.
    bridgeAddress_ = kBridgeReset;
    wire_ = Wire::Idle;
    pins_ = 0;
  } else if (diagnostics_) {
    diagnostics_ = false;
    // Runs only on a real change from on to off; a repeated off request copies nothing.
    MirrorToMotor();
  }
}

bool FeedbackDevice::InDiagnostics() { return diagnostics_; }

void FeedbackDevice::WritePort(uint8_t reg, uint8_t value) {
  if (answersLeft_ == 0) return;
  // Writes count down even outside diagnostics mode. With a count of 2 the second write is still
  // carried out, but from then on reads give the dead answer and the third write is dropped.
  if (answersLeft_ > 0) --answersLeft_;
  if (!diagnostics_) return;
  if (reg == 23) {
    select_ = value;
    return;
  }
  if (select_ == kSelectEeprom) EepromPins(value);
  else if (kind_ == FeedbackKind::Gen2 && select_ >= 0x70 && select_ <= 0x79) Bridge(value);
}

uint8_t FeedbackDevice::ReadPort() {
  if (answersLeft_ == 0) return kDeadAnswer;
  if (!diagnostics_) return 0;
  if (select_ == kSelectEeprom) return dataOut_ ? kDataOut : 0;
  if (kind_ == FeedbackKind::Gen2 && select_ >= 0x70 && select_ <= 0x79) return result_;
  return 0;
}

// --- three-wire EEPROM ----------------------------------------------------------------

void FeedbackDevice::EepromPins(uint8_t bits) {
  // Edges are found by comparing with the previous pin state, so both comparisons must come before
  // pins_ is overwritten.
  const bool cs = bits & kChipSelect;
  const bool wasCs = pins_ & kChipSelect;
  const bool rising = (bits & kClock) && !(pins_ & kClock);
  pins_ = bits;
  if (!cs) {
    // Only a complete word is stored. Dropping chip select after fewer than sixteen data bits
    // leaves the cell unchanged, and clocks beyond the sixteenth are ignored.
    if (wasCs && wire_ == Wire::WriteDone) {
      // Chip select low after the sixteenth data bit starts the write cycle.
      if (writeEnabled_ && failWords_.count(address_) == 0) {
        eeprom_[static_cast<std::size_t>(address_)] = static_cast<uint16_t>(shift_);
        ++wordsWritten_;
      }
    }
    wire_ = Wire::Idle;
    dataOut_ = false;
    return;
  }
  // The write that raises chip select only arms the start state; a clock edge in that same write
  // is not counted.
  if (!wasCs) {
    wire_ = Wire::Start;
    dataOut_ = true;  // ready
    return;
  }
  if (!rising) return;
  const bool in = bits & kDataIn;
  switch (wire_) {
    case Wire::Start:
      // Zeros clocked in before the start bit are skipped. The start bit itself counts as the
      // first of the eleven command bits.
      if (in) {
        wire_ = Wire::Command;
        shift_ = 1;
        bits_ = 1;
      }
      break;
    case Wire::Command:
      shift_ = (shift_ << 1) | (in ? 1u : 0u);
      if (++bits_ == 11) EepromCommand();
      break;
    case Wire::ReadOut:
      // Bit 15 first, one per clock after the dummy zero.
      dataOut_ = bits_ < 16 && ((shift_ >> (15 - bits_)) & 1u);
      ++bits_;
      break;
    case Wire::WriteData:
      shift_ = ((shift_ << 1) | (in ? 1u : 0u)) & 0xFFFFu;
      if (++bits_ == 16) wire_ = Wire::WriteDone;
      break;
    default: break;
  }
}

// Decodes the eleven bits: start, two opcode bits, eight address bits. Reading word 64 is 1 10
// 01000000 = 0x640, so the opcode is 2 and the address 0x40.
void FeedbackDevice::EepromCommand() {
  const uint32_t opcode = (shift_ >> 8) & 3u;
  address_ = static_cast<int>(shift_ & 0xFFu);
  switch (opcode) {
    case 2:  // read
      wire_ = Wire::ReadOut;
      shift_ = eeprom_[static_cast<std::size_t>(address_)];
      bits_ = 0;
      // This low level is the dummy zero; bit 15 appears on the next rising clock.
      dataOut_ = false;
      break;
    case 1:  // write: 16 data bits follow
      wire_ = Wire::WriteData;
      shift_ = 0;
      bits_ = 0;
      break;
    case 3:  // erase
      // Erasing takes effect on the last command clock, without waiting for chip select to drop as
      // a write does, and isn't counted in wordsWritten_.
      if (writeEnabled_ && failWords_.count(address_) == 0) eeprom_[static_cast<std::size_t>(address_)] = 0xFFFF;
      wire_ = Wire::Idle;
      break;
    default: {
      // Opcode 0 takes its sub-command from the top two address bits: 1 00 11 000000 gives 3 and
      // enables writing.
      const uint32_t sub = (shift_ >> 6) & 3u;
      if (sub == 3) writeEnabled_ = true;
      else if (sub == 0) writeEnabled_ = false;
      else if (sub == 2 && writeEnabled_) eeprom_.fill(0xFFFF);  // erase all
      wire_ = Wire::Idle;  // write all (sub 1) is not taken
      break;
    }
  }
}

// --- flash bridge ---------------------------------------------------------------------

uint8_t FeedbackDevice::FlashStatus() {
  uint8_t status = static_cast<uint8_t>((busyPolls_ > 0 ? 1 : 0) | (flashWel_ ? 2 : 0) | (streamReady_ ? 4 : 0));
  // The status is built before the countdown, so the last busy read still shows write enable.
  // After an erase three reads show busy, and the fourth shows both bits clear.
  if (busyPolls_ > 0 && --busyPolls_ == 0) flashWel_ = false;  // the cycle ends with write enable withdrawn
  return status;
}

void FeedbackDevice::Bridge(uint8_t value) {
  switch (select_) {
    // The value written is ignored; each write fetches the next byte into result_, which ReadPort
    // then returns. Reading n bytes takes n writes to this selector.
    case 0x70: result_ = flash_[stream_++ % kFlashBytes]; break;
    case 0x71:
      if (buffer_.size() < 256) buffer_.push_back(value);
      break;
    case 0x72: result_ = FlashStatus(); break;
    case 0x73: FlashCommand(value); break;
    case 0x74: result_ = static_cast<uint8_t>(bridgeAddress_ & 0xFF); break;
    case 0x76: result_ = static_cast<uint8_t>((bridgeAddress_ >> 8) & 0xFF); break;
    case 0x78: result_ = static_cast<uint8_t>((bridgeAddress_ >> 16) & 0xFF); break;
    // Setting any address byte empties the page buffer, so the address has to be complete before
    // the data bytes are sent.
    case 0x75: bridgeAddress_ = (bridgeAddress_ & 0xFFFF00u) | value; buffer_.clear(); break;
    case 0x77: bridgeAddress_ = (bridgeAddress_ & 0xFF00FFu) | (uint32_t{value} << 8); buffer_.clear(); break;
    case 0x79: bridgeAddress_ = (bridgeAddress_ & 0x00FFFFu) | (uint32_t{value} << 16); buffer_.clear(); break;
    default: break;
  }
}

void FeedbackDevice::FlashCommand(uint8_t command) {
  if (busyPolls_ > 0 && command != 0x05) return;  // busy: only the status is read
  switch (command) {
    case 0x03:
      stream_ = bridgeAddress_;
      streamReady_ = true;
      break;
    case 0x06:
      flashWel_ = true;
      buffer_.clear();
      programPending_ = false;
      break;
    case 0x04: flashWel_ = false; break;
    case 0x02: programPending_ = true; break;
    case 0xD8:
      if (flashWel_) {
        const uint32_t base = (bridgeAddress_ % kFlashBytes) & ~(kSector - 1);
        std::fill(flash_.begin() + base, flash_.begin() + base + kSector, 0xFF);
        busyPolls_ = kBusyPollsErase;
        if (haltAfterErase_) {
          haltAfterErase_ = false;
          halted_ = true;
        }
      }
      break;
    case 0xFF:
      // End of a command: a pending page program runs now.
      if (programPending_ && flashWel_) {
        const uint32_t page = (bridgeAddress_ % kFlashBytes) & ~0xFFu;
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
          const uint32_t a = page | ((bridgeAddress_ + static_cast<uint32_t>(i)) & 0xFFu);
          uint8_t data = buffer_[i];
          if (i == 7 && corruptPages_.count(page) != 0) data = static_cast<uint8_t>(data ^ 0x5A);
          flash_[a] &= data;  // programming only clears bits
        }
        busyPolls_ = kBusyPollsProgram;
      }
      programPending_ = false;
      streamReady_ = false;
      buffer_.clear();
      break;
    default: break;
  }
}

// --- saved state -----------------------------------------------------------------------

void FeedbackDevice::SaveLines(std::string* out) {
  char item[16];
  for (int base = 0; base < kWords; base += 16) {
    *out += "tqk-eeprom " + std::to_string(base);
    for (int i = base; i < base + 16; ++i) {
      std::snprintf(item, sizeof item, " %04X", eeprom_[static_cast<std::size_t>(i)]);
      *out += item;
    }
    *out += '\n';
  }
  // A first-generation device has an empty flash vector, so this loop writes nothing for it.
  for (uint32_t base = 0; base < flash_.size(); base += 32) {
    const bool blank = std::all_of(flash_.begin() + base, flash_.begin() + base + 32, [](uint8_t b) { return b == 0xFF; });
    if (blank) continue;  // the erased flash is the default
    *out += "tqk-flash " + std::to_string(base);
    for (uint32_t i = base; i < base + 32; ++i) {
      std::snprintf(item, sizeof item, " %02X", flash_[i]);
      *out += item;
    }
    *out += '\n';
  }
}

// Parses into local copies and assigns them at the end, so a malformed line leaves the device as
// it was. The motor memory is not updated here.
bool FeedbackDevice::Restore(const std::vector<std::string>& lines, const uint8_t* motorMemory) {
  if (lines.empty()) {
    // A state saved without this device: it starts from the motor memory.
    InitFrom(motorMemory);
    return true;
  }
  std::array<uint16_t, kWords> eeprom{};
  std::vector<bool> seen(kWords, false);
  // Starts erased because SaveLines leaves out blank rows; a row without a line must read back as
  // 0xFF.
  std::vector<uint8_t> flash(kind_ == FeedbackKind::Gen2 ? kFlashBytes : 0, 0xFF);
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string kind, token;
    in >> kind >> token;
    int base = 0;
    try {
      base = std::stoi(token);
    } catch (...) {
      return false;
    }
    if (kind == "tqk-eeprom") {
      int index = base;
      while (in >> token) {
        uint32_t v = 0;
        if (index < 0 || index >= kWords || !ParseHex(token, 0xFFFF, &v)) return false;
        eeprom[static_cast<std::size_t>(index)] = static_cast<uint16_t>(v);
        seen[static_cast<std::size_t>(index)] = true;
        ++index;
      }
    } else if (kind == "tqk-flash") {
      uint32_t index = static_cast<uint32_t>(base);
      if (base < 0 || index >= kFlashBytes) return false;
      while (in >> token) {
        uint32_t v = 0;
        if (index >= kFlashBytes || !ParseHex(token, 0xFF, &v)) return false;
        // Flash lines given to a first-generation device are still checked for range and syntax,
        // but their bytes are dropped.
        if (!flash.empty()) flash[index] = static_cast<uint8_t>(v);
        ++index;
      }
    } else {
      return false;
    }
  }
  // EEPROM words have no default: all 256 must appear, or the state is rejected.
  if (!std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) return false;
  eeprom_ = eeprom;
  if (kind_ == FeedbackKind::Gen2) flash_ = std::move(flash);
  return true;
}

}  // namespace velmo::sim
