#include "platform/serial.h"

#include <utility>

#include "platform/platform_state.h"

namespace velmo::platform {

std::unique_ptr<SerialPort> OpenSerialPort(int32_t portNumber, SerialOpenFailure* why) {
  SerialOpenFailure failure = SerialOpenFailure::kNone;
  SerialOpener opener;
  {
    std::lock_guard lock(Platform().mutex);
    opener = Platform().serialOpener;
  }
  std::unique_ptr<SerialPort> port;
  if (opener) {
    port = opener(portNumber);
    if (!port) failure = SerialOpenFailure::kNoDevice;
  } else {
    port = OpenSystemSerialPort(portNumber, &failure);
  }
  if (why != nullptr) *why = port ? SerialOpenFailure::kNone : failure;
  return port;
}

void SetSerialOpener(SerialOpener opener) {
  std::lock_guard lock(Platform().mutex);
  Platform().serialOpener = std::move(opener);
}

}  // namespace velmo::platform
