/*
 * Turns the text form of a virtual bus into drive configurations and names the state file of each
 * drive. ParseBus splits the text at commas and each entry at colons, checks the numbers with
 * Whole, fills in what the entry leaves out and has ValidateConfig judge the result. It stops at
 * the first bad entry, and the list then still holds the entries accepted before it.
 */
#include "sim/bus_layout.h"

#include <cstdio>
#include <cstdlib>

namespace velmo::sim {

namespace {

constexpr int kLastNode = 127;
constexpr int kLastPort = 32;

bool Whole(const std::string& text, int low, int high, int* value) {
  // Six digits at most keep atoi within the range of int.
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int v = std::atoi(text.c_str());
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// Empty parts are kept, so an empty text or a trailing comma yields an empty entry, which ParseBus
// refuses for having fewer than two parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

bool ParseBus(const std::string& text, bool fieldbus, std::vector<BusDrive>* drives,
              std::string* why) {
  drives->clear();
  const int low = fieldbus ? 0 : 1;
  const int high = fieldbus ? kLastNode : kLastPort;
  const char* what = fieldbus ? "node" : "port";
  for (const std::string& entry : Split(text, ',')) {
    const std::vector<std::string> parts = Split(entry, ':');
    BusDrive drive;
    if (parts.size() < 2 || parts.size() > 4 || !Whole(parts[0], low, high, &drive.address) ||
        !Whole(parts[1], 0, 9999, &drive.config.model)) {
      *why = "virtual bus entry '" + entry + "' is not " + what + ":model[:firmware[:serial]] (" +
             what + "s " + std::to_string(low) + " to " + std::to_string(high) + ")";
      return false;
    }
    for (const BusDrive& other : *drives) {
      if (other.address == drive.address) {
        *why = "virtual bus names " + std::string(what) + " " + std::to_string(drive.address) +
               " twice";
        return false;
      }
    }
    drive.config.edition = fieldbus ? Edition::Fieldbus : Edition::Analog;
    // An empty firmware part keeps the default, so "2:26::A7" sets just the serial number.
    if (parts.size() >= 3 && !parts[2].empty()) drive.config.firmware = parts[2];
    char serial[32];
    std::snprintf(serial, sizeof serial, "VS060-%c%05d", fieldbus ? 'N' : 'P', drive.address);
    // The derived number is distinct within a bus because the address is.
    drive.config.serial = parts.size() == 4 ? parts[3] : serial;
    std::string bad;
    if (!ValidateConfig(drive.config, &bad)) {
      *why = "virtual bus entry '" + entry + "': " + bad;
      return false;
    }
    drives->push_back(drive);
  }
  return true;
}

std::string BusStateFile(const std::string& folder, bool fieldbus, int address) {
  return folder + (fieldbus ? "/node-" : "/port-") + std::to_string(address) + ".state";
}

}  // namespace velmo::sim
