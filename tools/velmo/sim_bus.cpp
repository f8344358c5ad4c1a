#include "tools/velmo/sim_bus.h"

#include <fstream>

#include "platform/environment.h"
#include "sim/bus_layout.h"
#include "sim/drive.h"
#include "sim/pty_server.h"

namespace velmo::tool {

struct SimBus::Served {
  int port = 0;
  std::unique_ptr<sim::Drive> drive;
  std::unique_ptr<sim::PtyServer> server;
};

SimBus::SimBus() = default;

SimBus::~SimBus() { Stop(); }

bool SimBus::Start(const std::string& layout, const std::string& stateFolder, std::string* why) {
  Stop();
  std::vector<sim::BusDrive> entries;
  if (!sim::ParseBus(layout, false, &entries, why)) return false;
  stateFolder_ = stateFolder;
  for (const sim::BusDrive& entry : entries) {
    auto served = std::make_unique<Served>();
    served->port = entry.address;
    served->drive = std::make_unique<sim::Drive>(entry.config);
    served->drive->AttachProgrammingEngine(sim::MakeProgrammingEngine(entry.config.logic));
    const std::string file = sim::BusStateFile(stateFolder, false, entry.address);
    if (!stateFolder.empty() && std::ifstream(file).good() && !served->drive->LoadState(file)) {
      *why = "cannot load the virtual drive's state file " + file;
      drives_.clear();
      return false;
    }
    served->server = std::make_unique<sim::PtyServer>(*served->drive);
    if (!served->server->Start()) {
      *why = "cannot start the virtual drive on a pseudo-terminal";
      drives_.clear();
      return false;
    }
    const std::string variable = "VELMO_COM" + std::to_string(entry.address);
    if (!platform::SetEnvironment(variable, served->server->DevicePath())) {
      *why = "cannot point " + variable + " at the virtual drive";
      drives_.clear();
      return false;
    }
    drives_.push_back(std::move(served));
  }
  return true;
}

std::vector<int> SimBus::Ports() const {
  std::vector<int> ports;
  for (const auto& served : drives_) ports.push_back(served->port);
  return ports;
}

bool SimBus::Stop() {
  bool saved = true;
  for (const auto& served : drives_) {
    served->server->Stop();
    platform::SetEnvironment("VELMO_COM" + std::to_string(served->port), "");
    if (!stateFolder_.empty()) {
      saved = served->drive->SaveState(sim::BusStateFile(stateFolder_, false, served->port)) &&
              saved;
    }
  }
  drives_.clear();
  return saved;
}

}  // namespace velmo::tool
