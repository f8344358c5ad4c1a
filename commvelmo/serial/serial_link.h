// The drive link's register, EEPROM, erase and programming-byte primitives.
//
// Each function is the body of the export of the same name: it works on the
// process-wide link state (Comm()) and returns the drive link's status code.
// On the serial link a register read is the request [address * 2, 0x55]
// answered by one byte; a register write is [address * 2 + 1, data]
// acknowledged by one byte. On the fieldbus link the same operations go to
// the fieldbus adaptor.
#pragma once

#include <cstdint>

#include "velmo_status.h"

namespace velmo::comm {

// The drive link answers with the status codes of velmo_status.h.
inline constexpr int32_t kLinkSerial = 1;
inline constexpr int32_t kLinkFieldbus = 2;

// Deadlines and waits, in milliseconds.
inline constexpr uint32_t kRegisterReplyDeadlineMs = 300;
inline constexpr uint32_t kNoSleepWindowMs = 10;
inline constexpr uint32_t kEepromReadWaitMs = 6;
inline constexpr uint32_t kCompletionPollMs = 128;

// Port management.

// For the shared library: when it is detached from the process (unloaded or
// at exit), wait 100 ms for a last exchange, then InitComPort(0, 19200). Call
// at load. The close is armed by the first InitComPort, so that it runs while
// the link state still exists (it is released after it).
void CloseLinkOnDetach();

int32_t InitComPort(int32_t port, int32_t baud);
int32_t ChangeBaudRate(int32_t baud);
int32_t ChangeGetSleepTime(int32_t ms);
int32_t FlushPort();
int32_t GetComport();
int32_t GetCommType();

// Registers. Out pointers that are null are not written.
int32_t ReadRegister(int32_t address, int32_t* value, int32_t* second);
int32_t WriteRegister(int32_t address, int32_t value);

// EEPROM cells and erase, built on the register operations.
int32_t ReadEepromCell(int32_t cell, int32_t* tag, int32_t* data);
int32_t WriteEepromCell(int32_t cell, int32_t tag, int32_t data);
int32_t EraseEeprom();
int32_t EraseEepromCell(int32_t cell);

// The in-system programming byte channel.
int32_t SendISPByte(int32_t value, int32_t enable);
int32_t GetISPStatus(int32_t* status, int32_t timeoutMs);

}  // namespace velmo::comm
