#include "commvelmo/serial/exchange.h"

#include "commvelmo/serial/serial_link.h"
#include "platform/clock.h"

namespace velmo::comm {

bool SendRequest(platform::SerialPort* port, const uint8_t* data, uint32_t size) {
  if (port == nullptr) return false;
  platform::SerialStatus status;
  if (!port->ClearError(&status)) return false;
  if (status.outQueue != 0) return false;
  return port->Write(data, size);
}

bool AwaitReply(platform::SerialPort* port, uint32_t deadlineMs, uint32_t replySleepMs,
                uint8_t* byte) {
  if (port == nullptr) return false;
  const uint64_t start = platform::MilliClock();
  uint64_t elapsed = 0;
  while (elapsed < deadlineMs) {
    const int got = port->ReadByte(byte);
    if (got == 1) return true;
    // A device error returns at once: always pause after it so a failing
    // port cannot keep the processor busy until the deadline.
    if (elapsed >= kNoSleepWindowMs || got < 0) platform::SleepMs(replySleepMs);
    elapsed = platform::MilliClock() - start;
  }
  return false;
}

}  // namespace velmo::comm
