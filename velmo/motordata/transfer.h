// Motor data sequences: the block and the calibration parameters moved
// between the caller, the drive's motor memory and the feedback device's
// EEPROM or serial flash.
#pragma once

#include <cstdint>
#include <string_view>

#include "velmo/motordata/motor_data.h"

namespace velmo::motordata {

// The four outputs of the verifying sequences: retries made, the failing
// index, the value last read back and the value expected (0 and 99999 at the
// start).
struct VerifyOutputs {
  int32_t* retries;
  int32_t* index;
  int32_t* readBack;
  int32_t* expected;
};

// Code of a word write that failed twice: (code x 1000 + low byte) x 1000 +
// word. A code of 0 (no reply) is carried as 100, whose base is still 0, so
// that the result never reads as success or as a plain code.
int32_t WordWriteFailure(int32_t code, int32_t lowByte, int32_t word);

int32_t ReadBlock(Block* block);
int32_t CheckBlock(const int32_t* block, const VerifyOutputs& out);
int32_t WriteBlock(const int32_t* block);
int32_t WriteVerifyBlock(const int32_t* block, const VerifyOutputs& out);
int32_t WriteVerifyBlockByGeneration(const int32_t* block, int32_t calibByte, int32_t offset);

int32_t ReadCalib(std::string_view name, double* value);
int32_t WriteCalib(std::string_view name, double value);

int32_t ReadFirmwareBytes(int32_t* bytes3);
// Generation 1 (EEPROM only), 2 (serial flash) or 255; the link-speed code
// (115 or 19) and whether the drive supports writing this device.
int32_t CheckGeneration(int32_t* generation, int32_t* baudCode, int32_t* supported);

int32_t ReadFlashImage(int32_t* image17152);
int32_t WriteVerifyFlash(const int32_t* block, int32_t calibByte, int32_t offsetByte);
int32_t CorrectFlashChecksum();

}  // namespace velmo::motordata
