/*
 * Moves the motor data block, calibration values and flash image between the caller, the drive and
 * the feedback device. EEPROM writes run in a fixed order: diagnostics mode, port open, write
 * enable, words, port close, normal mode. Flash work is framed by BeginFlash and EndFlash and goes
 * through the single image in Store(), so two flash sequences must not overlap.
 * WriteVerifyBlockByGeneration asks CheckGeneration which of the two routes fits the device.
 * Several sequences raise the link speed after entering diagnostics mode and lower it after
 * leaving.
 */
#include "velmo/motordata/transfer.h"

#include <cmath>
#include <string>

#include "commvelmo.h"
#include "platform/clock.h"
#include "velmo/motordata/device_port.h"
#include "velmo/motordata/progress.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/status/status_codes.h"

namespace velmo::motordata {

namespace {

using status::kSuccess;
namespace dev = device;

// Larger than any byte, block index or 16-bit word, so it cannot be taken for a real output.
constexpr int32_t kUnset = 99999;
constexpr int32_t kWords = kBlockBytes / 2;
constexpr int32_t kFastBaud = 115200;
constexpr int32_t kSlowBaud = 19200;

void ResetOutputs(const VerifyOutputs& out) {
  *out.retries = 0;
  *out.index = kUnset;
  *out.readBack = kUnset;
  *out.expected = kUnset;
}

// The drive's copy of the block, one motor memory byte at a time, with the
// given pause before each byte.
int32_t ReadDriveBlock(Block* block, uint32_t pauseMs, std::string_view phase) {
  // A failed read leaves the block partly filled, so callers must not use it unless the result is
  // success.
  for (int32_t a = 0; a < kBlockBytes; ++a) {
    if (pauseMs > 0) platform::PauseMs(pauseMs);
    int32_t byte = 0;
    const int32_t status = online::ReadMotorByte(a, &byte);
    if (status != kSuccess) return status;
    (*block)[static_cast<std::size_t>(a)] = byte;
    ReportProgress(phase, a + 1, kBlockBytes);
  }
  return kSuccess;
}

// The even byte is the low half: bytes 0x34 and 0x12 make 0x1234. Both must already lie in 0 to
// 255, which ValidateBlock ensures.
uint16_t BlockWord(const int32_t* block, int32_t k) {
  return static_cast<uint16_t>(256 * block[2 * k + 1] + block[2 * k]);
}

// The second attempt's code replaces the first one's.
int32_t EnterTwice() {
  int32_t status = dev::EnterDiagMode();
  if (status != kSuccess) status = dev::EnterDiagMode();
  return status;
}

int32_t LeaveTwice() {
  int32_t status = dev::LeaveDiagMode();
  if (status != kSuccess) status = dev::LeaveDiagMode();
  return status;
}

// Register 23 = 3, tried once, then the port's start.
int32_t OpenEepromPort() {
  const int32_t status = dev::WriteReg(dev::kRegPortSelect, dev::kSelectEeprom, 1);
  if (status != kSuccess) return status;
  return dev::PortStart();
}

// Write enable; when it fails the access is closed again (write disable,
// end) so that a half-received enable cannot stay on.
int32_t EnableWrites() {
  const int32_t status = dev::EepromCommand(dev::kEepromWriteEnable);
  if (status != kSuccess) dev::PortClose();
  return status;
}

// Firmware at least 3.2N: characters 1, 3 and 4 of the version text.
bool VersionAtLeast32N(const std::string& text) {
  // Characters past the end count as NUL, so a bare "3.2" is too old. As signed values, characters
  // above 127 also rank below the digits.
  auto at = [&text](std::size_t i) { return static_cast<signed char>(i < text.size() ? text[i] : '\0'); };
  // Special firmware, whose text starts with "S", passes here, since "S" sorts after "3". "3.2M"
  // fails further down and "3.3A" passes.
  if (at(0) > '3') return true;
  if (at(0) != '3') return false;
  if (at(2) > '2') return true;
  return at(2) == '2' && at(3) >= 'N';
}

// The flash sequences' common frame: diagnostics mode, 115200 baud, the image
// read afresh; and at the end back to normal mode and 19200 baud.
int32_t BeginFlash() {
  // This can fail after the speed has been raised, so callers run EndFlash on failure as well.
  const int32_t status = dev::EnterDiagMode();
  if (status != kSuccess) return status;
  ChangeBaudRate(kFastBaud);
  dev::Settle();
  // Cleared so that bytes of an earlier read cannot pass for fresh ones if this read stops early.
  Store().image.fill(0);
  return dev::FlashReadImage(&Store().image);
}

int32_t EndFlash() {
  const int32_t status = dev::LeaveDiagMode();
  // The speed changes only once diagnostics mode has been left; otherwise the link stays at its
  // present speed.
  if (status == kSuccess) ChangeBaudRate(kSlowBaud);
  dev::Settle();
  return status;
}

// Erases the sector, programs the image, reads it back and compares.
int32_t RewriteFlash() {
  Image& image = Store().image;
  // A copy is needed because the shared image is cleared and then takes the read-back. Without it
  // the comparison would have nothing to compare with.
  const Image written = image;
  int32_t status = dev::FlashEraseDataSector();
  if (status == kSuccess) status = dev::FlashProgramImage(written);
  if (status != kSuccess) return status;
  image.fill(0);
  status = dev::FlashReadImage(&image);
  if (status != kSuccess) return status;
  // Tested before the comparison, so a damaged block copy is reported as a checksum error and
  // differences elsewhere as a mismatch.
  if (!ImageChecksumValid(image)) return status::kWrongTqkChecksum;
  if (image != written) return status::kMotorDataVerifyMismatch;
  return kSuccess;
}

}  // namespace

// The parts are read back by dividing by 1000: code 12, low byte 34 and word 56 give 12034056.
// Code 0 with low byte 18 and word 7 gives 100018007. Codes above 2147 would overflow the 32-bit
// result.
int32_t WordWriteFailure(int32_t code, int32_t lowByte, int32_t word) {
  const int32_t lead = code == 0 ? 100 : code;
  return (lead * 1000 + lowByte) * 1000 + word;
}

// Reads the drive's copy with 10 ms before each byte, almost four seconds of pauses in total. The
// caller's block is assigned only after a copy has passed ValidateBlock, so it keeps its old
// content on failure.
int32_t ReadBlock(Block* out) {
  platform::PauseMs(10);
  FlushPort();
  platform::PauseMs(10);
  Block block{};
  int32_t status = ReadDriveBlock(&block, 10, "reading");
  if (status != kSuccess) return status;
  status = ValidateBlock(block);
  // Only a wrong checksum earns the second read; an element outside the byte range ends the
  // sequence at once.
  if (status == status::kWrongTqkData) return status;
  if (status != kSuccess) {
    // The drive may have caught the device mid-update: once more after a pause.
    dev::LongSettle();
    status = ReadDriveBlock(&block, 10, "reading again");
    if (status != kSuccess) return status;
    status = ValidateBlock(block);
    if (status != kSuccess) return status;
  }
  *out = block;
  platform::PauseMs(10);
  FlushPort();
  platform::PauseMs(10);
  return kSuccess;
}

// Compares the caller's block with the drive's copy and writes nothing. The outputs are reset
// before validation, so a refused block still leaves them defined.
int32_t CheckBlock(const int32_t* block, const VerifyOutputs& out) {
  ResetOutputs(out);
  int32_t status = ValidateBlock(block);
  if (status != kSuccess) return status;
  dev::Settle();
  for (int32_t a = 0; a < kBlockBytes; ++a) {
    int32_t byte = 0;
    status = online::ReadMotorByte(a, &byte);
    if (status != kSuccess) return status;
    if (byte != block[a]) {
      // A differing byte is read once more after a long pause. The counter therefore tells how
      // many bytes needed a second look, and may be above zero even on success.
      dev::LongSettle();
      ++*out.retries;
      status = online::ReadMotorByte(a, &byte);
      if (status != kSuccess) return status;
      if (byte != block[a]) {
        *out.index = a;
        *out.readBack = byte;
        *out.expected = block[a];
        return status::kTqkReadBackMismatch;
      }
    }
    ReportProgress("comparing", a + 1, kBlockBytes);
  }
  return kSuccess;
}

// Writes all 192 words without retrying, then compares the drive's copy byte by byte.
// WriteVerifyBlock is the variant that skips equal words and retries.
int32_t WriteBlock(const int32_t* block) {
  int32_t status = ValidateBlock(block);
  if (status != kSuccess) return status;
  status = dev::EnterDiagMode();
  if (status != kSuccess) return status;
  status = OpenEepromPort();
  if (status != kSuccess) return status;
  status = EnableWrites();
  if (status != kSuccess) return status;
  for (int32_t k = 0; k < kWords; ++k) {
    status = dev::EepromWriteWord(dev::kBlockFirstWord + k, BlockWord(block, k));
    if (status != kSuccess) {
      // Closing also disables writing, so the EEPROM does not stay open for writes after a failed
      // word.
      dev::PortClose();
      return status;
    }
    ReportProgress("writing", k + 1, kWords);
  }
  // The port is closed while diagnostics mode is still on, and the checks below then run in normal
  // mode.
  status = dev::PortClose();
  if (status != kSuccess) return status;
  status = dev::LeaveDiagMode();
  if (status != kSuccess) return status;
  // Verified through the drive: a byte that cannot be read back leaves the
  // write unverified, which fails it.
  for (int32_t a = 0; a < kBlockBytes; ++a) {
    int32_t byte = 0;
    status = online::ReadMotorByte(a, &byte);
    if (status != kSuccess) return status;
    // One differing byte fails the write; there is no second read as in CheckBlock.
    if (byte != block[a]) return status::kTqkReadBackMismatch;
    ReportProgress("verifying", a + 1, kBlockBytes);
  }
  return kSuccess;
}

// Writes only the words that differ from the drive's copy, reading each back from the EEPROM.
// Outputs describe the word at which the sequence stopped.
int32_t WriteVerifyBlock(const int32_t* block, const VerifyOutputs& out) {
  // Taken once, so that raising and lowering the speed follow the same decision.
  const bool fast = dev::Fast();
  ResetOutputs(out);
  int32_t status = ValidateBlock(block);
  if (status != kSuccess) return status;
  status = EnterTwice();
  if (status != kSuccess) return status;
  if (fast) ChangeBaudRate(kFastBaud);
  dev::Settle();

  Block current{};
  // The comparison copy is read before the EEPROM port is opened, and without pauses between
  // bytes.
  status = ReadDriveBlock(&current, 0, "reading");
  if (status != kSuccess) return status;

  status = OpenEepromPort();
  if (status != kSuccess) return status;
  status = EnableWrites();
  if (status != kSuccess) return status;
  dev::Settle();

  // Every failure inside the loop goes through here, so that writing is disabled again and the
  // failing word's index is recorded.
  auto fail = [&](int32_t k, int32_t code) {
    dev::PortClose();
    *out.index = k;
    return code;
  };
  for (int32_t k = 0; k < kWords; ++k) {
    // Reported before the comparison, so skipped words count as done and the bar still reaches its
    // total.
    ReportProgress("writing", k + 1, kWords);
    // Both bytes must match, since the EEPROM is written a word at a time. An unchanged block
    // causes no EEPROM write.
    if (block[2 * k] == current[static_cast<std::size_t>(2 * k)] &&
        block[2 * k + 1] == current[static_cast<std::size_t>(2 * k + 1)]) {
      continue;
    }
    const uint16_t data = BlockWord(block, k);
    const int32_t word = dev::kBlockFirstWord + k;
    status = dev::EepromWriteWord(word, data);
    // A failed command is repeated at once and not counted in retries, which covers only words
    // that read back wrong.
    if (status != kSuccess) status = dev::EepromWriteWord(word, data);
    if (status != kSuccess) return fail(k, WordWriteFailure(status, block[2 * k], k));
    dev::EepromReadWord(word, out.readBack);
    if (*out.readBack == data) continue;

    dev::LongSettle();
    ++*out.retries;
    status = dev::EepromWriteWord(word, data);
    // The code is raised by 1 before packing. A missing reply (0) during the rewrite thus leads
    // with 1, where the first write would lead with 100.
    if (status != kSuccess) return fail(k, WordWriteFailure(status + 1, block[2 * k], k));
    dev::EepromReadWord(word, out.readBack);
    if (*out.readBack == data) continue;

    // A wrong value other than zero fails now. A zero gets one more read after a pause, without
    // another write.
    if (*out.readBack != 0) {
      *out.expected = data;
      return fail(k, status::kTransferError);
    }
    dev::LongSettle();
    ++*out.retries;
    dev::EepromReadWord(word, out.readBack);
    if (*out.readBack != data) {
      *out.expected = data;
      return fail(k, status::kMotorDataVerifyMismatch);
    }
  }
  // The close result is held back and returned last, so that diagnostics mode is left and the
  // speed lowered even when closing failed.
  const int32_t closed = dev::PortClose();
  status = LeaveTwice();
  if (status != kSuccess) return status;
  if (fast) ChangeBaudRate(kSlowBaud);
  dev::Settle();
  return closed;
}

int32_t WriteVerifyBlockByGeneration(const int32_t* block, int32_t calibByte, int32_t offset) {
  // The casts turn negative arguments into large numbers, so one comparison covers both ends of
  // the range.
  if (static_cast<uint32_t>(calibByte) > 255u || static_cast<uint32_t>(offset) > 255u) return status::kOutOfRange;
  int32_t generation = 0, baudCode = 0, supported = 0;
  const int32_t status = CheckGeneration(&generation, &baudCode, &supported);
  if (status != kSuccess) return status;
  if (generation == 1 && supported == 1) {
    WriteCalib("RDSINOffset", offset);
    // These outputs are local, so the caller gets only the result code and no failing index.
    int32_t retries = 0, index = 0, readBack = 0, expected = 0;
    return WriteVerifyBlock(block, VerifyOutputs{&retries, &index, &readBack, &expected});
  }
  if (generation == 2 && supported == 1) {
    // The flash route stores the offset less 10: 12 is written as 2, and anything below 10 is
    // refused before the flash is touched.
    if (offset - 10 < 0 || offset - 10 > 255) return status::kOutOfRange;
    return WriteVerifyFlash(block, calibByte, offset - 10);
  }
  // Nothing was written: a device that was not recognised, or one that this
  // drive (firmware, link speed) cannot write.
  return generation == 255 ? status::kTqkNotReady : status::kWrongLogicVersion;
}

// An unknown name is refused before the device is touched. Once the words are read the value is
// stored, even if leaving diagnostics mode then fails and its code is returned.
int32_t ReadCalib(std::string_view name, double* value) {
  const CalibParam* param = FindCalibParam(name);
  if (param == nullptr) return status::kInvalidParameter;
  int32_t status = dev::EnterDiagMode();
  if (status != kSuccess) return status;
  status = dev::WriteReg(dev::kRegPortSelect, dev::kSelectEeprom, 1);
  if (status != kSuccess) return status;
  int32_t at = 0, below = 0;
  status = dev::PortStart();
  if (status == kSuccess) status = dev::EepromReadWord(param->word, &at);
  // The low word is fetched only for kind 2; for kind 1 it stays 0 and DecodeCalib ignores it.
  if (status == kSuccess && param->kind == 2) status = dev::EepromReadWord(param->word - 1, &below);
  // A bit that could not be read leaves no value: its code is the result,
  // after the device is put back into normal mode.
  const int32_t ended = dev::PortEnd();
  const int32_t left = dev::LeaveDiagMode();
  if (status != kSuccess) return status;
  (void)ended;
  *value = DecodeCalib(*param, static_cast<uint16_t>(at), static_cast<uint16_t>(below));
  return left;
}

int32_t WriteCalib(std::string_view name, double value) {
  const CalibParam* param = FindCalibParam(name);
  if (param == nullptr) return status::kInvalidParameter;
  // Refused before the device is touched: cut toward zero, 0 to the maximum.
  if (!std::isfinite(value) || std::trunc(value) < 0.0 || std::trunc(value) > param->maximum) {
    return status::kOutOfRange;
  }
  // The cast is defined because the range was checked above: 12.9 becomes 12, and -0.5 is accepted
  // as 0. NaN needed the isfinite test, since it would pass both comparisons.
  const uint32_t v = static_cast<uint32_t>(std::trunc(value));
  const bool fast = dev::Fast();

  int32_t status = dev::EnterDiagMode();
  if (status != kSuccess) return status;
  if (fast) ChangeBaudRate(kFastBaud);
  dev::Settle();
  status = OpenEepromPort();
  if (status != kSuccess) return status;
  status = EnableWrites();
  if (status != kSuccess) return status;

  auto fail = [](int32_t code) {
    dev::PortClose();
    return code;
  };
  const CalibWords words = EncodeCalib(*param, v);
  if (param->kind == 1) {
    status = dev::EepromWriteWord(param->word, words.atAddress);
    if (status != kSuccess) return fail(status);
    platform::PauseMs(10);
    int32_t read = 0;
    dev::EepromReadWord(param->word, &read);
    // The word is read twice after the pause, and the second value is the one compared.
    dev::EepromReadWord(param->word, &read);
    if (read != words.atAddress) return fail(status::kTransferError);
  } else if (param->kind == 2) {
    int32_t read = 0;
    // The high word is written and confirmed first, so a failure there leaves the low word
    // untouched.
    status = dev::EepromWriteWord(param->word, words.atAddress);
    if (status != kSuccess) return fail(status);
    dev::EepromReadWord(param->word, &read);
    if (read != words.atAddress) return fail(status::kTransferError);
    status = dev::EepromWriteWord(param->word - 1, words.below);
    if (status != kSuccess) return fail(status);
    dev::EepromReadWord(param->word - 1, &read);
    if (read != words.below) return fail(status::kTransferError);
  }
  const int32_t closed = dev::PortClose();
  status = dev::LeaveDiagMode();
  if (status != kSuccess) return status;
  if (fast) ChangeBaudRate(kSlowBaud);
  dev::Settle();
  return closed;
}

// Fills the caller's three elements from addresses 509, 510 and 511, in that order, and only after
// all three were read and found in range.
int32_t ReadFirmwareBytes(int32_t* bytes3) {
  int32_t bytes[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const int32_t status = online::ReadMotorByteExt(509 + i, &bytes[i]);
    if (status != kSuccess) return status;
    if (bytes[i] < 0 || bytes[i] > 255) return status::kWrongTqkData;
  }
  for (int i = 0; i < 3; ++i) bytes3[i] = bytes[i];
  return kSuccess;
}

int32_t CheckGeneration(int32_t* generation, int32_t* baudCode, int32_t* supported) {
  std::string version;
  // Read before diagnostics mode is entered. GetStringOnline refuses drives below logic version 3,
  // so such a drive gets no generation at all.
  int32_t status = online::GetStringOnline("VerLW", &version);
  if (status != kSuccess) return status;
  const bool recent = VersionAtLeast32N(version);
  const bool fast = dev::Fast();
  *baudCode = fast && recent ? 115 : 19;

  status = dev::EnterDiagMode();
  if (status != kSuccess) return status;
  if (fast && recent) ChangeBaudRate(kFastBaud);
  dev::Settle();

  // A byte that cannot be read stays 255. That fits neither known pattern, so the device comes out
  // as generation 255.
  int32_t high = 255, middle = 255, low = 255;
  const struct {
    int32_t function;
    int32_t* byte;
  } reads[3] = {{dev::kBridgeGetHigh, &high}, {dev::kBridgeGetMiddle, &middle}, {dev::kBridgeGetLow, &low}};
  // For each byte the function is selected, a zero is written to the data register and the result
  // is read. A failed write ends the sequence, while a failed read merely leaves the 255.
  for (const auto& r : reads) {
    status = dev::WriteReg(dev::kRegPortSelect, r.function, 2);
    if (status == kSuccess) status = dev::WriteReg(dev::kRegPortData, 0, 2);
    if (status != kSuccess) return status;
    int32_t byte = 0;
    if (dev::ReadReg(dev::kRegPortRead, &byte, 1) == kSuccess) *r.byte = byte;
  }
  // High, middle and low of 3, 254, 0 mean generation 2, and three zeros mean generation 1.
  // Generation 2 also needs the fast link to count as supported.
  if (low != 0) *generation = 255;
  else if (middle == 254) *generation = high == 3 ? 2 : 255;
  else if (middle == 0 && high == 0) *generation = 1;
  else *generation = 255;
  *supported = (*generation == 1 && recent) || (*generation == 2 && recent && fast) ? 1 : 0;

  status = dev::LeaveDiagMode();
  if (status != kSuccess) return status;
  if (fast && recent) ChangeBaudRate(kSlowBaud);
  platform::PauseMs(100);
  FlushPort();  // nothing waiting (18) is the usual answer, not a failure
  platform::PauseMs(100);
  return kSuccess;
}

int32_t ReadFlashImage(int32_t* image17152) {
  int32_t status = BeginFlash();
  if (status != kSuccess) {
    EndFlash();
    return status;
  }
  const bool valid = ImageChecksumValid(Store().image);
  // The image is handed over even when its checksum is wrong, so it can still be inspected. The
  // checksum code then takes precedence over a failure in EndFlash.
  for (int i = 0; i < kImageBytes; ++i) image17152[i] = Store().image[static_cast<std::size_t>(i)];
  status = EndFlash();
  return valid ? status : status::kWrongTqkChecksum;
}

int32_t WriteVerifyFlash(const int32_t* block, int32_t calibByte, int32_t offsetByte) {
  int32_t status = ValidateBlock(block);
  if (status != kSuccess) return status;
  status = BeginFlash();
  if (status != kSuccess) {
    EndFlash();
    return status;
  }
  Image& image = Store().image;
  // An image that already breaks the rule is not built upon; CorrectFlashChecksum is the sequence
  // that accepts one.
  if (!ImageChecksumValid(image)) {
    EndFlash();
    return status::kWrongTqkChecksum;
  }
  // The other image bytes are carried over from the read, because the erase takes the whole
  // sector. The last block byte is left out, as ComputeImageChecksum sets it.
  for (int i = 0; i < kBlockBytes - 1; ++i) image[static_cast<std::size_t>(kImageBlock + i)] = static_cast<uint8_t>(block[i]);
  // This byte and the next lie below the block copy, so they do not enter its checksum.
  image[kImageSineOffset] = static_cast<uint8_t>(offsetByte & 0xFF);
  image[kImageCalibByte] = static_cast<uint8_t>(calibByte & 0xFF);
  ComputeImageChecksum(&image);
  status = RewriteFlash();
  // Runs whether or not the rewrite worked; a rewrite failure is then reported ahead of one from
  // here.
  const int32_t ended = EndFlash();
  return status != kSuccess ? status : ended;
}

// Changes only the checksum byte, but still erases, programs and compares the whole image. It
// makes the present content consistent and does not judge whether that content is right.
int32_t CorrectFlashChecksum() {
  int32_t status = BeginFlash();
  if (status != kSuccess) {
    EndFlash();
    return status;
  }
  ComputeImageChecksum(&Store().image);
  status = RewriteFlash();
  const int32_t ended = EndFlash();
  return status != kSuccess ? status : ended;
}

}  // namespace velmo::motordata
