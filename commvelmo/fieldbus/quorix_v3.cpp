/*
 * Talks to one node through a table of function pointers that the constructor fills from the
 * library. Open creates the controller, then the node on it, and checks the node's identity
 * through ReadWord before it reports a connection. Register, ISP and word access share one path: a
 * command record is built and passed to RunNodeCommand with the same table entry. The handles and
 * the last error code live in the base class.
 */
#include "commvelmo/fieldbus/quorix_v3.h"

#include "commvelmo/fieldbus/library_paths.h"
#include "commvelmo/fieldbus/node_commands.h"

namespace velmo::comm {

CBaseUnitQuorixV3::CBaseUnitQuorixV3() {
  try {
    std::string folder = EnvironmentText(kInstallDirVariable);
    // An empty folder would make a relative path: never load from the
    // current folder by accident.
    if (folder.empty()) return;
    LoadMotionLibrary(V3LibraryPath(folder), kV3FunctionNames, kV3FunctionCount, entries_);
  } catch (...) {
    // Loading happens while CommVelmo itself loads: a failure leaves the
    // adaptor without a library.
  }
}

bool CBaseUnitQuorixV3::LibraryReady(uint32_t* foundMask) {
  uint32_t mask = 0;
  for (int i = 0; i < kV3FunctionCount; ++i) {
    if (entries_[i] != nullptr) mask |= 1u << i;
  }
  if (foundMask != nullptr) *foundMask = mask;
  // Bit i stands for entry i, and only a full mask counts as ready. With a count of 3, for
  // example, the full mask is 7, and a missing entry 1 gives 5. The count must stay below 32 for
  // the shift to be valid.
  return mask == (1u << kV3FunctionCount) - 1;
}

bool CBaseUnitQuorixV3::ReadRegister(int32_t address, uint8_t* value) {
  int32_t result = 0;
  if (!RunNodeCommand(entries_[kV3NodeCommand], MakeNodeCommand(kRegisterRead, address, 0),
                      &result)) {
    return false;
  }
  // Keeps the low byte of the 32-bit result, so 0x1A5 is stored as 0xA5. On failure the caller's
  // value is left as it was.
  if (value != nullptr) *value = static_cast<uint8_t>(result & 0xFF);
  return true;
}

bool CBaseUnitQuorixV3::WriteRegister(int32_t address, uint8_t value) {
  int32_t result = 0;
  return RunNodeCommand(entries_[kV3NodeCommand],
                        MakeNodeCommand(kRegisterWrite, address, value), &result);
}

bool CBaseUnitQuorixV3::ReadISPStatus(uint8_t* status) {
  int32_t result = 0;
  if (!RunNodeCommand(entries_[kV3NodeCommand], MakeNodeCommand(kIspStatusRead, 0, 0),
                      &result)) {
    return false;
  }
  if (status != nullptr) *status = static_cast<uint8_t>(result & 0xFF);
  return true;
}

bool CBaseUnitQuorixV3::SendISPByte(uint8_t value) {
  int32_t result = 0;
  return RunNodeCommand(entries_[kV3NodeCommand], MakeNodeCommand(kIspByteSend, 0, value),
                        &result);
}

bool CBaseUnitQuorixV3::ReadWord(int32_t nodeAddress, uint32_t* word) {
  int32_t result = 0;
  if (!RunNodeCommand(entries_[kV3NodeCommand], MakeNodeCommand(kWordRead, nodeAddress, 0),
                      &result)) {
    return false;
  }
  // Unlike the register reads, this keeps all 32 bits.
  if (word != nullptr) *word = static_cast<uint32_t>(result);
  return true;
}

bool CBaseUnitQuorixV3::Close() {
  return CloseHandles(entries_[kV3NodeValidate], entries_[kV3NodeDelete],
                      entries_[kV3ControlValidate], entries_[kV3ControlDelete]);
}

// Stores the code, releases what Open has made so far and returns false, so that Open can leave
// with a single return. The outcome of Close is not passed on.
bool CBaseUnitQuorixV3::Fail(int32_t code) {
  lastLibraryError_ = code;
  Close();
  return false;
}

bool CBaseUnitQuorixV3::Open(bool byNetworkAddress) {
  // Must come before the first call through the table, since a missing entry is a null pointer.
  if (!LibraryReady()) return false;
  PrepareControllerAddress(byNetworkAddress);
  controllerHandle_ = brelo::As<brelo::ControlCreate3>(entries_[kV3ControlCreate])(
      controllerType_, &controllerAddress_);
  // The create call returns only a handle, so its failure shows up here, in the validation.
  int32_t code = CallWithHandle(entries_[kV3ControlValidate], controllerHandle_);
  if (code != 0) return Fail(code);
  code = brelo::As<brelo::ControlInitMethod>(entries_[kV3ControlInitMethod])(controllerHandle_,
                                                                             "03.03");
  // An already initialised method is accepted, so this code does not end Open.
  if (code != 0 && code != brelo::kCodeAlreadyDone) return Fail(code);

  nodeHandle_ = brelo::As<brelo::NodeCreate3>(entries_[kV3NodeCreate])(controllerHandle_,
                                                                       nodeNumber_);
  code = CallWithHandle(entries_[kV3NodeValidate], nodeHandle_);
  if (code != 0) return Fail(code);

  uint32_t word = 0;
  // Handing the stored code back to Fail keeps it unchanged while the handles are released.
  if (!ReadWord(kIdentityLowAddress, &word)) return Fail(lastLibraryError_);
  nodeIdentity_ = word;
  if (!ReadWord(kIdentityHighAddress, &word)) return Fail(lastLibraryError_);
  // The second word supplies the upper half: 0x0030 and then 0x0003 give 0x30030, the identity
  // expected below.
  nodeIdentity_ |= word << 16;

  // A node of another kind is no library error, so no code is recorded and Fail is bypassed.
  if (nodeIdentity_ != kDriveIdentity) {
    Close();
    return false;
  }
  connected_ = true;
  return true;
}

}  // namespace velmo::comm
