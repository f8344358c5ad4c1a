// Window messages to the calling application.
//
// On Windows a window handle is an HWND, messages are posted with
// PostMessageA, and PumpOneMessage peeks, translates and dispatches one
// message of the calling thread's queue.
//
// On POSIX there are no windows. An application registers a receiver and
// gets a handle for it; the thread that registers it owns it. A message
// posted to the handle, from any thread, waits in the owner's queue and is
// delivered to the receiver when the owner calls PumpOneMessage, one message
// per call in posting order. Handles are never reused; unregistering drops
// the messages still waiting for the window.
//
// RegisterWindow works on Windows too (a message-only window whose window
// procedure calls the receiver for messages from WM_USER up), so code and
// tests can use it on both.
#pragma once

#include <cstdint>
#include <functional>

namespace velmo::platform {

using WindowHandle = uintptr_t;

// Posts a message to a window. False when the handle names no window (0 never does).
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Takes one pending message of the calling thread, translates and dispatches
// it. False when none was pending.
bool PumpOneMessage();

// Registers a receiver owned by the calling thread and returns its handle.
// The receiver runs on the owning thread, inside PumpOneMessage.
using MessageReceiver = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
WindowHandle RegisterWindow(MessageReceiver receiver);
// Ends a registered window; unknown handles are ignored.
void UnregisterWindow(WindowHandle window);

}  // namespace velmo::platform
