// Tool seam (tools/velmo may include this header): why the serial port could
// not be opened, which the link's status (2, no such port) does not tell.
#pragma once

#include <cstdint>

namespace velmo::comm {

enum class PortOpenFailure : int32_t {
  kNone = 0,     // the last open succeeded, or none was tried
  kNoDevice,     // no device of that name, or not a port number
  kInUse,        // another program holds the port
  kNoAccess,     // the user may not open the device
  kNotSerial,    // the device is not a serial port, or refused the line settings
};

// The cause of the last failed InitComPort; kNone after one that opened a
// port or closed the link.
PortOpenFailure LastPortOpenFailure();

}  // namespace velmo::comm
