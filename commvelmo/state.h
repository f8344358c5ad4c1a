// The process-wide state of CommVelmo, in one place: the link and the
// fieldbus adaptors, created when the library is loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/serial.h"

namespace velmo::comm {

class CBaseUnitQuorix;
struct RegisterExchange;

struct CommState {
  CommState();
  ~CommState();

  // The link.
  int32_t linkType = 1;                         // 1 serial, 2 fieldbus
  int32_t portNumber = 0;                       // selected serial port, 0 = none
  std::unique_ptr<platform::SerialPort> port;   // the open serial port, or none
  // Why the last InitComPort opened no port (commvelmo/serial_seam.h).
  platform::SerialOpenFailure openFailure = platform::SerialOpenFailure::kNone;
  int32_t replySleepMs = 1;                     // pause between reply-read attempts
  // A register reply may still be on its way (one timed out), or bytes from
  // before the port was opened may be waiting: they are discarded before the
  // next register request, so they are not taken as its answer.
  bool staleInputPossible = true;
  CBaseUnitQuorix* fieldbusAdaptor = nullptr;   // adaptor in use on the fieldbus, or none
  // Who is told of each register exchange (commvelmo/trace.h), or none.
  void (*exchangeObserver)(const RegisterExchange&, void*) = nullptr;
  void* exchangeObserverContext = nullptr;

  // One adaptor per motion library generation, made at load.
  std::unique_ptr<CBaseUnitQuorix> quorixV3;
  std::unique_ptr<CBaseUnitQuorix> quorixV4;
};

// The one instance every export works on.
CommState& Comm();

// Rebuilds the state as it is right after loading (used by tests).
void ResetCommState();

}  // namespace velmo::comm
