// Tool seam: tools/velmo names the codes it tests with these constants.
// The status codes shared by Velmo and CommVelmo. A code is
// 10000 x context + 100 x item + base; 1 means success.
#pragma once

#include <cstdint>

namespace velmo::status {

// Base codes.
inline constexpr std::int32_t kNoResponse = 0;
inline constexpr std::int32_t kSuccess = 1;
inline constexpr std::int32_t kNoSuchPort = 2;
inline constexpr std::int32_t kOutputError = 3;
inline constexpr std::int32_t kWrongAddress = 4;
inline constexpr std::int32_t kWrongDataToFpga = 5;
inline constexpr std::int32_t kFpgaError = 6;
inline constexpr std::int32_t kAddressMismatch = 7;
inline constexpr std::int32_t kInvalidParameter = 8;
inline constexpr std::int32_t kWrongModel = 9;
inline constexpr std::int32_t kTransferError = 10;
inline constexpr std::int32_t kWrongLogicVersion = 11;
inline constexpr std::int32_t kLimitExceeded = 12;
inline constexpr std::int32_t kMotorDataVerifyMismatch = 13;
inline constexpr std::int32_t kFieldbusReadFailed = 15;
inline constexpr std::int32_t kFieldbusWriteFailed = 16;
inline constexpr std::int32_t kFlushNoPort = 17;
inline constexpr std::int32_t kFlushNothingReceived = 18;
inline constexpr std::int32_t kFlushFailed = 20;
inline constexpr std::int32_t kWrongDataType = 21;
inline constexpr std::int32_t kWrongOpMode = 22;
inline constexpr std::int32_t kOutOfRange = 23;
inline constexpr std::int32_t kBadLinkType = 25;
inline constexpr std::int32_t kShutdownCheckNode = 27;
inline constexpr std::int32_t kShutdownCheckController = 28;
inline constexpr std::int32_t kNoFieldbusAdaptor = 29;
inline constexpr std::int32_t kShutdownOther = 30;
inline constexpr std::int32_t kCannotOpenFile = 31;
inline constexpr std::int32_t kWrongFileFormat = 32;
inline constexpr std::int32_t kWrongFileVersion = 33;
inline constexpr std::int32_t kWrongTqkData = 40;
inline constexpr std::int32_t kWrongTqkChecksum = 41;
inline constexpr std::int32_t kTqkReadBackMismatch = 42;
inline constexpr std::int32_t kProgramImageOverflow = 43;
inline constexpr std::int32_t kTqkNotReady = 49;
inline constexpr std::int32_t kTqkDiagEnableFailed = 50;
inline constexpr std::int32_t kTqkDiagDisableFailed = 51;
inline constexpr std::int32_t kTqkEepromNotReady = 52;
inline constexpr std::int32_t kUnhandledCase = 99;

// The same bases as the in-system programming sequences name them.
inline constexpr std::int32_t kProgramBlockRefused = 4;    // a block not acknowledged, or no finished answer
inline constexpr std::int32_t kProgramNoAnswer = 16;       // no ready or finished answer in time
inline constexpr std::int32_t kProgramEraseRefused = 25;   // the erase answer was not "finished"
inline constexpr std::int32_t kProgramFileChecksum = 41;   // ISC file checksum wrong
inline constexpr std::int32_t kProgramDataChecksum = 42;   // ISC data checksum wrong; I00 not finished in time

// Contexts the bulk operations add.
inline constexpr std::int32_t kContextLoadFromFpga = 1;
inline constexpr std::int32_t kContextSendToFpga = 2;
inline constexpr std::int32_t kContextLoadFromEeprom = 3;
inline constexpr std::int32_t kContextSendToEeprom = 4;
inline constexpr std::int32_t kContextReadFile = 5;
inline constexpr std::int32_t kContextWriteFile = 6;
inline constexpr std::int32_t kContextEraseEeprom = 7;
inline constexpr std::int32_t kContextModeOrModel = 8;
inline constexpr std::int32_t kContextLogicVersion = 9;
inline constexpr std::int32_t kContextLoadDefault = 10;

// Inner loops report success as this value or more.
inline constexpr std::int32_t kInnerSuccess = 10000;

// The parts of a code, with division truncating toward zero.
constexpr std::int32_t BaseOf(std::int32_t code) { return code - 100 * (code / 100); }
constexpr std::int32_t ItemOf(std::int32_t code) { return (code / 100) - 100 * ((code / 100) / 100); }
constexpr std::int32_t ContextOf(std::int32_t code) { return (code / 100) / 100; }

// 100 x item + base, as the loops that fill the item return it.
constexpr std::int32_t WithItem(std::int32_t item, std::int32_t base) { return 100 * item + base; }

// What a bulk operation returns from its inner loop's result: the context
// added to a failure below 10000, success (1) for 10000 or more.
constexpr std::int32_t WithContext(std::int32_t context, std::int32_t inner) {
  return inner >= kInnerSuccess ? kSuccess : 10000 * context + inner;
}

}  // namespace velmo::status
