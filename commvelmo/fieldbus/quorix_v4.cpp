#include "commvelmo/fieldbus/quorix_v4.h"

#include "commvelmo/fieldbus/library_paths.h"

namespace velmo::comm {

CBaseUnitQuorixV4::CBaseUnitQuorixV4() {
  try {
    std::string folder = EnvironmentText(kMdkDirVariable);
    // An empty folder would make a relative path searched along the
    // library path: load nothing instead.
    if (folder.empty()) return;
    for (const std::string& path : V4LibraryPaths(folder)) {
      LoadMotionLibrary(path, kV4FunctionNames, kV4FunctionCount, entries_);
      if (module_ != nullptr) break;
    }
    messageEntry_ = entries_[kV4Message];
  } catch (...) {
    // Loading happens while CommVelmo itself loads: a failure leaves the
    // adaptor without a library.
  }
}

bool CBaseUnitQuorixV4::LibraryReady(uint32_t* foundMask) {
  uint32_t mask = 0;
  for (int i = 0; i < kV4FunctionCount; ++i) {
    if (entries_[i] != nullptr) mask |= 1u << i;
  }
  if (foundMask != nullptr) *foundMask = mask;
  // True only when every entry was found. A single gap makes each command, Open and Close return
  // false before the table is used.
  return mask == (1u << kV4FunctionCount) - 1;
}

bool CBaseUnitQuorixV4::Command(NodeCommandKind kind, int32_t address, int32_t data,
                                int32_t* result) {
  // Tested on each call, so an adaptor without a library returns false instead of passing on a
  // null entry.
  if (!LibraryReady()) return false;
  return RunNodeCommand(entries_[kV4NodeCommand], MakeNodeCommand(kind, address, data), result);
}

bool CBaseUnitQuorixV4::ReadRegister(int32_t address, uint8_t* value) {
  int32_t result = 0;
  if (!Command(kRegisterRead, address, 0, &result)) return false;
  // Stores the low byte only, and leaves the caller's value alone when the command fails.
  if (value != nullptr) *value = static_cast<uint8_t>(result & 0xFF);
  return true;
}

bool CBaseUnitQuorixV4::WriteRegister(int32_t address, uint8_t value) {
  int32_t result = 0;
  return Command(kRegisterWrite, address, value, &result);
}

bool CBaseUnitQuorixV4::ReadISPStatus(uint8_t* status) {
  int32_t result = 0;
  if (!Command(kIspStatusRead, 0, 0, &result)) return false;
  if (status != nullptr) *status = static_cast<uint8_t>(result & 0xFF);
  return true;
}

bool CBaseUnitQuorixV4::SendISPByte(uint8_t value) {
  int32_t result = 0;
  return Command(kIspByteSend, 0, value, &result);
}

bool CBaseUnitQuorixV4::ReadWord(int32_t nodeAddress, uint32_t* word) {
  int32_t result = 0;
  if (!Command(kWordRead, nodeAddress, 0, &result)) return false;
  if (word != nullptr) *word = static_cast<uint32_t>(result);
  return true;
}

bool CBaseUnitQuorixV4::Close() {
  if (!LibraryReady()) return false;
  return CloseHandles(entries_[kV4NodeValidate], entries_[kV4NodeDelete],
                      entries_[kV4ControlValidate], entries_[kV4ControlDelete]);
}

void CBaseUnitQuorixV4::ReleaseOpen() {
  // Zero means that no bus was made, as after a failed controller creation. Clearing the handle
  // after the delete keeps a second call from deleting the same bus again.
  if (busHandle_ != 0) {
    CallWithHandle(entries_[kV4BusDelete], busHandle_);
    busHandle_ = 0;
  }
  Close();
}

bool CBaseUnitQuorixV4::FailOpen(int32_t code) {
  // Stored before the release, while the caller's code is at hand. ReadWord failures pass in the
  // stored code itself, which keeps it.
  lastLibraryError_ = code;
  ReleaseOpen();
  return false;
}

bool CBaseUnitQuorixV4::Open(bool byNetworkAddress) {
  if (!LibraryReady()) return false;
  PrepareControllerAddress(byNetworkAddress);
  // Cleared first, so that a failure before the bus is created does not make ReleaseOpen delete a
  // handle left from an earlier Open.
  busHandle_ = 0;
  controllerHandle_ = 0;
  // A writable array rather than a literal, because the call receives the buffer together with its
  // full size. The bytes after the text are zero.
  char version[brelo::kVersionAreaSize] = "04.00";
  int32_t code = brelo::As<brelo::ControlCreateVerify>(entries_[kV4ControlCreateVerify])(
      &controllerHandle_, controllerType_, &controllerAddress_, 1, 0, version,
      brelo::kVersionAreaSize);
  // The create call reports its own code here, so no separate validation follows. The already-done
  // code counts as success.
  if (code != 0 && code != brelo::kCodeAlreadyDone) return FailOpen(code);

  brelo::As<brelo::BusCreate>(entries_[kV4BusCreate])(&busHandle_, controllerHandle_, 0);
  nodeHandle_ = 0;
  code = brelo::As<brelo::NodeCreate4>(entries_[kV4NodeCreate])(&nodeHandle_, busHandle_,
                                                                nodeNumber_);
  if (code != 0) {
    // Drops whatever the failed call may have stored, so that Close does not work on it as a node
    // handle.
    nodeHandle_ = 0;
    return FailOpen(code);
  }

  uint32_t word = 0;
  if (!ReadWord(kIdentityLowAddress, &word)) return FailOpen(lastLibraryError_);
  nodeIdentity_ = word;
  if (!ReadWord(kIdentityHighAddress, &word)) return FailOpen(lastLibraryError_);
  // The second word is moved up by 16 bits and merged: 0x0030 and 0x0003 become 0x30030.
  nodeIdentity_ |= word << 16;

  if (nodeIdentity_ != kDriveIdentity) {
    // A foreign identity is not a library failure, so the chain is released without recording a
    // code.
    ReleaseOpen();
    return false;
  }
  // Set last, once creation and the identity check have both succeeded.
  connected_ = true;
  return true;
}

}  // namespace velmo::comm
