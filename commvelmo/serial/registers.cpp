// Register access and the programming-byte channel, over the serial port or
// the fieldbus adaptor depending on the link type.
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/serial/exchange.h"
#include "commvelmo/serial/serial_link.h"
#include "commvelmo/state.h"
#include "commvelmo/trace.h"

namespace velmo::comm {

namespace {

constexpr int32_t kMaxRegister = 127;
constexpr int32_t kMaxByte = 255;
constexpr uint8_t kReadFiller = 0x55;

bool OnFieldbus() { return Comm().linkType == kLinkFieldbus; }

uint32_t ReplySleep() {
  const int32_t ms = Comm().replySleepMs;
  return ms > 0 ? static_cast<uint32_t>(ms) : 1;
}

// Request byte 0: the address shifted left by one, modulo 256. Only the low
// seven address bits reach the drive.
uint8_t RequestAddress(int32_t address, bool write) {
  const uint32_t shifted = static_cast<uint32_t>(address) << 1;
  return static_cast<uint8_t>(shifted | (write ? 1u : 0u));
}

// One request with its one-byte answer. Returns 1, 3 (not sent) or 0 (no answer).
int32_t SerialExchange(const uint8_t (&request)[2], uint8_t* reply) {
  CommState& state = Comm();
  bool sent = false;
  bool answered = false;
  {
    BoostedExchange boost;
    if (state.staleInputPossible) DiscardPendingInput(state.port.get());
    sent = SendRequest(state.port.get(), request, 2);
    if (sent) answered = AwaitReply(state.port.get(), kRegisterReplyDeadlineMs, ReplySleep(), reply);
  }
  state.staleInputPossible = !answered;
  if (!sent) return VELMO_OUTPUT_ERROR;
  if (!answered) return VELMO_NO_RESPONSE;
  return VELMO_SUCCESS;
}

// One register read or write over the link in use.
int32_t ReadRegisterByte(int32_t address, uint8_t* byte) {
  if (OnFieldbus()) {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor == nullptr) return VELMO_NO_FIELDBUS_ADAPTOR;
    try {
      if (!adaptor->ReadRegister(address, byte)) return VELMO_FIELDBUS_READ_FAILED;
    } catch (...) {
      // A fault inside the motion library: nothing was read.
      return VELMO_FIELDBUS_READ_FAILED;
    }
  } else {
    const uint8_t request[2] = {RequestAddress(address, false), kReadFiller};
    return SerialExchange(request, byte);
  }
  return VELMO_SUCCESS;
}

int32_t WriteRegisterByte(int32_t address, int32_t value) {
  if (OnFieldbus()) {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor == nullptr) return VELMO_NO_FIELDBUS_ADAPTOR;
    try {
      if (!adaptor->WriteRegister(address, static_cast<uint8_t>(value))) return VELMO_FIELDBUS_WRITE_FAILED;
    } catch (...) {
      return VELMO_FIELDBUS_WRITE_FAILED;
    }
    return VELMO_SUCCESS;
  }
  const uint8_t request[2] = {RequestAddress(address, true), static_cast<uint8_t>(value)};
  uint8_t acknowledge = 0;  // awaited, not examined
  return SerialExchange(request, &acknowledge);
}

}  // namespace

// Each exchange that goes to the drive is told to the exchange observer
// (commvelmo/trace.h).
int32_t ReadRegister(int32_t address, int32_t* value, int32_t* second) {
  uint8_t byte = 0;
  const int32_t status = ReadRegisterByte(address, &byte);
  ReportExchange({false, address, byte, status});
  if (status != VELMO_SUCCESS) return status;
  if (value != nullptr) *value = byte;
  if (second != nullptr) *second = 0;
  return VELMO_SUCCESS;
}

int32_t WriteRegister(int32_t address, int32_t value) {
  if (address < 0 || address > kMaxRegister) return VELMO_WRONG_ADDRESS;
  if (value < 0 || value > kMaxByte) return VELMO_WRONG_DATA_TO_FPGA;
  const int32_t status = WriteRegisterByte(address, value);
  ReportExchange({true, address, static_cast<uint8_t>(value), status});
  return status;
}

int32_t SendISPByte(int32_t value, int32_t enable) {
  if (enable == 0) return VELMO_WRONG_DATA_TO_FPGA;
  const uint8_t byte = static_cast<uint8_t>(value);
  if (OnFieldbus()) {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor == nullptr) return VELMO_NO_FIELDBUS_ADAPTOR;
    try {
      if (!adaptor->SendISPByte(byte)) return VELMO_FIELDBUS_WRITE_FAILED;
    } catch (...) {
      return VELMO_FIELDBUS_WRITE_FAILED;
    }
    return VELMO_SUCCESS;
  }
  bool sent = false;
  CommState& state = Comm();
  {
    BoostedExchange boost;
    sent = SendRequest(state.port.get(), &byte, 1);
  }
  // The engine may answer bytes after the host stopped reading its answers
  // (an end byte after a refused answer): the next register exchange starts
  // with whatever waits in the input discarded.
  state.staleInputPossible = true;
  return sent ? VELMO_SUCCESS : VELMO_OUTPUT_ERROR;
}

int32_t GetISPStatus(int32_t* status, int32_t timeoutMs) {
  uint8_t byte = 0;
  if (OnFieldbus()) {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor == nullptr) return VELMO_NO_FIELDBUS_ADAPTOR;
    try {
      if (!adaptor->ReadISPStatus(&byte)) return VELMO_FIELDBUS_READ_FAILED;
    } catch (...) {
      return VELMO_FIELDBUS_READ_FAILED;
    }
  } else {
    CommState& state = Comm();
    bool answered = false;
    {
      BoostedExchange boost;
      const uint32_t deadline = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
      answered = AwaitReply(state.port.get(), deadline, ReplySleep(), &byte);
    }
    if (!answered) return VELMO_NO_RESPONSE;
  }
  if (status != nullptr) *status = byte;
  return VELMO_SUCCESS;
}

}  // namespace velmo::comm
