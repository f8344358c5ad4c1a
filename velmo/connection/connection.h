// Opening and closing the drive link, serial or fieldbus, and the version
// texts of the libraries. Node 0's drive type follows the link type opened.
#pragma once

#include <cstdint>

namespace velmo::connection {

inline constexpr int32_t kLinkSerial = 1;
inline constexpr int32_t kLinkFieldbus = 2;
inline constexpr int32_t kBadLinkType = 3;

// The built-in product version of Velmo.
inline constexpr const char kVelmoVersion[] = "2.10.2.0";
// Size of the version text areas.
inline constexpr int kVersionArea = 64;

// How the fieldbus controller is reached.
struct FieldbusTarget {
  int32_t nodeNumber = 0;
  int32_t controller = 0;
  bool byNetworkAddress = false;
  const char* ipAddress = nullptr;
  int32_t ipPort = 0;
  int32_t* quorixVersion = nullptr;  // in-out adaptor generation, may be null
  int32_t* errorCode = nullptr;      // handed down untouched, may be null
  char* errorMessage = nullptr;      // handed down untouched, may be null
};

// Opens the link of the given type: 1 the serial port at baud, 2 the
// fieldbus target. Any other type gives 3 and changes nothing.
int32_t OpenLink(int32_t type, int32_t port, int32_t baud, const FieldbusTarget& fieldbus);

// Closes whichever link is open. Returns 1 or the fieldbus shut-down code.
int32_t CloseLink();

// "<CommVelmo version> and 2.10.2.0" in a 64-byte area.
void ComposeVersionText(char* text);

}  // namespace velmo::connection
