// velmo-sim: a virtual drive on a pseudo-terminal, or with --bus a row of
// them, one pseudo-terminal per serial port.
//
// Prints the device path on standard output (with --bus one line
// "VELMO_COMn=PATH" per drive), serves the drive's wire protocol until
// SIGTERM or SIGINT, then saves the drive's state when --state was given.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/pty.h"
#include "sim/bus_layout.h"
#include "sim/drive.h"
#include "sim/programming_engine.h"
#include "sim/pty_server.h"

namespace {

constexpr const char* kUsage =
    "usage: velmo-sim [options]      (--option VALUE or --option=VALUE)\n"
    "  --model CODE            drive model code: 14, 15, 26 to 31 (default 28)\n"
    "  --logic N               logic version 2, 3 or 4 (default 3)\n"
    "  --firmware TEXT         firmware version such as 3.2B or S1.0C (default 3.2B)\n"
    "  --edition analog|fieldbus\n"
    "  --serial TEXT           serial number, at most 24 characters\n"
    "  --switches N            setup switch register (S1 in bits 7-4, S2 in bits 3-0)\n"
    "  --feedback none|gen1|gen2  the motor's feedback device (default none)\n"
    "  --state FILE            load the EEPROM and motor memory from FILE, save them at exit\n"
    "  --bus PORT:MODEL[:FIRMWARE[:SERIAL]],...\n"
    "                          one drive per serial port, each with its own serial number\n"
    "                          (VS060-P000NN for port NN unless given); --state then names\n"
    "                          a folder keeping port-N.state for each\n"
    "  --link-file FILE        also write the device path to FILE\n"
    "  --wire-timing           pace replies like an 8O1 line at the client's baud\n"
    "  --trace                 one line per exchange on standard error\n"
    "  --eeprom-delay MS       EEPROM write completion time (default 3)\n"
    "  --drop-every N          drop the reply to every Nth request\n"
    "  --alternate REG:A:B     reads of REG alternate between A and B\n"
    "  --ignore-writes REG     writes to REG change nothing\n"
    "  --eeprom-never-completes\n"
    "  --reply-delay MS        hold every reply back MS milliseconds\n"
    "  --script REG[/BYTES]:ramp:START:STEP | REG[/BYTES]:seq:V1,V2,...\n"
    "                          reads of REG (and the BYTES - 1 registers below it, the\n"
    "                          lower bytes) follow a ramp or repeat a sequence of raw values\n";

// Does not return, so callers may use it as the last step of a failed check without an else.
// Status 2 marks a bad command line; failures at run time give 1.
[[noreturn]] void Usage(const std::string& message) {
  std::fprintf(stderr, "velmo-sim: %s\n%s%s", message.c_str(), kUsage, velmo::sim::kIspUsage);
  std::exit(2);
}

// Base 0 lets values be written as decimal, hex or octal: 0x1C is 28, and 010 is 8. Trailing text
// is refused, and a number too large for long comes back as its limit, which the range check then
// rejects. *value is written only on success.
bool ParseInt(const std::string& text, long low, long high, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

// Kept from the command line until a drive exists to receive it. The fields are int because
// ParseInt writes ints; the parsed range of 0 to 255 makes the later casts to uint8_t lossless.
struct Alternation {
  int reg, a, b;
};

// Writes text to path through a file beside it renamed onto it, so that a
// script polling for the file never reads a part.
bool WriteLinkFile(const std::string& linkPath, const std::string& text) {
  // Being in the same folder keeps both names on one file system, which rename needs.
  const std::string temporary = linkPath + ".tmp";
  std::ofstream link(temporary, std::ios::trunc);
  link << text;
  link.close();
  // The stream is tested after close, so text that failed to reach the disk on the final flush
  // also counts. Where rename refuses to replace an existing file, as on Windows, the old file is
  // removed first and the rename tried again.
  const bool renamed = link && (std::rename(temporary.c_str(), linkPath.c_str()) == 0 ||
                                (std::remove(linkPath.c_str()) == 0 &&
                                 std::rename(temporary.c_str(), linkPath.c_str()) == 0));
  if (!renamed) std::remove(temporary.c_str());
  return renamed;
}

}  // namespace

// Reads all options before building anything, since a setting may come after --bus or --state and
// has to reach each drive. Then it either serves a row of drives and returns from that branch, or
// goes on to serve a single one. Both ways keep the same order: configure, load state, apply test
// settings, start serving, announce the path, wait for the signal, stop, save.
int main(int argc, char** argv) {
  velmo::sim::DriveConfig config;
  std::string statePath, linkPath, busLayout;
  velmo::sim::PtyServer::Options options;
  // The -1 means the option was not given and the drive keeps its own EEPROM delay; 0 is a valid
  // delay and so cannot serve as that mark.
  int dropEvery = 0, replyDelay = 0, eepromDelay = -1;
  // Needed because config.model holds a default: only an explicit --model conflicts with --bus or
  // is worth a warning against a saved state.
  bool neverCompletes = false, modelGiven = false;
  std::vector<Alternation> alternations;
  std::vector<int> ignored;
  velmo::sim::IspOptions isp;
  std::vector<velmo::sim::LiveScript> scripts;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    // "--model=26" as well as "--model 26", as the velmo tool's --sim-arg has it.
    std::string arg = args[i];
    std::string inlineValue;
    bool hasInlineValue = false;
    bool valueTaken = false;
    // Only the first '=' splits, so a value may contain more of them: --link-file=a=b gives the
    // path "a=b".
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
      hasInlineValue = true;
    }
    // Fetches the option's value and, when it is a separate argument, moves i past it. Each branch
    // may therefore call it only once; a second call would swallow the next option. An inline
    // value may be empty, as in --serial=.
    auto value = [&]() -> std::string {
      valueTaken = true;
      if (hasInlineValue) return inlineValue;
      if (i + 1 >= args.size()) Usage("option " + arg + " needs a value");
      return args[++i];
    };
    int n = 0;
    // Ends the program at once, so arguments after it are not looked at.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(velmo::sim::kIspUsage, stdout);
      return 0;
    } else if (arg == "--model") {
      // The range is what a five-bit model code can hold; ValidateConfig judges the complete
      // configuration after the loop.
      if (!ParseInt(value(), 0, 31, &n)) Usage("bad model code");
      config.model = n;
      modelGiven = true;
    } else if (arg == "--logic") {
      if (!ParseInt(value(), 0, 15, &n)) Usage("bad logic version");
      config.logic = n;
    } else if (arg == "--firmware") {
      config.firmware = value();
    } else if (arg == "--edition") {
      const std::string e = value();
      if (e == "analog") config.edition = velmo::sim::Edition::Analog;
      else if (e == "fieldbus") config.edition = velmo::sim::Edition::Fieldbus;
      else Usage("edition must be analog or fieldbus");
    } else if (arg == "--serial") {
      config.serial = value();
    } else if (arg == "--switches") {
      // Given as one byte: 0x3A sets S1 to 3 and S2 to 10.
      if (!ParseInt(value(), 0, 255, &n)) Usage("bad setup switch value");
      config.setupSwitches = static_cast<uint8_t>(n);
    } else if (arg == "--feedback") {
      const std::string f = value();
      if (f == "none") config.feedback = velmo::sim::FeedbackKind::None;
      else if (f == "gen1") config.feedback = velmo::sim::FeedbackKind::Gen1;
      else if (f == "gen2") config.feedback = velmo::sim::FeedbackKind::Gen2;
      else Usage("feedback must be none, gen1 or gen2");
    } else if (arg == "--state") {
      statePath = value();
    } else if (arg == "--bus" || arg == "--sim-bus") {
      busLayout = value();
    } else if (arg == "--link-file") {
      linkPath = value();
    } else if (arg == "--wire-timing") {
      options.wireTiming = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--eeprom-delay") {
      if (!ParseInt(value(), 0, 60000, &eepromDelay)) Usage("bad EEPROM delay");
    } else if (arg == "--drop-every") {
      // Starts at 1, leaving 0 to stand for an option that was not given.
      if (!ParseInt(value(), 1, 1000000, &dropEvery)) Usage("bad --drop-every count");
    } else if (arg == "--alternate") {
      const std::string triple = value();
      const size_t c1 = triple.find(':');
      // Without a first colon c2 becomes npos as well, so the single test below covers both.
      // "5:1:200" puts the colons at 1 and 3 and yields register 5 with values 1 and 200; a
      // further colon would land in the last part, where ParseInt refuses it.
      const size_t c2 = c1 == std::string::npos ? c1 : triple.find(':', c1 + 1);
      Alternation alt{};
      if (c2 == std::string::npos || !ParseInt(triple.substr(0, c1), 0, 127, &alt.reg) ||
          !ParseInt(triple.substr(c1 + 1, c2 - c1 - 1), 0, 255, &alt.a) ||
          !ParseInt(triple.substr(c2 + 1), 0, 255, &alt.b)) {
        Usage("--alternate wants REG:A:B (register 0 to 127, values 0 to 255)");
      }
      // Alternations, ignored registers and scripts add up when repeated, whereas a repeated
      // single setting such as --model keeps its last value.
      alternations.push_back(alt);
    } else if (arg == "--ignore-writes") {
      if (!ParseInt(value(), 0, 127, &n)) Usage("bad register for --ignore-writes");
      ignored.push_back(n);
    } else if (arg == "--script") {
      velmo::sim::LiveScript script;
      std::string why;
      if (!velmo::sim::ParseLiveScript(value(), &script, &why)) Usage("--script: " + why);
      scripts.push_back(script);
    } else if (arg == "--eeprom-never-completes") {
      neverCompletes = true;
    } else if (velmo::sim::IsIspOption(arg)) {
      std::string why;
      // One IspOptions gathers all these options, and each engine later receives a copy.
      if (!velmo::sim::ParseIspOption(arg, value(), &isp, &why)) Usage(why);
    } else if (arg == "--reply-delay") {
      if (!ParseInt(value(), 0, 60000, &replyDelay)) Usage("bad reply delay");
    } else {
      Usage("unknown option " + arg);
    }
    // Catches a switch written with a value, such as --trace=1, which would otherwise be accepted
    // with the value ignored.
    if (hasInlineValue && !valueTaken) Usage("option " + arg + " takes no value");
  }

  std::string why;
  if (!velmo::sim::ValidateConfig(config, &why)) {
    std::fprintf(stderr, "velmo-sim: %s\n", why.c_str());
    return 2;
  }

  if (!busLayout.empty()) {
    std::vector<velmo::sim::BusDrive> entries;
    if (!velmo::sim::ParseBus(busLayout, false, &entries, &why)) Usage(why);
    if (modelGiven) Usage("--bus gives each drive its model: leave out --model");
    // Members are destroyed in reverse order, so the server stops its thread before the drive it
    // refers to goes away; keep server after drive.
    struct Served {
      int port;
      std::unique_ptr<velmo::sim::Drive> drive;
      std::unique_ptr<velmo::sim::PtyServer> server;
    };
    // The drives live behind pointers because each server holds a reference to its drive, which
    // must stay valid when the vector grows and moves its elements.
    std::vector<Served> bus;
    for (velmo::sim::BusDrive& entry : entries) {
      // These three settings are shared by the row; model, firmware and serial number come from
      // the layout entry. The combination is new, hence the second validation.
      entry.config.logic = config.logic;
      entry.config.setupSwitches = config.setupSwitches;
      entry.config.feedback = config.feedback;
      if (!velmo::sim::ValidateConfig(entry.config, &why)) Usage(why);
      // The server stays null until all drives are ready, so an error while loading a state
      // returns with no thread running.
      Served served{entry.address, std::make_unique<velmo::sim::Drive>(entry.config), nullptr};
      velmo::sim::Drive& drive = *served.drive;
      drive.AttachProgrammingEngine(
          std::make_shared<velmo::sim::VirtualProgrammingEngine>(entry.config.logic, isp));
      const std::string file = velmo::sim::BusStateFile(statePath, false, entry.address);
      // A file that cannot be opened means a drive without saved state and is no error; only one
      // that opens but fails to load stops the program.
      if (!statePath.empty() && std::ifstream(file).good() && !drive.LoadState(file)) {
        std::fprintf(stderr, "velmo-sim: cannot load the state file %s\n", file.c_str());
        return 1;
      }
      if (eepromDelay >= 0) drive.SetEepromDelayMs(eepromDelay);
      drive.DropEveryNth(dropEvery);
      for (const Alternation& alt : alternations) {
        drive.Alternate(alt.reg, static_cast<uint8_t>(alt.a), static_cast<uint8_t>(alt.b));
      }
      for (int reg : ignored) drive.IgnoreWrites(reg);
      for (const velmo::sim::LiveScript& script : scripts) drive.Script(script);
      drive.NeverComplete(neverCompletes);
      drive.ReplyDelayMs(replyDelay);
      bus.push_back(std::move(served));
    }
    if (!statePath.empty()) {
      // The states are saved only at exit: find out now that they can be.
      const std::string probe = statePath + "/.velmo-sim-probe";
      std::ofstream writable(probe);
      if (!writable) {
        std::fprintf(stderr, "velmo-sim: cannot write state files in the folder %s\n",
                     statePath.c_str());
        return 1;
      }
      writable.close();
      std::remove(probe.c_str());
    }
    // Comes before the first server thread and before the paths are announced, so it is in place
    // by the time a script knows there is something to stop.
    velmo::platform::CatchTerminationSignals();
    std::string lines;
    for (Served& served : bus) {
      served.server = std::make_unique<velmo::sim::PtyServer>(*served.drive, options);
      if (!served.server->Start()) {
        std::fprintf(stderr, "velmo-sim: cannot open a pseudo-terminal\n");
        for (Served& s2 : bus) {
          // Drives further down the row have no server yet. The one whose Start just failed can be
          // stopped too: it has no thread to join.
          if (s2.server) s2.server->Stop();
        }
        return 1;
      }
      lines += "VELMO_COM" + std::to_string(served.port) + "=" + served.server->DevicePath() + "\n";
    }
    // Written only after all servers are up, so a script that finds the file can open any port
    // named in it.
    if (!linkPath.empty() && !WriteLinkFile(linkPath, lines)) {
      std::fprintf(stderr, "velmo-sim: cannot write the link file %s\n", linkPath.c_str());
      for (Served& served : bus) served.server->Stop();
      return 1;
    }
    // The flush matters when the output is a pipe: the program now blocks, and buffered lines
    // would not reach the reader.
    std::cout << lines << std::flush;
    velmo::platform::WaitForTerminationSignal();
    int status = 0;
    for (Served& served : bus) {
      // Stop joins the server thread, so nothing changes the drive while it is saved. A failed
      // save sets the status but does not keep the remaining drives from being stopped and saved.
      served.server->Stop();
      const std::string file = velmo::sim::BusStateFile(statePath, false, served.port);
      if (!statePath.empty() && !served.drive->SaveState(file)) {
        std::fprintf(stderr, "velmo-sim: cannot save the state file %s\n", file.c_str());
        status = 1;
      }
    }
    if (!linkPath.empty()) std::remove(linkPath.c_str());
    return status;
  }

  velmo::sim::Drive drive(config);
  // Attached before the state is loaded: the state holds the engine's flash.
  drive.AttachProgrammingEngine(std::make_shared<velmo::sim::VirtualProgrammingEngine>(config.logic, isp));
  if (!statePath.empty()) {
    std::ifstream probe(statePath);
    const bool existed = probe.good();
    if (existed) {
      probe.close();
      if (!drive.LoadState(statePath)) {
        std::fprintf(stderr, "velmo-sim: cannot load the state file %s\n", statePath.c_str());
        return 1;
      }
      // The drive shows the model code its EEPROM holds (cell 3, bits 7-3).
      const int saved = drive.Cell(3).data >> 3;
      // A cell value of 0xE0 shifts down to model 28, so --model 26 would warn here. The saved
      // model wins and the program carries on.
      if (modelGiven && saved != config.model) {
        std::fprintf(stderr,
                     "velmo-sim: warning: the state file %s holds model %d; the drive shows it, not --model %d\n",
                     statePath.c_str(), saved, config.model);
      }
    }
    // The state is saved only at exit: find out now, not after a whole
    // session, that it cannot be. Appending changes nothing in a file that
    // exists; one made just for the test is removed again.
    std::ofstream writable(statePath, std::ios::app);
    if (!writable) {
      std::fprintf(stderr, "velmo-sim: cannot write the state file %s\n", statePath.c_str());
      return 1;
    }
    writable.close();
    if (!existed) std::remove(statePath.c_str());
  }
  if (eepromDelay >= 0) drive.SetEepromDelayMs(eepromDelay);
  drive.DropEveryNth(dropEvery);
  for (const Alternation& alt : alternations) {
    drive.Alternate(alt.reg, static_cast<uint8_t>(alt.a), static_cast<uint8_t>(alt.b));
  }
  for (int reg : ignored) drive.IgnoreWrites(reg);
  for (const velmo::sim::LiveScript& script : scripts) drive.Script(script);
  drive.NeverComplete(neverCompletes);
  drive.ReplyDelayMs(replyDelay);

  velmo::platform::CatchTerminationSignals();
  // Declared after the drive it refers to, so that it is destroyed first, also on the early
  // returns below.
  velmo::sim::PtyServer server(drive, options);
  if (!server.Start()) {
    std::fprintf(stderr,
                 "velmo-sim: cannot open a pseudo-terminal (Windows has none: there velmo --sim "
                 "runs the virtual drive inside the tool)\n");
    return 1;
  }
  const std::string path = server.DevicePath();
  if (!linkPath.empty() && !WriteLinkFile(linkPath, path + "\n")) {
    std::fprintf(stderr, "velmo-sim: cannot write the link file %s\n", linkPath.c_str());
    server.Stop();
    return 1;
  }
  std::cout << path << std::endl;

  // The main thread only waits from here; requests are answered on the server's own thread.
  velmo::platform::WaitForTerminationSignal();
  server.Stop();

  int status = 0;
  if (!statePath.empty() && !drive.SaveState(statePath)) {
    std::fprintf(stderr, "velmo-sim: cannot save the state file %s\n", statePath.c_str());
    status = 1;
  }
  // Removed even when saving failed, since the path in it no longer leads to a served terminal.
  if (!linkPath.empty()) std::remove(linkPath.c_str());
  return status;
}
