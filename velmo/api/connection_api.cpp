// Exports of the connection operations and the library version texts.
#include <algorithm>
#include <cstring>
#include <string>

#include "commvelmo.h"
#include "platform/fileversion.h"
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/connection/connection.h"

namespace {

using velmo::connection::FieldbusTarget;

// Gathers the fieldbus arguments shared by the three UsePort exports. The output pointers are not
// set here; the exports that have them add them afterwards.
FieldbusTarget Target(int32_t nodeNumber, int32_t controller, int32_t useIp,
                      const char* ipAddress, int32_t ipPort) {
  FieldbusTarget target;
  target.nodeNumber = nodeNumber;
  target.controller = controller;
  // Only the flag's low byte counts.
  target.byNetworkAddress = (static_cast<uint32_t>(useIp) & 0xFFu) != 0;
  // With the flag off, the address and port arguments are ignored, so ipAddress may then be null.
  // Because of the low byte, a useIp of 256 counts as off and 257 as on.
  if (target.byNetworkAddress) {
    target.ipAddress = ipAddress;
    target.ipPort = ipPort;
  }
  return target;
}

}  // namespace

VELMO_API int32_t UsePort(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                          int32_t controller, int32_t* quorixVersion) {
  return velmo::api::Guard([&] {
    // This form has no address arguments, so the flag is passed as 0 and the target is never
    // addressed by network address.
    FieldbusTarget target = Target(nodeNumber, controller, 0, nullptr, 0);
    // The caller's pointer itself goes into the target, so it must stay valid until OpenLink
    // returns.
    target.quorixVersion = quorixVersion;
    return velmo::connection::OpenLink(type, port, baud, target);
  });
}

VELMO_API int32_t UsePort2(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                           int32_t controller, int32_t useIp, const char* ipAddress,
                           int32_t ipPort) {
  return velmo::api::Guard([&] {
    // Const because this form has no outputs to attach: no version, error code or message reaches
    // the caller, only the status.
    const FieldbusTarget target = Target(nodeNumber, controller, useIp, ipAddress, ipPort);
    return velmo::connection::OpenLink(type, port, baud, target);
  });
}

VELMO_API int32_t UsePort3(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                           int32_t controller, int32_t useIp, const char* ipAddress,
                           int32_t ipPort, int32_t* quorixVersion, int32_t* errorCode,
                           char* ErrorMessage) {
  return velmo::api::Guard([&] {
    FieldbusTarget target = Target(nodeNumber, controller, useIp, ipAddress, ipPort);
    // The three output pointers are handed on unchecked, as the caller gave them.
    target.quorixVersion = quorixVersion;
    target.errorCode = errorCode;
    target.errorMessage = ErrorMessage;
    return velmo::connection::OpenLink(type, port, baud, target);
  });
}

VELMO_API int32_t ClosePort(void) {
  return velmo::api::Guard([] { return velmo::connection::CloseLink(); });
}

// Runs under the export lock but outside Guard, and returns the result of ChangeGetSleepTime
// unchanged.
VELMO_API int32_t ChangeGetSleepTime_Velmo(int32_t ms) {
  const velmo::api::ExportLock lock;
  return ChangeGetSleepTime(ms);
}

VELMO_API void DLLVersion_Velmo(char* text) {
  const velmo::api::ExportLock lock;
  if (text == nullptr) return;
  velmo::connection::ComposeVersionText(text);
}

// The caller's area must hold kVersionArea bytes, the most that is written. If composing the text
// throws, the area is left as it was.
VELMO_API void DLLCompileTime_Velmo(char* text) {
  const velmo::api::ExportLock lock;
  if (text == nullptr) return;
  try {
    // The date and time macros give the moment this source file was compiled, so a build that does
    // not recompile it keeps the older time.
    const std::string built = velmo::platform::BuildTimeText(__DATE__, __TIME__);
    const size_t n = std::min<size_t>(built.size(), velmo::connection::kVersionArea - 1);
    std::memcpy(text, built.data(), n);
    text[n] = '\0';
  } catch (...) {
  }
}

VELMO_API void BreloVersion_Velmo(char* text) {
  const velmo::api::ExportLock lock;
  if (text == nullptr) return;
  // Works in a local area of the full size, so that only the text and its NUL are copied to the
  // caller.
  char area[velmo::connection::kVersionArea] = {};
  CommBreloVersion(area);
  // Forces an end to the text, so the strlen below stays inside the area whatever was filled in.
  area[velmo::connection::kVersionArea - 1] = '\0';
  std::memcpy(text, area, std::strlen(area) + 1);
}

VELMO_API int32_t GetMaxNumQuorixAxes_Velmo(int32_t* maxnodes) {
  const velmo::api::ExportLock lock;
  // A local count lets the caller pass null for maxnodes; it stays 0 if the call stores nothing.
  int32_t count = 0;
  GetMaxNumQuorixAxes(&count);
  if (maxnodes != nullptr) *maxnodes = count;
  return 1;
}
