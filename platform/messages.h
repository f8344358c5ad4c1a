// Window messages to the calling application.
//
// On Windows a window handle is an HWND. On POSIX there are no windows: an
// application registers a receiver and gets a handle for it; messages posted
// to the handle are queued and delivered to the receiver when the thread that
// registered it pumps its messages.
#pragma once

#include <cstdint>
#include <functional>

namespace velmo::platform {

using WindowHandle = uintptr_t;

// Posts a message to a window. False when the handle names no window.
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Takes one pending message of the calling thread, translates and dispatches
// it. False when none was pending.
bool PumpOneMessage();

// POSIX only: registers a receiver and returns its handle; Unregister ends it.
using MessageReceiver = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
WindowHandle RegisterWindow(MessageReceiver receiver);
void UnregisterWindow(WindowHandle window);

}  // namespace velmo::platform
