// One serial exchange with the drive: the priority boost around it, the
// request sent only into an empty output queue, and the wait for a reply byte.
#pragma once

#include <cstdint>

#include "platform/priority.h"
#include "platform/serial.h"

namespace velmo::comm {

// Raises the priority for the lifetime of the object and sets it back to
// normal when it ends, whatever the exchange's outcome.
class BoostedExchange {
 public:
  BoostedExchange() { platform::BoostPriority(); }
  ~BoostedExchange() { platform::UnboostPriority(); }
  BoostedExchange(const BoostedExchange&) = delete;
  BoostedExchange& operator=(const BoostedExchange&) = delete;
};

// Clears the port's error state and writes the request in one write call,
// but only when nothing is left in the output queue. False when no port is
// given, the queue is not empty or the write fails.
bool SendRequest(platform::SerialPort* port, const uint8_t* data, uint32_t size);

// Reads and throws away whatever input is waiting on the port.
void DiscardPendingInput(platform::SerialPort* port);

// Waits up to deadlineMs for one reply byte. For the first 10 ms attempts
// follow each other at once so that a prompt reply is taken without delay;
// after that the reply sleep separates them. Each attempt is bounded by the
// port's read timeouts. False when no byte came in time or no port is given.
bool AwaitReply(platform::SerialPort* port, uint32_t deadlineMs, uint32_t replySleepMs,
                uint8_t* byte);

}  // namespace velmo::comm
