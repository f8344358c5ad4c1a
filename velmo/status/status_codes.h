// The status codes of include/velmo_status.h under the libraries' own C++
// names. A code is 10000 x context + 100 x item + base; 1 means success.
#pragma once

#include <cstdint>

#include "velmo_status.h"

namespace velmo::status {

// Base codes.
inline constexpr std::int32_t kNoResponse = VELMO_NO_RESPONSE;
inline constexpr std::int32_t kSuccess = VELMO_SUCCESS;
inline constexpr std::int32_t kNoSuchPort = VELMO_NO_SUCH_PORT;
inline constexpr std::int32_t kOutputError = VELMO_OUTPUT_ERROR;
inline constexpr std::int32_t kWrongAddress = VELMO_WRONG_ADDRESS;
inline constexpr std::int32_t kWrongDataToFpga = VELMO_WRONG_DATA_TO_FPGA;
inline constexpr std::int32_t kFpgaError = VELMO_FPGA_ERROR;
inline constexpr std::int32_t kAddressMismatch = VELMO_ADDRESS_MISMATCH;
inline constexpr std::int32_t kInvalidParameter = VELMO_INVALID_PARAMETER;
inline constexpr std::int32_t kWrongModel = VELMO_WRONG_MODEL;
inline constexpr std::int32_t kTransferError = VELMO_TRANSFER_ERROR;
inline constexpr std::int32_t kWrongLogicVersion = VELMO_WRONG_LOGIC_VERSION;
inline constexpr std::int32_t kLimitExceeded = VELMO_LIMIT_EXCEEDED;
inline constexpr std::int32_t kMotorDataVerifyMismatch = VELMO_MOTOR_DATA_VERIFY_MISMATCH;
inline constexpr std::int32_t kFieldbusReadFailed = VELMO_FIELDBUS_READ_FAILED;
inline constexpr std::int32_t kFieldbusWriteFailed = VELMO_FIELDBUS_WRITE_FAILED;
inline constexpr std::int32_t kFlushNoPort = VELMO_FLUSH_NO_PORT;
inline constexpr std::int32_t kFlushNothingReceived = VELMO_FLUSH_NOTHING_RECEIVED;
inline constexpr std::int32_t kFlushFailed = VELMO_FLUSH_FAILED;
inline constexpr std::int32_t kWrongDataType = VELMO_WRONG_DATA_TYPE;
inline constexpr std::int32_t kWrongOpMode = VELMO_WRONG_OP_MODE;
inline constexpr std::int32_t kOutOfRange = VELMO_OUT_OF_RANGE;
inline constexpr std::int32_t kBadLinkType = VELMO_BAD_LINK_TYPE;
inline constexpr std::int32_t kShutdownCheckNode = VELMO_SHUTDOWN_CHECK_NODE;
inline constexpr std::int32_t kShutdownCheckController = VELMO_SHUTDOWN_CHECK_CONTROLLER;
inline constexpr std::int32_t kNoFieldbusAdaptor = VELMO_NO_FIELDBUS_ADAPTOR;
inline constexpr std::int32_t kShutdownOther = VELMO_SHUTDOWN_OTHER;
inline constexpr std::int32_t kCannotOpenFile = VELMO_CANNOT_OPEN_FILE;
inline constexpr std::int32_t kWrongFileFormat = VELMO_WRONG_FILE_FORMAT;
inline constexpr std::int32_t kWrongFileVersion = VELMO_WRONG_FILE_VERSION;
inline constexpr std::int32_t kWrongTqkData = VELMO_WRONG_TQK_DATA;
inline constexpr std::int32_t kWrongTqkChecksum = VELMO_WRONG_TQK_CHECKSUM;
inline constexpr std::int32_t kTqkReadBackMismatch = VELMO_TQK_READ_BACK_MISMATCH;
inline constexpr std::int32_t kTqkNotReady = VELMO_TQK_NOT_READY;
inline constexpr std::int32_t kTqkDiagEnableFailed = VELMO_TQK_DIAG_ENABLE_FAILED;
inline constexpr std::int32_t kTqkDiagDisableFailed = VELMO_TQK_DIAG_DISABLE_FAILED;
inline constexpr std::int32_t kTqkEepromNotReady = VELMO_TQK_EEPROM_NOT_READY;
inline constexpr std::int32_t kUnhandledCase = VELMO_UNHANDLED_CASE;

// The same bases as the in-system programming sequences name them.
inline constexpr std::int32_t kProgramImageOverflow = VELMO_PROGRAM_IMAGE_OVERFLOW;
inline constexpr std::int32_t kProgramBlockRefused = VELMO_PROGRAM_BLOCK_REFUSED;
inline constexpr std::int32_t kProgramNoAnswer = VELMO_PROGRAM_NO_ANSWER;
inline constexpr std::int32_t kProgramEraseRefused = VELMO_PROGRAM_ERASE_REFUSED;
inline constexpr std::int32_t kProgramFileChecksum = VELMO_PROGRAM_FILE_CHECKSUM;
inline constexpr std::int32_t kProgramDataChecksum = VELMO_PROGRAM_DATA_CHECKSUM;

// Contexts the bulk operations add.
inline constexpr std::int32_t kContextLoadFromFpga = VELMO_CONTEXT_LOAD_FROM_FPGA;
inline constexpr std::int32_t kContextSendToFpga = VELMO_CONTEXT_SEND_TO_FPGA;
inline constexpr std::int32_t kContextLoadFromEeprom = VELMO_CONTEXT_LOAD_FROM_EEPROM;
inline constexpr std::int32_t kContextSendToEeprom = VELMO_CONTEXT_SEND_TO_EEPROM;
inline constexpr std::int32_t kContextReadFile = VELMO_CONTEXT_READ_FILE;
inline constexpr std::int32_t kContextWriteFile = VELMO_CONTEXT_WRITE_FILE;
inline constexpr std::int32_t kContextEraseEeprom = VELMO_CONTEXT_ERASE_EEPROM;
inline constexpr std::int32_t kContextModeOrModel = VELMO_CONTEXT_MODE_OR_MODEL;
inline constexpr std::int32_t kContextLogicVersion = VELMO_CONTEXT_LOGIC_VERSION;
inline constexpr std::int32_t kContextLoadDefault = VELMO_CONTEXT_LOAD_DEFAULT;

// Inner loops report success as this value or more.
inline constexpr std::int32_t kInnerSuccess = 10000;

// The parts of a code, with division truncating toward zero.
constexpr std::int32_t BaseOf(std::int32_t code) { return VELMO_STATUS_BASE(code); }
constexpr std::int32_t ItemOf(std::int32_t code) { return VELMO_STATUS_ITEM(code); }
constexpr std::int32_t ContextOf(std::int32_t code) { return VELMO_STATUS_CONTEXT(code); }

// 100 x item + base, as the loops that fill the item return it.
constexpr std::int32_t WithItem(std::int32_t item, std::int32_t base) { return VELMO_STATUS(0, item, base); }

// What a bulk operation returns from its inner loop's result: the context
// added to a failure below 10000, success (1) for 10000 or more.
constexpr std::int32_t WithContext(std::int32_t context, std::int32_t inner) {
  return inner >= kInnerSuccess ? kSuccess : VELMO_STATUS(context, 0, inner);
}

}  // namespace velmo::status
