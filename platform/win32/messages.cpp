// Window messages on Windows. RegisterWindow makes a message-only window
// whose window procedure hands messages from WM_USER up to the receiver.

#include <windows.h>

#include "platform/messages.h"
#include "platform/platform_state.h"

namespace velmo::platform {

namespace {

constexpr char kWindowClass[] = "VelmoMessageReceiver";

HINSTANCE OwnModule() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnModule), &self);
  return self;
}

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < WM_USER) return DefWindowProcA(hwnd, message, wParam, lParam);
  std::shared_ptr<MessageReceiver> receiver;
  {
    PlatformState& st = Platform();
    std::lock_guard lock(st.mutex);
    auto it = st.windows.find(reinterpret_cast<WindowHandle>(hwnd));
    if (it != st.windows.end()) receiver = it->second.receiver;
  }
  if (receiver && *receiver) (*receiver)(message, wParam, lParam);
  return 0;
}

}  // namespace

WindowHandle RegisterWindow(MessageReceiver receiver) {
  HINSTANCE module = OwnModule();
  // A class left registered by an earlier load of this library may point at
  // a window procedure that is gone: replace it.
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(module, kWindowClass, &existing) && existing.lpfnWndProc != ReceiverProc) {
    UnregisterClassA(kWindowClass, module);
  }
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ReceiverProc;
  wc.hInstance = module;
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);  // fails harmlessly when already registered
  HWND hwnd = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (hwnd == nullptr) return 0;
  PlatformState& st = Platform();
  std::lock_guard lock(st.mutex);
  st.windows[reinterpret_cast<WindowHandle>(hwnd)] = {std::make_shared<MessageReceiver>(std::move(receiver)),
                                                      std::this_thread::get_id()};
  return reinterpret_cast<WindowHandle>(hwnd);
}

void UnregisterWindow(WindowHandle window) {
  bool ownThread = false;
  {
    PlatformState& st = Platform();
    std::lock_guard lock(st.mutex);
    auto it = st.windows.find(window);
    if (it == st.windows.end()) return;
    ownThread = it->second.owner == std::this_thread::get_id();
    st.windows.erase(it);
  }
  HWND hwnd = reinterpret_cast<HWND>(window);
  // A window can only be destroyed by its own thread; others ask it to close.
  if (ownThread) {
    DestroyWindow(hwnd);
  } else {
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
  }
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window == 0) return false;  // would be a thread message, not a window's
  return PostMessageA(reinterpret_cast<HWND>(window), message, wParam, lParam) != 0;
}

bool PumpOneMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

}  // namespace velmo::platform
