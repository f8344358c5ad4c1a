#include "commvelmo/serial/exchange.h"

#include "commvelmo/serial/serial_link.h"
#include "platform/clock.h"

namespace velmo::comm {

bool SendRequest(platform::SerialPort* port, const uint8_t* data, uint32_t size) {
  if (port == nullptr) return false;
  platform::SerialStatus status;
  if (!port->ClearErrorBeforeSend(&status)) return false;
  if (status.outQueue != 0) return false;
  return port->Write(data, size);
}

void DiscardPendingInput(platform::SerialPort* port) {
  if (port == nullptr) return;
  platform::SerialStatus status;
  uint8_t scrap[64];
  while (port->ClearError(&status) && status.inQueue > 0) {
    uint32_t got = 0;
    const uint32_t size = status.inQueue < sizeof scrap ? status.inQueue : sizeof scrap;
    if (!port->Read(scrap, size, &got, 0) || got == 0) return;
  }
}

bool AwaitReply(platform::SerialPort* port, uint32_t deadlineMs, uint32_t replySleepMs,
                uint8_t* byte) {
  if (port == nullptr) return false;
  const uint64_t start = platform::MilliClock();
  uint64_t elapsed = 0;
  while (elapsed < deadlineMs) {
    if (port->ReadByte(byte) == 1) return true;
    // A failed attempt (nothing in time, or a device error) is followed by
    // the reply sleep only once the first 10 ms are over.
    if (elapsed >= kNoSleepWindowMs) platform::SleepMs(replySleepMs);
    elapsed = platform::MilliClock() - start;
  }
  return false;
}

}  // namespace velmo::comm
