// Opening, configuring, flushing and closing the serial port of the link.
#include <cstdlib>
#include <vector>

#include "commvelmo/serial/serial_link.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace velmo::comm {

namespace {

constexpr int32_t kMaxPortNumber = 32;
constexpr uint32_t kFlushReadWaitMs = 10000;

bool SupportedOpenBaud(int32_t baud) { return baud == 19200 || baud == 115200; }

// Line settings as InitComPort sets them: the XON/XOFF fields are zero.
platform::SerialSettings OpenSettings(int32_t baud) {
  platform::SerialSettings settings;
  settings.baud = static_cast<uint32_t>(baud);
  settings.xonLimit = 0;
  settings.xoffLimit = 0;
  settings.xonChar = 0;
  settings.xoffChar = 0;
  return settings;
}

// Line settings as ChangeBaudRate sets them: XON/XOFF limits and characters
// filled in, although flow control stays off.
platform::SerialSettings ChangedSettings(int32_t baud) {
  platform::SerialSettings settings;
  settings.baud = static_cast<uint32_t>(baud);
  settings.xonLimit = 10;
  settings.xoffLimit = 10;
  settings.xonChar = 0x11;
  settings.xoffChar = 0x13;
  return settings;
}

// Set at load of the shared library, before the link state exists, so these
// two cannot live in it.
constinit bool g_closeOnDetach = false;
constinit bool g_detachArmed = false;

constexpr uint32_t kDetachWaitMs = 100;

void DetachLink() {
  platform::SleepMs(kDetachWaitMs);
  try {
    InitComPort(0, 19200);
  } catch (...) {
  }
}

// Handlers registered later run earlier: registered after the link state was
// built, the close runs before the state is released.
void ArmDetach() {
  if (!g_closeOnDetach || g_detachArmed) return;
  g_detachArmed = true;
  std::atexit(DetachLink);
}

platform::SerialTimeouts LinkTimeouts() {
  platform::SerialTimeouts timeouts;
  timeouts.readIntervalMs = 0;
  timeouts.readTotalMultiplierMs = 1;
  timeouts.readTotalConstantMs = 100;
  timeouts.writeTotalMultiplierMs = 10;
  timeouts.writeTotalConstantMs = 5000;
  return timeouts;
}

}  // namespace

void CloseLinkOnDetach() { g_closeOnDetach = true; }

int32_t InitComPort(int32_t port, int32_t baud) {
  ArmDetach();
  CommState& state = Comm();
  state.linkType = kLinkSerial;
  if (!SupportedOpenBaud(baud)) port = 0;
  state.portNumber = port;
  state.port.reset();
  if (port == 0) return VELMO_SUCCESS;
  if (port < 1 || port > kMaxPortNumber) {
    state.portNumber = 0;
    return VELMO_NO_SUCH_PORT;
  }
  std::unique_ptr<platform::SerialPort> opened = platform::OpenSerialPort(port);
  if (!opened) return VELMO_NO_SUCH_PORT;
  if (!opened->Apply(OpenSettings(baud))) return VELMO_NO_SUCH_PORT;  // closed as it goes
  (void)opened->SetTimeouts(LinkTimeouts());
  state.port = std::move(opened);
  state.staleInputPossible = true;
  return VELMO_SUCCESS;
}

int32_t ChangeBaudRate(int32_t baud) {
  CommState& state = Comm();
  if (!state.port) return VELMO_NO_SUCH_PORT;
  if (baud <= 0 || !state.port->Apply(ChangedSettings(baud))) {
    state.port.reset();
    return VELMO_NO_SUCH_PORT;
  }
  return VELMO_SUCCESS;
}

int32_t ChangeGetSleepTime(int32_t ms) {
  Comm().replySleepMs = ms > 0 ? ms : 1;
  return ms;
}

int32_t FlushPort() {
  CommState& state = Comm();
  if (!state.port) return VELMO_FLUSH_NO_PORT;
  if (!state.port->FlushOutput()) return VELMO_FLUSH_FAILED;
  platform::SerialStatus status;
  if (!state.port->ClearError(&status) || status.inQueue == 0) return VELMO_FLUSH_NOTHING_RECEIVED;
  std::vector<uint8_t> stale(status.inQueue);
  uint32_t got = 0;
  (void)state.port->Read(stale.data(), static_cast<uint32_t>(stale.size()), &got,
                         kFlushReadWaitMs);
  return VELMO_SUCCESS;
}

int32_t GetComport() { return Comm().portNumber; }

int32_t GetCommType() {
  const int32_t type = Comm().linkType;
  return type == kLinkSerial || type == kLinkFieldbus ? type : VELMO_BAD_LINK_TYPE;
}

}  // namespace velmo::comm
