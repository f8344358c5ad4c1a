/*
 * Drives a fieldbus motion library that is loaded at run time and called through looked-up entry
 * points. A target is stored first, by controller number or network address, and takes effect only
 * when Connect opens it. Closing releases the node before its controller and records the failing
 * step and library code for the caller. The node and controller handles, where 0 means none, and
 * the connected flag tie opening, commands and closing together.
 */
#include "commvelmo/fieldbus/base_unit.h"

#include <cstring>

namespace velmo::comm {

// Unloading never closes a connection: the library module just goes.
CBaseUnitQuorix::~CBaseUnitQuorix() {
  if (module_ != nullptr) platform::FreeModule(module_);
}

// entries[i] receives the function called names[i]. On an early return entries is not written, so
// the caller must have set it to null for the later null checks to work.
void CBaseUnitQuorix::LoadMotionLibrary(const std::string& path, const char* const* names,
                                        int count, void** entries) {
  constexpr size_t kMaxPath = 260;  // NUL included
  // A path of 259 characters still fits with its NUL; one of 260 does not.
  if (path.size() >= kMaxPath) return;
  module_ = platform::LoadModule(path);
  if (module_ == nullptr) return;
  for (int i = 0; i < count; ++i) entries[i] = platform::FindFunction(module_, names[i]);
}

int32_t CBaseUnitQuorix::CallWithHandle(void* entry, brelo::Handle handle) {
  // A missing function yields a nonzero code, so CloseHandles treats it like a failure reported by
  // the library.
  if (entry == nullptr) return -1;
  return brelo::As<brelo::HandleCall>(entry)(handle);
}

bool CBaseUnitQuorix::CloseHandles(void* nodeValidate, void* nodeDelete, void* controlValidate,
                                   void* controlDelete) {
  // A zero node handle skips to the controller. The controller has no such test: its check is
  // called even with handle 0, and a rejection there is recorded as kCloseStepControllerCheck.
  if (nodeHandle_ != 0) {
    int32_t code = CallWithHandle(nodeValidate, nodeHandle_);
    // A failed check keeps the handle, so a later close tries this node again.
    if (code != 0) {
      lastLibraryError_ = code;
      closeStep_ = kCloseStepNodeCheck;
      return false;
    }
    code = CallWithHandle(nodeDelete, nodeHandle_);
    // Cleared before the code is examined: after a failed delete, the next close goes on to the
    // controller.
    nodeHandle_ = 0;
    if (code != 0) {
      lastLibraryError_ = code;
      closeStep_ = kCloseStepNodeDelete;
      return false;
    }
  }
  int32_t code = CallWithHandle(controlValidate, controllerHandle_);
  if (code != 0) {
    lastLibraryError_ = code;
    closeStep_ = kCloseStepControllerCheck;
    return false;
  }
  code = CallWithHandle(controlDelete, controllerHandle_);
  controllerHandle_ = 0;
  if (code != 0) {
    lastLibraryError_ = code;
    closeStep_ = kCloseStepControllerDelete;
    // Both handles are forgotten, so nothing is left to close: the next
    // Connect opens afresh instead of failing on the absent controller.
    connected_ = false;
    return false;
  }
  // A closed connection is not connected, so the next Connect opens afresh.
  connected_ = false;
  return true;
}

void CBaseUnitQuorix::TargetController(int32_t controller, int32_t node) {
  controllerNumber_ = controller;
  nodeNumber_ = node;
  connectMode_ = kByControllerNumber;
}

void CBaseUnitQuorix::TargetNetworkAddress(int32_t node, const char* address, int32_t port) {
  nodeNumber_ = node;
  connectMode_ = kByNetworkAddress;
  port_ = port;
  // Zeroing first terminates the text, as at most size - 1 characters are copied. A null address
  // leaves it empty.
  std::memset(addressText_, 0, sizeof addressText_);
  if (address == nullptr) return;
  size_t length = 0;
  while (length < sizeof addressText_ - 1 && address[length] != '\0') ++length;
  std::memcpy(addressText_, address, length);
}

void CBaseUnitQuorix::Connect() {
  if (connected_) {
    // Cleared before Close, so even if closing fails and this call gives up, the next Connect goes
    // straight to opening.
    connected_ = false;
    if (!Close()) return;
  }
  if (connectMode_ == kByControllerNumber) {
    // Both bounds are inclusive, and a node outside them returns without opening or recording an
    // error. The network address path makes no such check.
    if (nodeNumber_ < FirstNodeNumber() || nodeNumber_ > NodeCountLimit()) return;
    Open(false);
  } else if (connectMode_ == kByNetworkAddress) {
    Open(true);
  }
}

void CBaseUnitQuorix::PrepareControllerAddress(bool byNetworkAddress) {
  // Starting from an empty address keeps the text and port of an earlier network target out of a
  // connection by number.
  controllerAddress_ = brelo::ControllerAddress{};
  controllerAddress_.number = controllerNumber_;
  if (byNetworkAddress) {
    controllerType_ = brelo::kControllerByAddress;
    controllerAddress_.text = addressText_;
    controllerAddress_.port = port_;
  } else {
    controllerType_ = brelo::kControllerByNumber;
  }
}

bool CBaseUnitQuorix::LibraryMessage(int32_t code, char* text) const {
  if (messageEntry_ == nullptr || text == nullptr) return false;
  // The library writes up to 64 bytes; what it writes is cut to a text here.
  char area[kMessageTextSize] = {};
  if (brelo::As<brelo::MessageCall>(messageEntry_)(code, area) != 0) return false;
  // text must have room for kMessageTextSize bytes, NUL included.
  int n = 0;
  for (; n < kMessageTextSize - 1 && area[n] != '\0'; ++n) text[n] = area[n];
  text[n] = '\0';
  return true;
}

// result is written only on success and must not be null; on failure the library's code is kept in
// lastLibraryError_, except when the entry is missing.
bool CBaseUnitQuorix::RunNodeCommand(void* entry, brelo::NodeCommand command, int32_t* result) {
  if (entry == nullptr) return false;
  nodeCommand_ = command;
  int32_t code = brelo::As<brelo::NodeCommandCall>(entry)(nodeHandle_, &nodeCommand_,
                                                         &nodeCommand_.result);
  if (code != 0) {
    lastLibraryError_ = code;
    return false;
  }
  *result = nodeCommand_.result;
  return true;
}

}  // namespace velmo::comm
