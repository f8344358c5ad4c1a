// Tool seam: tools/velmo and velmo-sim read --sim-bus with it.
// A virtual bus: several drives, each on its own fieldbus node or serial
// port, written "1:28,2:26:3.2N,7:30" (node or port : model [: firmware
// [: serial number]]). A drive's serial number is derived from its node or
// port unless given, so every drive of a bus has its own.
#pragma once

#include <string>
#include <vector>

#include "sim/drive.h"

namespace velmo::sim {

struct BusDrive {
  int address = 0;  // fieldbus node or serial port number
  DriveConfig config;
};

// Parses a bus. fieldbus selects the drives' edition and the serial numbers'
// form ("VS060-N00003" for node 3, "VS060-P00005" for port 5). False with a
// one-line *why for a malformed entry, a repeated address or an address out
// of range (nodes 0 to 127, ports 1 to 32).
bool ParseBus(const std::string& text, bool fieldbus, std::vector<BusDrive>* drives,
              std::string* why);

// The file in a state folder that keeps the EEPROM of the drive at address.
std::string BusStateFile(const std::string& folder, bool fieldbus, int address);

}  // namespace velmo::sim
