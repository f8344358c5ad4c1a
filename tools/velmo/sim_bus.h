// The virtual bus of --sim --sim-bus on serial ports: one virtual drive per
// entry, each served on a pseudo-terminal of its own and named by its port's
// VELMO_COMn, so that this process and the workers it starts reach it. With
// a state folder each drive's EEPROM is loaded from it and saved back when
// the bus stops.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmo::tool {

class SimBus {
 public:
  SimBus();
  ~SimBus();
  SimBus(const SimBus&) = delete;
  SimBus& operator=(const SimBus&) = delete;

  // False with *why when the layout is malformed, a state file cannot be read
  // or a pseudo-terminal cannot be opened; nothing is left running then.
  bool Start(const std::string& layout, const std::string& stateFolder, std::string* why);
  // The ports of the bus, in the order of the layout.
  std::vector<int> Ports() const;
  // Stops serving, saves the states and clears the VELMO_COMn variables.
  // False when a state could not be saved.
  bool Stop();

 private:
  struct Served;
  std::vector<std::unique_ptr<Served>> drives_;
  std::string stateFolder_;
};

}  // namespace velmo::tool
