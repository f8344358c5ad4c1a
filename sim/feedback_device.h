// The motor's feedback device as the drive's FPGA reaches it through
// registers 22 to 24 and the diagnostics bits of register 58.
//
// Both generations carry a three-wire EEPROM of 256 words of 16 bits behind
// the port bits of register 22 (chip select bit 0, clock bit 1, data in bit
// 2; data out in bit 4 of register 24), selected by register 23 = 3. Words 0
// to 2 hold the calibration words, words 64 to 255 the motor data block (word
// 64 + k: byte 2k low, byte 2k + 1 high). The second generation adds a 256 KiB
// serial flash behind a command bridge (register 23 = 0x70 to 0x79) whose top
// 17152 bytes are the data area, the block copy at 0x3FE80.
//
// The drive copies the device's motor data into its motor memory when the
// device leaves diagnostics mode (and when the device is attached). All
// members are called with the drive's lock held (Drive::WithFeedbackPort).
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace velmo::sim {

class FeedbackDevice : public FeedbackPort {
 public:
  static constexpr int kWords = 256;
  static constexpr uint32_t kFlashBytes = 0x40000;
  static constexpr uint32_t kDataArea = 0x3BD00;
  static constexpr uint32_t kBlockCopy = 0x3FE80;

  explicit FeedbackDevice(FeedbackKind kind);

  // FeedbackPort
  void RequestDiagnostics(bool on) override;
  bool InDiagnostics() override;
  void WritePort(uint8_t reg, uint8_t value) override;
  uint8_t ReadPort() override;
  void Connect(uint8_t* motorMemory) override;
  void SaveLines(std::string* out) override;
  bool Restore(const std::vector<std::string>& lines, const uint8_t* motorMemory) override;

  FeedbackKind Kind() const { return kind_; }

  // Contents.
  uint16_t Word(int address) const { return eeprom_[static_cast<std::size_t>(address & 0xFF)]; }
  void SetWord(int address, uint16_t value) { eeprom_[static_cast<std::size_t>(address & 0xFF)] = value; }
  uint8_t FlashByte(uint32_t address) const { return flash_[address % kFlashBytes]; }
  void SetFlashByte(uint32_t address, uint8_t value) { flash_[address % kFlashBytes] = value; }
  // The EEPROM's write-enable latch.
  bool WriteEnabled() const { return writeEnabled_; }
  // The flash's write-enable latch.
  bool FlashWriteEnabled() const { return flashWel_; }
  // Copies the device's motor data into the drive's motor memory now.
  void MirrorToMotor();
  // Number of EEPROM words written since attached.
  int WordsWritten() const { return wordsWritten_; }

  // Faults.
  void FailWord(int address) { failWords_.insert(address & 0xFF); }
  void CorruptPage(uint32_t pageAddress) { corruptPages_.insert(pageAddress & ~0xFFu); }
  void RefuseDiagnostics(bool on) { refuseDiagnostics_ = on; }
  // After this many more register 22/23 writes the device answers nothing
  // more: port writes and mode requests are ignored, register 24 reads 0x03
  // (a flash that stays busy, an EEPROM whose data line stays low).
  void StopAnsweringAfter(int writes) { answersLeft_ = writes; }
  // A write interrupted right after its erase, as when the drive is halted
  // then (kill -STOP) and the host gives up: after the next sector erase the
  // whole drive takes no request until ResumeDrive. The device stays in
  // diagnostics mode with the erase's address in its bridge.
  void HaltDriveAfterErase() { haltAfterErase_ = true; }
  void ResumeDrive() { halted_ = false; }
  bool HaltsTheDrive() override { return halted_; }

 private:
  void InitFrom(const uint8_t* motorMemory);
  void EepromPins(uint8_t bits);
  void EepromCommand();
  void Bridge(uint8_t value);
  void FlashCommand(uint8_t command);
  uint8_t FlashStatus();

  FeedbackKind kind_;
  uint8_t* motor_ = nullptr;
  bool diagnostics_ = false;
  bool refuseDiagnostics_ = false;
  int answersLeft_ = -1;  // negative: never stops
  bool haltAfterErase_ = false;
  bool halted_ = false;
  uint8_t select_ = 0;

  // EEPROM
  std::array<uint16_t, kWords> eeprom_{};
  enum class Wire { Idle, Start, Command, ReadOut, WriteData, WriteDone } wire_ = Wire::Idle;
  uint8_t pins_ = 0;
  uint32_t shift_ = 0;
  int bits_ = 0;
  int address_ = 0;
  bool dataOut_ = false;
  bool writeEnabled_ = false;
  int wordsWritten_ = 0;
  std::set<int> failWords_;

  // flash and bridge
  std::vector<uint8_t> flash_;
  uint32_t bridgeAddress_ = 0;
  uint32_t stream_ = 0;
  bool streamReady_ = false;
  uint8_t result_ = 0;
  bool flashWel_ = false;
  bool programPending_ = false;
  int busyPolls_ = 0;
  std::vector<uint8_t> buffer_;
  std::set<uint32_t> corruptPages_;
};

}  // namespace velmo::sim
