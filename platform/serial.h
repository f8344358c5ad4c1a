// Serial port of the drive link.
//
// A port is named by its number n (1 to 32). On Windows it is the device
// "\\.\COMn". On POSIX the device path comes from the environment variable
// VELMO_COMn when it is set (for a USB adaptor or the virtual drive's
// pseudo-terminal), else /dev/ttyS<n-1>.
//
// Tests and the virtual drive can replace the system ports with their own
// SerialPort objects through SetSerialOpener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmo::platform {

// Line settings: always 8 data bits, odd parity, 1 stop bit, raw bytes,
// parity checking on, no flow control, DTR and RTS not driven. The XON/XOFF
// limits and characters are carried for completeness; flow control stays off.
struct SerialSettings {
  uint32_t baud = 19200;
  uint16_t xonLimit = 0;
  uint16_t xoffLimit = 0;
  uint8_t xonChar = 0;
  uint8_t xoffChar = 0;
};

// Timeouts in the Windows sense: one read attempt of n bytes waits at most
// readTotalMultiplierMs * n + readTotalConstantMs.
struct SerialTimeouts {
  uint32_t readIntervalMs = 0;
  uint32_t readTotalMultiplierMs = 1;
  uint32_t readTotalConstantMs = 100;
  uint32_t writeTotalMultiplierMs = 10;
  uint32_t writeTotalConstantMs = 5000;
};

// Error state and queue counters, as read by ClearError.
struct SerialStatus {
  uint32_t errors = 0;    // line error bits seen since the last call (parity, framing, overrun)
  uint32_t inQueue = 0;   // bytes received and not yet read
  uint32_t outQueue = 0;  // bytes written and not yet sent
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Applies the line settings. False when the device refuses them or the baud
  // rate is not one the device supports.
  virtual bool Apply(const SerialSettings& settings) = 0;
  virtual bool SetTimeouts(const SerialTimeouts& timeouts) = 0;
  // Reads and clears the error state, fills the queue counters.
  virtual bool ClearError(SerialStatus* status) = 0;
  // Writes all bytes in one call. False when not all could be written.
  virtual bool Write(const uint8_t* data, uint32_t size) = 0;
  // One read attempt of one byte, bounded by the read timeouts (about 101 ms
  // with the drive link's timeouts). Returns 1 with *byte set, 0 when nothing
  // came in time, -1 on a device error.
  virtual int ReadByte(uint8_t* byte) = 0;
  // Reads up to size bytes, waiting at most waitMs for them. *got receives
  // the count read. False on a device error.
  virtual bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) = 0;
  // Waits until everything written has been sent.
  virtual bool FlushOutput() = 0;
};

// Opens port number n exclusively, not yet configured. Null when it cannot be opened.
std::unique_ptr<SerialPort> OpenSerialPort(int32_t portNumber);

// The device path or name port number n maps to on this platform.
std::string SerialDeviceName(int32_t portNumber);

using SerialOpener = std::function<std::unique_ptr<SerialPort>(int32_t portNumber)>;
// Replaces how OpenSerialPort finds ports; an empty opener restores the system ports.
void SetSerialOpener(SerialOpener opener);

}  // namespace velmo::platform
