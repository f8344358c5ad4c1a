/*
 * Opens a port through a replaceable opener, or as a system port when none is set.
 */
#include "platform/serial.h"

#include <utility>

#include "platform/platform_state.h"

namespace velmo::platform {

std::unique_ptr<SerialPort> OpenSerialPort(int32_t portNumber) {
  SerialOpener opener;
  {
    std::lock_guard lock(Platform().mutex);
    // Copied so that the opener runs outside the lock and may itself call SetSerialOpener.
    opener = Platform().serialOpener;
  }
  if (opener) return opener(portNumber);
  return OpenSystemSerialPort(portNumber);
}

void SetSerialOpener(SerialOpener opener) {
  std::lock_guard lock(Platform().mutex);
  Platform().serialOpener = std::move(opener);
}

}  // namespace velmo::platform
