// The drive link of a tool command, opened from the global options:
//   --port N [--baud B]   serial port N (see README for how ports are named)
//   --sim [--sim-arg X]   a virtual drive started in this process on a
//                         pseudo-terminal, reached over the serial path;
//                         where there are none (Windows), or with
//                         --sim-arg --in-process, reached through the
//                         serial port interface without a line
//   --sim --sim-bus SPEC [--port N]  the virtual bus (tools/velmo/sim_bus.h),
//                         reached on port N (the bus's first without it)
//   --fieldbus ... [--ip ...]  the fieldbus link (tools/velmo/fieldbus_option.h)
// The link is closed, and the virtual drive stopped, when the object ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/velmo/commands.h"

namespace velmo::sim {
class Drive;
class PtyServer;
}  // namespace velmo::sim

namespace velmo::tool {

class SimBus;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the link the options name. On failure prints a one-line
  // "velmo: ..." error (with the status code and its message when the
  // library refused) and returns false.
  bool Open(const Options& options);

  // The serial port number in use (for --sim the one pointed at the
  // virtual drive), 0 before Open.
  int32_t Port() const { return port_; }
  // The virtual drive behind --sim, or null.
  sim::Drive* SimDrive() const { return drive_.get(); }

 private:
  bool StartSim(const Options& options);
  void Close();

  std::unique_ptr<sim::Drive> drive_;
  std::unique_ptr<sim::PtyServer> server_;
  std::unique_ptr<SimBus> bus_;  // --sim --sim-bus on serial ports
  std::string simVariable_;  // VELMO_COMn pointed at the virtual drive
  bool inProcess_ = false;   // the port reaches the drive in this process
  int32_t port_ = 0;
  bool open_ = false;
};

// The drive's conversions use its model and control mode: reads them from
// the drive, as an application does after connecting. False, with the
// failure printed, when either read fails.
bool RefreshModelAndMode();

}  // namespace velmo::tool
