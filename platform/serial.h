// Serial port of the drive link.
//
// A port is named by its number n (1 to 32). On Windows it is the device
// "\\.\COMn". On POSIX the device path comes from the environment variable
// VELMO_COMn when it is set and not empty (for a USB adaptor or the virtual
// drive's pseudo-terminal, e.g. VELMO_COM3=/dev/pts/7), else /dev/ttyS<n-1>.
//
// A port is opened exclusively: a second open of the same device fails until
// the first SerialPort is destroyed, which closes it, or its process ends. On
// POSIX that is an advisory lock on the device, and on a real port also the
// terminal's exclusive flag; the device is opened without becoming the
// controlling terminal, and waits use poll(), so a blocked read costs no
// processor time.
//
// Line settings applied by Apply: 8 data bits, odd parity, 1 stop bit, raw
// bytes (no character translation, no end-of-file handling), parity checking
// on, no flow control of any kind, DTR and RTS held off. A pseudo-terminal
// cannot do parity; Apply counts it as set when it holds every other setting,
// so the virtual drive's pseudo-terminal behaves like a real port.
//
// Tests and the virtual drive can replace the system ports with their own
// SerialPort objects through SetSerialOpener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmo::platform {

// Line settings. The XON/XOFF limits and characters are carried to the
// device on Windows; flow control stays off, so they have no effect.
struct SerialSettings {
  uint32_t baud = 19200;  // any standard rate of the device; others fail Apply
  uint16_t xonLimit = 0;
  uint16_t xoffLimit = 0;
  uint8_t xonChar = 0;
  uint8_t xoffChar = 0;
};

// Timeouts in the Windows sense. One read of n bytes waits at most
// readTotalMultiplierMs * n + readTotalConstantMs; one write of n bytes at most
// writeTotalMultiplierMs * n + writeTotalConstantMs. A total of 0 (multiplier
// and constant both 0) waits without limit, except that readIntervalMs =
// kSerialNoWait with a zero read total returns at once with what is there.
struct SerialTimeouts {
  uint32_t readIntervalMs = 0;
  uint32_t readTotalMultiplierMs = 1;
  uint32_t readTotalConstantMs = 100;
  uint32_t writeTotalMultiplierMs = 10;
  uint32_t writeTotalConstantMs = 5000;
};
inline constexpr uint32_t kSerialNoWait = 0xFFFFFFFFu;

// Line error bits of SerialStatus::errors (the values Windows uses).
inline constexpr uint32_t kSerialErrorRxOver = 0x0001;   // input buffer overflow
inline constexpr uint32_t kSerialErrorOverrun = 0x0002;  // character lost by the device
inline constexpr uint32_t kSerialErrorParity = 0x0004;
inline constexpr uint32_t kSerialErrorFrame = 0x0008;
inline constexpr uint32_t kSerialErrorBreak = 0x0010;

// Error state and queue counters, as read by ClearError.
struct SerialStatus {
  uint32_t errors = 0;    // line error bits seen since the last call, where the device counts them
  uint32_t inQueue = 0;   // bytes received and not yet read
  uint32_t outQueue = 0;  // bytes written and not yet sent
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Applies the line settings at once. False when the device refuses them or
  // the baud rate is not one the device supports.
  virtual bool Apply(const SerialSettings& settings) = 0;
  // Sets the timeouts of ReadByte and Write (defaults: SerialTimeouts{}).
  virtual bool SetTimeouts(const SerialTimeouts& timeouts) = 0;
  // Reads and clears the error state, fills the queue counters. False on a
  // device error.
  virtual bool ClearError(SerialStatus* status) = 0;
  // The same before a request is sent, where only the error state and the
  // output queue count: a port may set inQueue to 0 instead of counting it,
  // to save a system call.
  virtual bool ClearErrorBeforeSend(SerialStatus* status) { return ClearError(status); }
  // Writes all bytes in one call, within the write timeouts. False, writing
  // nothing, while the output queue is not empty; false when not all bytes
  // could be written.
  virtual bool Write(const uint8_t* data, uint32_t size) = 0;
  // One read attempt of one byte, bounded by the read timeouts (about 101 ms
  // with the drive link's timeouts). Returns 1 with *byte set, 0 when nothing
  // came in time, -1 on a device error (the device is gone or hung up).
  virtual int ReadByte(uint8_t* byte) = 0;
  // Reads up to size bytes, returning when size bytes have come or waitMs has
  // passed. *got receives the count read. False on a device error.
  virtual bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) = 0;
  // Waits until everything written has been sent.
  virtual bool FlushOutput() = 0;
};

// Why a port could not be opened.
enum class SerialOpenFailure : int32_t {
  kNone = 0,
  kNoDevice,   // no device of that name
  kInUse,      // another program (or another open in this one) holds it
  kNoAccess,   // the user may not open the device
  kNotSerial,  // the device is not a terminal
};

// Opens port number n exclusively, not yet configured (call Apply and
// SetTimeouts). Null when it cannot be opened, with *why (when given) telling
// the cause. A port replaced by SetSerialOpener that gives none counts as no
// device.
std::unique_ptr<SerialPort> OpenSerialPort(int32_t portNumber, SerialOpenFailure* why = nullptr);

// The device path or name port number n maps to on this platform; empty for
// a number below 1.
std::string SerialDeviceName(int32_t portNumber);

using SerialOpener = std::function<std::unique_ptr<SerialPort>(int32_t portNumber)>;
// Replaces how OpenSerialPort finds ports; an empty opener restores the system ports.
void SetSerialOpener(SerialOpener opener);

}  // namespace velmo::platform
