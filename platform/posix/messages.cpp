// Window messages on POSIX: registered receivers and per-thread queues.

#include <utility>

#include "platform/messages.h"
#include "platform/platform_state.h"

namespace velmo::platform {

WindowHandle RegisterWindow(MessageReceiver receiver) {
  PlatformState& st = Platform();
  std::lock_guard lock(st.mutex);
  WindowHandle window = st.nextWindow++;
  st.windows[window] = {std::make_shared<MessageReceiver>(std::move(receiver)), std::this_thread::get_id()};
  return window;
}

void UnregisterWindow(WindowHandle window) {
  PlatformState& st = Platform();
  std::lock_guard lock(st.mutex);
  auto it = st.windows.find(window);
  if (it == st.windows.end()) return;
  // Messages still waiting for the window go with it.
  auto q = st.queues.find(it->second.owner);
  if (q != st.queues.end()) {
    std::erase_if(q->second, [window](const PostedMessage& m) { return m.window == window; });
    if (q->second.empty()) st.queues.erase(q);
  }
  st.windows.erase(it);
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  PlatformState& st = Platform();
  std::lock_guard lock(st.mutex);
  auto it = st.windows.find(window);
  if (it == st.windows.end()) return false;
  st.queues[it->second.owner].push_back({window, message, wParam, lParam});
  return true;
}

bool PumpOneMessage() {
  PlatformState& st = Platform();
  PostedMessage m{};
  std::shared_ptr<MessageReceiver> receiver;
  {
    std::lock_guard lock(st.mutex);
    auto q = st.queues.find(std::this_thread::get_id());
    if (q == st.queues.end()) return false;
    m = q->second.front();
    q->second.pop_front();
    if (q->second.empty()) st.queues.erase(q);
    auto w = st.windows.find(m.window);  // always there: unregistering drops its messages
    if (w != st.windows.end()) receiver = w->second.receiver;
  }
  // Outside the lock: the receiver may post, pump or unregister.
  if (receiver && *receiver) (*receiver)(m.message, m.wParam, m.lParam);
  return true;
}

}  // namespace velmo::platform
