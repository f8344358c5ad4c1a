// The feedback device as the drive's FPGA exposes it: diagnostics mode in
// register 58, the link-speed bit of register 25, the EEPROM port bit-banged
// through register 22 (data out in bit 4 of register 24) and the serial-flash
// command bridge of registers 22, 23 and 24.
#pragma once

#include <cstdint>

#include "velmo/motordata/motor_data.h"

namespace velmo::motordata::device {

// Registers and bits.
inline constexpr int32_t kRegPortData = 22;
inline constexpr int32_t kRegPortSelect = 23;
inline constexpr int32_t kRegPortRead = 24;
inline constexpr int32_t kRegSpeed = 25;
inline constexpr int32_t kRegDiag = 58;
inline constexpr int32_t kDiagRequest = 0x02;
inline constexpr int32_t kDiagActive = 0x40;
inline constexpr int32_t kSelectEeprom = 3;

// EEPROM commands (11 bits: start bit, two opcode bits, eight address bits).
inline constexpr uint16_t kEepromRead = 0x600;
inline constexpr uint16_t kEepromWrite = 0x500;
inline constexpr uint16_t kEepromWriteEnable = 0x4C0;
inline constexpr uint16_t kEepromWriteDisable = 0x400;
// What a word read gives when a bit could not be read.
inline constexpr int32_t kWordReadFailed = 66000;
// Words of the motor data block in the EEPROM: 64 + k holds bytes 2k, 2k + 1.
inline constexpr int32_t kBlockFirstWord = 64;

// Flash bridge functions (register 23) and flash commands.
inline constexpr int32_t kBridgeStreamFirst = 0x70;
inline constexpr int32_t kBridgeData = 0x71;
inline constexpr int32_t kBridgeStatus = 0x72;
inline constexpr int32_t kBridgeCommand = 0x73;
inline constexpr int32_t kBridgeGetLow = 0x74, kBridgeSetLow = 0x75;
inline constexpr int32_t kBridgeGetMiddle = 0x76, kBridgeSetMiddle = 0x77;
inline constexpr int32_t kBridgeGetHigh = 0x78, kBridgeSetHigh = 0x79;
inline constexpr uint8_t kFlashRead = 0x03, kFlashWriteEnable = 0x06, kFlashWriteDisable = 0x04;
inline constexpr uint8_t kFlashReadStatus = 0x05, kFlashPageProgram = 0x02, kFlashSectorErase = 0xD8;
inline constexpr uint8_t kFlashEnd = 0xFF;
inline constexpr uint32_t kFlashEraseAddress = 0x3FF00;
inline constexpr int kFlashPage = 256;

// Limits of the waits on the bridge status (before the device is given up
// with 52): data ready after a read command, the erase, a page program.
inline constexpr uint32_t kReadyLimitMs = 1000;
inline constexpr uint32_t kEraseLimitMs = 10000;
inline constexpr uint32_t kProgramLimitMs = 1000;

// --- register access with the sequences' retry rules ---
// A read tried `tries` times; *value 0 when every try failed.
int32_t ReadReg(int32_t reg, int32_t* value, int tries);
int32_t WriteReg(int32_t reg, int32_t value, int tries);

// --- pauses and link handling ---
void Settle();      // 100 ms, flush, 100 ms
void LongSettle();  // 2000 ms, flush, 2000 ms
// Bit 3 of register 25 clear: the long transfers may run at 115200 baud.
bool Fast();

// --- diagnostics mode ---
int32_t EnterDiagMode();  // 1 or 50 (or a register code)
int32_t LeaveDiagMode();  // 1 or 51 (or a register code)

// --- EEPROM port (after register 23 = 3) ---
int32_t PortStart();
int32_t PortEnd();
int32_t EepromCommand(uint16_t command);
int32_t EepromWriteWord(int32_t address, uint16_t data);
// 1 with *word, or the code of a bit read that failed twice (*word is then
// kWordReadFailed).
int32_t EepromReadWord(int32_t address, int32_t* word);
// Write disable and end of the port, whatever happened before: the exit of
// every EEPROM write access. The first failure's code, else 1.
int32_t PortClose();

// --- flash bridge ---
int32_t FlashCommand(uint8_t command);
void FlashDataByte(uint8_t byte);
int32_t FlashStatus(int32_t* status);
int32_t FlashSetAddress(uint32_t address);
// One address byte read back: function 0x74, 0x76 or 0x78.
int32_t FlashGetAddressByte(int32_t function, int32_t* byte);
int32_t FlashReadImage(Image* image);
int32_t FlashEraseDataSector();
// 1, or the first failure (the page's write enable is withdrawn first).
int32_t FlashProgramImage(const Image& image);

}  // namespace velmo::motordata::device
