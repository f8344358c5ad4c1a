// Tool seam: tools/velmo catches Ctrl-C during the bus commands, and velmo
// serve runs until the termination signal, with it.
// Pseudo-terminal for the virtual drive, and waiting for a termination signal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmo::platform {

class PseudoTerminal {
 public:
  virtual ~PseudoTerminal() = default;
  // Path a client opens as its serial device.
  virtual std::string SlavePath() const = 0;
  // Reads up to size bytes from the client, waiting at most waitMs for the
  // first. Returns the count (0 on timeout), -1 on an error.
  virtual int Read(uint8_t* data, uint32_t size, uint32_t waitMs) = 0;
  // Writes all bytes to the client. False on an error.
  virtual bool Write(const uint8_t* data, uint32_t size) = 0;
  // Baud rate the client set on its end (0 when it cannot be told).
  virtual uint32_t ClientBaud() = 0;
  // Drops bytes not yet read from the client.
  virtual void DiscardInput() = 0;
};

// Opens a new pseudo-terminal in raw mode. The server side keeps the client
// end open too, so the device stays usable while a client closes and reopens
// it. Null on failure.
std::unique_ptr<PseudoTerminal> OpenPseudoTerminal();

// Makes SIGTERM and SIGINT (console close and Ctrl+C on Windows) request
// termination instead of ending the process. Call once, early.
void CatchTerminationSignals();
// True once a termination signal arrived.
bool TerminationRequested();
// Waits until a termination signal arrives.
void WaitForTerminationSignal();

}  // namespace velmo::platform
