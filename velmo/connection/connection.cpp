#include "velmo/connection/connection.h"

#include <algorithm>
#include <cstring>

#include "commvelmo.h"
#include "velmo/online/online_access.h"
#include "velmo/state/node_state.h"

namespace velmo::connection {

namespace {

// The firmware text (and the firmware byte that set the DeadBand width) are
// those of the drive on the link: a link opened or closed has none yet.
void ForgetTheDrivesFirmware() {
  state::Nodes().firmwareVersionText.clear();
  online::AccessState().lastFirmwareByte = -1;  // no byte seen: the next read sets the width
}

}  // namespace

int32_t OpenLink(int32_t type, int32_t port, int32_t baud, const FieldbusTarget& fieldbus) {
  ForgetTheDrivesFirmware();
  if (type == kLinkSerial) {
    state::SetLinkDriveType(kLinkSerial);
    return InitComPort(port, baud);
  }
  if (type == kLinkFieldbus) {
    state::SetLinkDriveType(kLinkFieldbus);
    if (fieldbus.byNetworkAddress) {
      return InitQuorix(fieldbus.nodeNumber, fieldbus.controller, 1, fieldbus.ipAddress,
                        fieldbus.ipPort, fieldbus.quorixVersion, fieldbus.errorCode,
                        fieldbus.errorMessage);
    }
    return InitQuorix(fieldbus.nodeNumber, fieldbus.controller, 0, nullptr, 0,
                      fieldbus.quorixVersion, fieldbus.errorCode, fieldbus.errorMessage);
  }
  return kBadLinkType;
}

int32_t CloseLink() {
  ForgetTheDrivesFirmware();
  switch (GetCommType()) {
    case kLinkSerial:
      return InitComPort(0, 19200);
    case kLinkFieldbus:
      return KillQuorix();
    default:
      return 1;
  }
}

void ComposeVersionText(char* text) {
  char area[kVersionArea] = {};
  CommVelmoVersion(area);
  area[kVersionArea - 1] = '\0';
  const char* parts[] = {" and ", kVelmoVersion};
  size_t used = std::strlen(area);
  for (const char* part : parts) {
    // One byte is held back for the terminator. The two parts take 13 characters, so a library
    // text of up to 50 leaves room for both in full.
    const size_t room = kVersionArea - 1 - used;
    const size_t n = std::min(std::strlen(part), room);
    std::memcpy(area + used, part, n);
    used += n;
  }
  area[used] = '\0';
  std::memcpy(text, area, used + 1);
}

}  // namespace velmo::connection
