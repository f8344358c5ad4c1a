#include "tools/velmo/connection.h"
#include "tools/velmo/typed_input.h"

#include <cstdlib>
#include <string>

#include "commvelmo/serial_seam.h"
#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/inprocess_seam.h"
#include "sim/pty_server.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/sim_bus.h"
#include "velmo.h"

namespace velmo::tool {

namespace {

// The virtual drive takes the first port number from here whose VELMO_COMn
// is not already set.
constexpr int32_t kFirstSimPort = 9;
constexpr int32_t kLastPort = 32;

std::string PortVariable(int32_t port) { return "VELMO_COM" + std::to_string(port); }

// Which device a port number stands for, so that a failed open says what was
// tried and how to name another device.
std::string PortHint(int32_t port) {
  if (port > kLastPort) return "port numbers go up to " + std::to_string(kLastPort);
#if defined(_WIN32)
  return "port " + std::to_string(port) + " is \\\\.\\COM" + std::to_string(port);
#else
  const std::string variable = PortVariable(port);
  std::string device;
  if (platform::GetEnvironment(variable, &device) && !device.empty()) {
    return "port " + std::to_string(port) + " is " + device + ", from " + variable;
  }
  // Port numbers start at 1 and ttyS devices at 0: port 3 is /dev/ttyS2.
  return "port " + std::to_string(port) + " is /dev/ttyS" + std::to_string(port - 1) + "; set " +
         variable + "=DEVICE to use another device";
#endif
}

// The cause of a failed open the link's status does not tell, as the start
// of the message ("" where the status says it all).
std::string OpenFailureText() {
  switch (comm::LastPortOpenFailure()) {
    case comm::PortOpenFailure::kInUse: return "the port is in use by another program; ";
    case comm::PortOpenFailure::kNoAccess: return "no permission to open the port; ";
    case comm::PortOpenFailure::kNotSerial: return "the device is not a serial port; ";
    case comm::PortOpenFailure::kNone:
    case comm::PortOpenFailure::kNoDevice: break;
  }
  return "";
}

// --sim-arg values: --model=N --logic=N --firmware=TEXT --edition=analog|fieldbus
// --serial=TEXT --feedback=none|gen1|gen2 configure the drive; --wire-timing and --trace the line;
// --in-process serves it inside the tool instead of on a pseudo-terminal.
bool ParseInt(const std::string& text, int* value) {
  int64_t number = 0;
  if (!ParseWholeNumber(text, -100000, 100000, false, &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

bool ParseSimArgs(const std::vector<std::string>& args, sim::DriveConfig* config,
                  sim::PtyServer::Options* line, bool* inProcess, std::string* why) {
  for (const std::string& arg : args) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string::npos;
    if (key == "--wire-timing" && !hasValue) {
      line->wireTiming = true;
    } else if (key == "--trace" && !hasValue) {
      line->trace = true;
    } else if (key == "--in-process" && !hasValue) {
      *inProcess = true;
    } else if ((key == "--model" || key == "--logic") && hasValue) {
      int number = 0;
      if (!ParseInt(value, &number)) {
        *why = "virtual drive option " + key + " needs a number, not '" + value + "'";
        return false;
      }
      (key == "--model" ? config->model : config->logic) = number;
    } else if (key == "--firmware" && hasValue) {
      config->firmware = value;
    } else if (key == "--serial" && hasValue) {
      config->serial = value;
    } else if (key == "--edition" && (value == "analog" || value == "fieldbus")) {
      config->edition = value == "analog" ? sim::Edition::Analog : sim::Edition::Fieldbus;
    } else if (key == "--feedback" && (value == "none" || value == "gen1" || value == "gen2")) {
      config->feedback = value == "none"   ? sim::FeedbackKind::None
                         : value == "gen1" ? sim::FeedbackKind::Gen1
                                           : sim::FeedbackKind::Gen2;
    } else {
      *why = "unknown virtual drive option '" + arg +
             "' (--model=N, --logic=N, --firmware=T, --edition=analog|fieldbus, --serial=T, "
             "--feedback=none|gen1|gen2, "
             "--wire-timing, --trace, --in-process)";
      return false;
    }
  }
  return sim::ValidateConfig(*config, why);
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() { Close(); }

bool Connection::StartSim(const Options& options) {
  if (!options.simBus.empty()) {
    bus_ = std::make_unique<SimBus>();
    std::string why;
    if (!bus_->Start(options.simBus, options.simState, &why)) {
      Fail(why);
      return false;
    }
    port_ = options.port != 0 ? options.port : bus_->Ports().front();
    return true;
  }
  sim::DriveConfig config;
  sim::PtyServer::Options line;
  std::string why;
  bool inProcess = false;
  if (!ParseSimArgs(options.simArgs, &config, &line, &inProcess, &why)) {
    Fail(why);
    return false;
  }
  int32_t port = 0;
  for (int32_t n = kFirstSimPort; n <= kLastPort && port == 0; ++n) {
    std::string taken;
    if (!platform::GetEnvironment(PortVariable(n), &taken) || taken.empty()) port = n;
  }
  if (port == 0) {
    Fail("no free port number for the virtual drive (VELMO_COM9 to VELMO_COM32 are all set)");
    return false;
  }
  drive_ = std::make_unique<sim::Drive>(config);
  if (!inProcess) {
    server_ = std::make_unique<sim::PtyServer>(*drive_, line);
    if (server_->Start()) {
      simVariable_ = PortVariable(port);
      if (!platform::SetEnvironment(simVariable_, server_->DevicePath())) {
        Fail("cannot point " + simVariable_ + " at the virtual drive");
        return false;
      }
      port_ = port;
      return true;
    }
    // No pseudo-terminals here (Windows): the drive runs in this process.
    server_.reset();
  }
  sim::ServeInProcess(*drive_, port, line.trace);
  inProcess_ = true;
  port_ = port;
  return true;
}

bool Connection::Open(const Options& options) {
  if (WantsFieldbus(options)) {
    if (!OpenFieldbus(options)) return false;
    open_ = true;
    return true;
  }
  // The library opens nothing at another baud rate, yet reports success.
  if (options.baud != 19200 && options.baud != 115200) {
    Fail("baud rate " + std::to_string(options.baud) + " is not supported (19200 or 115200)");
    return false;
  }
  if (options.sim) {
    if (!StartSim(options)) {
      Close();
      return false;
    }
  } else if (options.port != 0) {
    port_ = options.port;
  } else {
    Fail("this command needs a drive: give --port N or --sim");
    return false;
  }
  const int32_t status = UsePort(port_, options.baud, 1, 0, 0, nullptr);
  if (status != 1) {
    char text[120] = {};
    ErrorMessage_Velmo(status, text);
    const std::string hint = options.sim ? "" : " (" + PortHint(port_) + ")";
    Fail("opening port " + std::to_string(port_) + " failed: " + OpenFailureText() + "status " +
         std::to_string(status) + ": " + text + hint);
    Close();
    return false;
  }
  open_ = true;
  return true;
}

void Connection::Close() {
  if (open_) ClosePort();
  open_ = false;
  if (server_) server_->Stop();
  server_.reset();
  if (inProcess_) sim::StopServingInProcess();
  inProcess_ = false;
  drive_.reset();
  if (bus_ && !bus_->Stop()) Fail("cannot save the state of the virtual bus (--sim-state)");
  bus_.reset();
  if (!simVariable_.empty()) platform::SetEnvironment(simVariable_, "");
  simVariable_.clear();
}

// The values themselves are dropped; the calls matter for what the library keeps from them. The
// first failure ends it, so one error line is printed.
bool RefreshModelAndMode() {
  int32_t value = 0;
  int32_t status = GetModelOnline_Velmo(&value);
  if (status != 1) {
    FailStatus("reading the drive's model", status);
    return false;
  }
  status = GetModeOnline_Velmo(&value);
  if (status != 1) {
    FailStatus("reading the drive's mode", status);
    return false;
  }
  return true;
}

}  // namespace velmo::tool
