// The process-wide state of the platform layer, in one place. Internal to
// platform/: each library file that links the layer has its own copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/messages.h"
#include "platform/serial.h"

namespace velmo::platform {

struct PostedMessage {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

struct RegisteredWindow {
  std::shared_ptr<MessageReceiver> receiver;
  std::thread::id owner;  // the thread whose pump delivers its messages
};

struct PlatformState {
  std::mutex mutex;  // guards every member below

  SerialOpener serialOpener;  // empty: the system ports

  std::map<WindowHandle, RegisteredWindow> windows;
  // POSIX: messages waiting per thread, in posting order.
  std::map<std::thread::id, std::deque<PostedMessage>> queues;
  WindowHandle nextWindow = 1;  // POSIX handles are never reused

  // Windows: the multimedia timer's last reading and the time of its wraps.
  uint32_t clockLast = 0;
  uint64_t clockWrapped = 0;

  // Divides the device pauses of clock.h (tests only; 1 otherwise).
  std::atomic<uint32_t> pauseDivisor{1};
  std::atomic<uint64_t> pausedMs{0};  // device pauses asked for, before the divisor
};

PlatformState& Platform();

// The system's own port, used when no opener is set (one per backend); *why,
// when given, tells the cause of a failure.
std::unique_ptr<SerialPort> OpenSystemSerialPort(int32_t portNumber,
                                                 SerialOpenFailure* why = nullptr);

}  // namespace velmo::platform
