// EEPROM cells, erase and the completion poll, driven through the command
// registers of the drive: 17 data, 18 tag, 19 argument, 20 operation code,
// 26/27 read result, 58 status (bit 2: write or erase completed).
#include <cstddef>

#include "commvelmo/serial/serial_link.h"
#include "platform/clock.h"

namespace velmo::comm {

namespace {

constexpr int32_t kRegWriteData = 17;
constexpr int32_t kRegWriteTag = 18;
constexpr int32_t kRegArgument = 19;
constexpr int32_t kRegOperation = 20;
constexpr int32_t kRegReadData = 26;
constexpr int32_t kRegReadTag = 27;
constexpr int32_t kRegStatus = 58;
constexpr int32_t kCompletedBit = 0x04;

constexpr int32_t kOpSpecial = 0;
constexpr int32_t kOpWrite = 1;
constexpr int32_t kOpRead = 2;
constexpr int32_t kOpErase = 3;
// With kOpSpecial the argument register selects an action instead of a cell, so 128 here does not
// mean cell 128.
constexpr int32_t kArgEraseAll = 128;
constexpr int32_t kArgWriteEnable = 192;

constexpr int32_t kMaxCell = 255;
constexpr int32_t kMaxTag = 127;
constexpr int32_t kMaxByte = 255;

bool ValidCell(int32_t cell) { return cell >= 0 && cell <= kMaxCell; }

// Register writes in order, stopping at the first failure.
struct RegWrite {
  int32_t reg;
  int32_t value;
};

template <std::size_t N>
int32_t WriteSequence(const RegWrite (&writes)[N]) {
  for (const RegWrite& w : writes) {
    const int32_t status = WriteRegister(w.reg, w.value);
    if (status != VELMO_SUCCESS) return status;
  }
  return VELMO_SUCCESS;
}

// Polls the status register until the drive reports completion, for at
// least 128 ms, then looks once more.
int32_t AwaitCompletion() {
  const uint64_t start = platform::MilliClock();
  int32_t status = 0;
  while (platform::MilliClock() - start < kCompletionPollMs) {
    const int32_t rc = ReadRegister(kRegStatus, &status, nullptr);
    if (rc != VELMO_SUCCESS) return rc;
    if ((status & kCompletedBit) != 0) return VELMO_SUCCESS;
  }
  const int32_t rc = ReadRegister(kRegStatus, &status, nullptr);
  if (rc != VELMO_SUCCESS) return rc;
  return (status & kCompletedBit) != 0 ? VELMO_SUCCESS : VELMO_FPGA_ERROR;
}

}  // namespace

int32_t ReadEepromCell(int32_t cell, int32_t* tag, int32_t* data) {
  if (!ValidCell(cell)) return VELMO_WRONG_ADDRESS;
  const RegWrite start[] = {{kRegArgument, cell}, {kRegOperation, kOpRead}};
  int32_t rc = WriteSequence(start);
  if (rc != VELMO_SUCCESS) return rc;
  platform::BusyWaitMs(kEepromReadWaitMs);
  int32_t value = 0;
  rc = ReadRegister(kRegReadData, &value, nullptr);
  if (rc != VELMO_SUCCESS) return rc;
  if (data != nullptr) *data = value;
  int32_t tagged = 0;
  rc = ReadRegister(kRegReadTag, &tagged, nullptr);
  if (rc != VELMO_SUCCESS) return rc;
  if (tag != nullptr) *tag = tagged >> 1;
  return VELMO_SUCCESS;
}

int32_t WriteEepromCell(int32_t cell, int32_t tag, int32_t data) {
  if (!ValidCell(cell) || tag < 0 || tag > kMaxTag) return VELMO_WRONG_ADDRESS;
  if (data < 0 || data > kMaxByte) return VELMO_WRONG_DATA_TO_FPGA;
  const RegWrite writes[] = {
      {kRegArgument, kArgWriteEnable}, {kRegOperation, kOpSpecial},
      {kRegWriteData, data},           {kRegWriteTag, tag * 2 + 1},
      {kRegArgument, cell},            {kRegOperation, kOpWrite},
  };
  const int32_t rc = WriteSequence(writes);
  if (rc != VELMO_SUCCESS) return rc;
  return AwaitCompletion();
}

int32_t EraseEeprom() {
  const RegWrite writes[] = {{kRegArgument, kArgEraseAll}, {kRegOperation, kOpSpecial}};
  const int32_t rc = WriteSequence(writes);
  if (rc != VELMO_SUCCESS) return rc;
  return AwaitCompletion();
}

int32_t EraseEepromCell(int32_t cell) {
  if (!ValidCell(cell)) return VELMO_WRONG_ADDRESS;
  const RegWrite writes[] = {{kRegArgument, cell}, {kRegOperation, kOpErase}};
  const int32_t rc = WriteSequence(writes);
  if (rc != VELMO_SUCCESS) return rc;
  return AwaitCompletion();
}

}  // namespace velmo::comm
