#include "tools/velmo/cmd_diagnostics.h"

#include <CLI.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/names.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/jobs/fault_history.h"
#include "velmo/image/link_queries.h"

namespace velmo::tool {

namespace {

// Serves both as the number of readings kept for each watched variable and as the width of its
// sparkline, so nothing is stored that is not drawn.
constexpr std::size_t kTrendWidth = 24;

// Up to ten significant digits, without trailing zeros. Negative zero compares equal to 0 and is
// replaced, so it prints as "0" and not "-0".
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v == 0 ? 0.0 : v);
  return text;
}

// Two digits for the low byte only: -1 gives "FF" and 0x105 gives "05".
std::string Hex2(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

// The catalogue's spelling of a typed name, or empty with the error printed.
std::string KnownName(const std::string& typed) {
  const std::string name = CatalogueSpelling(typed);
  char check[64] = {};
  if (!GetStdVarName_Velmo(name.c_str(), check)) {
    FailUnknownVariable(typed);
    return "";
  }
  return name;
}

// A numeric variable for sampling: not one of the two texts.
std::string NumericName(const std::string& typed) {
  const std::string name = KnownName(typed);
  // An empty name from KnownName matches neither text and is passed on as it is, so its error is
  // not printed twice.
  if (name == "SerialNum" || name == "VerLW") {
    Fail(name + " is a text, not a number that can be sampled");
    return "";
  }
  return name;
}

// Drops leading blanks only; blanks at the end stay. A text of nothing but blanks becomes empty.
std::string Trimmed(const std::string& unit) {
  const std::size_t first = unit.find_first_not_of(' ');
  return first == std::string::npos ? "" : unit.substr(first);
}

// The unit text of a variable for the drive, without its leading blank.
std::string DriveUnit(const std::string& name) {
  const char* unit = catalogue::UnitFor(name, 0);
  // The null test is needed because Trimmed takes a std::string, which must not be built from a
  // null pointer.
  return unit != nullptr ? Trimmed(unit) : "";
}

// Opens the caller's link, so the connection lives as long as the handler's local object. The
// offline case is refused with a message naming the command. RefreshModelAndMode runs only after a
// successful Open, and callers return 1 on false without printing anything more.
bool OpenDrive(Connection& link, const Options& options, const char* command) {
  if (IsOffline(options)) {
    Fail(std::string(command) + " reads the drive; give --port, --sim or --fieldbus");
    return false;
  }
  return link.Open(options) && RefreshModelAndMode();
}

// --- enabled ---------------------------------------------------------------------

const char* EnabledText(int32_t flag) {
  switch (flag) {
    case 1: return "enabled";
    case 0: return "disabled";
    case -1: return "not applicable";
    default: return "?";
  }
}

// Node 0 is asked over the link, while nodes 1 to 6 are answered without opening it. Both ways
// meet again where the names are collected, and the node number goes along with each query.
int RunEnabled(const Options& options, const Args& args) {
  if (options.node < 0 || options.node > 6) {
    return Fail("--node must be 0 to 6, not " + std::to_string(options.node));
  }
  Connection link;
  if (options.node == 0) {
    if (IsOffline(options)) {
      return Fail("node 0 is the drive on the link: give --port, --sim or --fieldbus, or --node 1 to 6");
    }
    if (!link.Open(options)) return 1;
    // The TQK selection of older logic asks the firmware version, which the
    // library knows once it has read it.
    char version[25] = {};
    GetStringOnline_Velmo("VerLW", "", version);
  } else {
    // These options are refused instead of being dropped silently, so a user does not take the
    // answer for that of another model or logic version.
    if (!options.logic.empty() || !options.model.empty()) {
      return Fail("enabled takes --node and --drive-type; the offline image holds its initial values");
    }
    if (!options.driveType.empty()) {
      // Zero stands for "no word matched". The words give 1 or 2, any other text is tried as a
      // number, and text that is no number leaves 0. That value still goes to SetDriveType_Velmo,
      // whose status decides whether the command goes on.
      int32_t type = 0;
      if (options.driveType == "analog" || options.driveType == "ANL") type = 1;
      if (options.driveType == "fieldbus" || options.driveType == "FBN") type = 2;
      if (type == 0 && !ParseInt32(options.driveType, &type)) type = 0;
      SetNode_Velmo(static_cast<uint32_t>(options.node));
      const int32_t status = SetDriveType_Velmo(type);
      if (status != 1) return FailStatus("setting the drive type '" + options.driveType + "'", status);
    }
  }
  std::vector<std::string> names;
  for (const std::string& typed : args) {
    const std::string name = KnownName(typed);
    if (name.empty()) return 1;
    names.push_back(name);
  }
  // Without names the whole catalogue is listed. Variable numbers start at 1 and include
  // GetVarNum_Velmo() itself; a number that yields no name is skipped.
  if (names.empty()) {
    for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
      char name[32] = {};
      if (GetVarName_Velmo(n, name)) names.push_back(name);
    }
  }
  // A variable the library cannot answer for shows its status; when it can
  // answer for none (the drive does not respond), the command fails.
  Table table({{"Name"}, {"Node " + std::to_string(options.node)}, {"Kind"}});
  int32_t lastFailure = 1;
  std::size_t failures = 0;
  for (const std::string& name : names) {
    int32_t flag = 0;
    int32_t type = 0;
    const int32_t enabled = GetParamEnabled_Velmo(name.c_str(), options.node, &flag);
    const int32_t kind = GetParamStaticOrDynamic_Velmo(name.c_str(), &type);
    if (enabled != 1 || kind != 1) {
      // Counted once per variable even when both queries fail, so the total can be compared with
      // names.size(). If both fail, the status of the enabled query is the one kept.
      ++failures;
      lastFailure = enabled != 1 ? enabled : kind;
    }
    table.AddRow({name, enabled == 1 ? EnabledText(flag) : "status " + std::to_string(enabled),
                  kind == 1 ? (type == 1 ? "dynamic" : "static") : "status " + std::to_string(kind)});
  }
  if (failures == names.size()) return FailStatus("enabled", lastFailure);
  table.Print();
  return 0;
}

// --- faults ----------------------------------------------------------------------

// The history is read so that a byte lost on a noisy line fails the command
// rather than leave an entry out or show it wrong (velmo/jobs/fault_history.h).
int RunFaults(const Options& options, const Args& args) {
  if (!args.empty()) return Fail("usage: velmo faults");
  Connection link;
  if (!OpenDrive(link, options, "faults")) return 1;
  std::vector<jobs::FaultEntry> entries;
  std::string where;
  const int32_t status = jobs::ReadFaultHistory(&entries, &where);
  if (status != 1) return FailStatus("reading " + where, status);
  if (entries.empty()) {
    std::printf("no faults recorded\n");
    return 0;
  }
  Table table({{"#", Align::right}, {"Entry", Align::right}, {"Code", Align::right}, {"Fault"},
               {"Bytes"}});
  int shown = 0;
  for (const jobs::FaultEntry& e : entries) {
    std::string hex;
    for (uint8_t b : e.bytes) hex += (hex.empty() ? "" : " ") + Hex2(b);
    table.AddRow({std::to_string(++shown), std::to_string(e.entry), std::to_string(e.bytes[0]),
                  e.text, hex});
  }
  table.Print();
  return 0;
}

// --- sample ----------------------------------------------------------------------

int RunSample(const Options& options, const Args& args) {
  if (args.size() != 2) return Fail("usage: velmo sample NAME COUNT");
  // NumericName has already printed its error when it returns an empty name, which is why the next
  // line just returns 1.
  const std::string name = NumericName(args[0]);
  if (name.empty()) return 1;
  int64_t count = 0;
  // The upper limit also makes the cast to int32_t below lossless.
  if (!ParseWholeNumber(args[1], 1, 1000000, false, &count)) {
    return Fail("COUNT must be a number of samples, 1 to 1000000, not '" + args[1] + "'");
  }
  Connection link;
  if (!OpenDrive(link, options, "sample")) return 1;
  double mean = 0, spread = 0;
  char unit[16] = {};
  const int32_t status =
      GetParmMeanRMS_Velmo(name.c_str(), static_cast<int32_t>(count), &mean, &spread, unit);
  // Status 99 is let through next to 1, and its mean and spread are printed in the same way.
  if (status != 1 && status != 99) return FailStatus("sampling " + name, status);
  const std::string u = Trimmed(unit);
  // The blank belongs to the suffix, so a variable without a unit prints no stray blank before the
  // comma.
  const std::string suffix = u.empty() ? "" : " " + u;
  std::printf("%s: mean %s%s, spread %s%s over %lld samples\n", name.c_str(), Number(mean).c_str(),
              suffix.c_str(), Number(spread).c_str(), suffix.c_str(),
              static_cast<long long>(count));
  return 0;
}

// --- watch -----------------------------------------------------------------------

struct Watched {
  // The catalogue's spelling, used for the library calls as well as for the column or row title.
  std::string name;
  std::string unit;
  double value = 0;
  // The lowest and highest reading of the whole run, not just of the recent ones. The first sample
  // overwrites both zeros; otherwise a variable that stays around 300 would show a minimum of 0.
  double low = 0;
  double high = 0;
  // Oldest first, at most kTrendWidth readings.
  std::deque<double> recent;
};

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string RenderView(const std::vector<Watched>& watched) {
  Table table({{"Name"}, {"Value", Align::right}, {"Unit"}, {"Min", Align::right},
               {"Max", Align::right}, {"Recent"}});
  for (const Watched& w : watched) {
    // Sparkline takes a vector, so the deque is copied for each drawing.
    const std::vector<double> recent(w.recent.begin(), w.recent.end());
    table.AddRow({w.name, Number(w.value), w.unit, Number(w.low), Number(w.high),
                  Sparkline(recent, kTrendWidth)});
  }
  return table.Render();
}

// Settles all names, opens the drive, then reads every variable once per round and prints one CSV
// line or one table. A count of 0 runs until the process is stopped. A reading that fails ends the
// command, even if the other variables can still be read.
int RunWatch(const Options& options, const Args& args, int64_t everyMs, int64_t count) {
  if (args.empty()) return Fail("usage: velmo watch NAME... [--every MS] [--count N]");
  std::vector<Watched> watched;
  for (const std::string& typed : args) {
    Watched w;
    w.name = NumericName(typed);
    if (w.name.empty()) return 1;
    watched.push_back(w);
  }
  Connection link;
  if (!OpenDrive(link, options, "watch")) return 1;
  // Looked up only now, after OpenDrive has refreshed the model and mode.
  for (Watched& w : watched) w.unit = DriveUnit(w.name);

  // Chooses between three kinds of output: CSV when stdout is not a terminal, a fresh table per
  // sample on a plain terminal, and one table drawn over in place where cursor control can be
  // switched on.
  const bool screen = platform::IsTerminal(platform::StdStream::output);
  // A terminal without cursor control gets a new table per sample.
  const bool redraw = screen && platform::EnableScreenControl(platform::StdStream::output);
  if (!screen) {
    std::string header = "time_s";
    for (const Watched& w : watched) header += "," + CsvField(w.name);
    std::printf("%s\n", header.c_str());
  } else {
    std::printf("every %lld ms%s\n", static_cast<long long>(everyMs),
                count == 0 ? ", Ctrl-C ends" : "");
  }
  // Output to a pipe is normally held back until a buffer fills; flushing lets the reader see the
  // header before the first sample.
  std::fflush(stdout);
  std::size_t drawnLines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t k = 0; count == 0 || k < count; ++k) {
    // Due times count from the start, not from the last sample, so the time spent reading does not
    // add up: at 500 ms the sample with k = 3 is due at 1500 ms. A sample that is already late is
    // taken at once, and the following ones run without a pause until the schedule is met again.
    // An interval of 0 reads as fast as the link allows.
    const auto due = start + std::chrono::milliseconds(everyMs * k);
    std::this_thread::sleep_until(due);
    // Taken once before the readings, so a CSV line carries a single time although its variables
    // are read one after another.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Watched& w : watched) {
      double v = 0;
      const int32_t status = GetVariableOnline_Velmo(w.name.c_str(), &v);
      if (status != 1) return FailStatus("reading " + w.name, status);
      w.value = v;
      w.low = k == 0 ? v : std::min(w.low, v);
      w.high = k == 0 ? v : std::max(w.high, v);
      w.recent.push_back(v);
      // One reading goes in per round, so removing one is enough to hold the limit.
      if (w.recent.size() > kTrendWidth) w.recent.pop_front();
    }
    if (!screen) {
      char time[32];
      std::snprintf(time, sizeof time, "%.3f", seconds);
      std::string line = time;
      for (const Watched& w : watched) line += "," + Number(w.value);
      std::printf("%s\n", line.c_str());
    } else {
      const std::string view = RenderView(watched);
      if (!redraw) {
        std::printf("%s\n", view.c_str());
      } else {
        // Back to the top of the table drawn last, then over it line by line.
        if (drawnLines > 0) std::printf("\x1b[%zuA", drawnLines);
        // Counted anew while drawing, since the next round moves the cursor up by exactly the
        // number of lines printed in this one.
        drawnLines = 0;
        std::size_t from = 0;
        while (from < view.size()) {
          std::size_t end = view.find('\n', from);
          // Covers a last line without a line break. Here from then moves past the end of the view
          // and the loop stops.
          if (end == std::string::npos) end = view.size();
          // Each line is cleared before it is written; otherwise a shorter row would leave the
          // tail of the longer one that stood there.
          std::printf("\r\x1b[2K%s\n", view.substr(from, end - from).c_str());
          ++drawnLines;
          from = end + 1;
        }
      }
    }
    std::fflush(stdout);
  }
  return 0;
}

// --- unit ------------------------------------------------------------------------

bool ParseAll(const Args& args, std::size_t from, std::vector<int32_t>* numbers) {
  // Appends the numbers from args[from] on, so the word at index i lands at i - from. For "write 5
  // 7" with from = 1 the result is 5 and 7. A bad word stops the loop with its error already
  // printed.
  for (std::size_t i = from; i < args.size(); ++i) {
    int32_t v = 0;
    if (!ParseInt32(args[i], &v)) {
      Fail("'" + args[i] + "' is not a number (decimal or 0x hex)");
      return false;
    }
    numbers->push_back(v);
  }
  return true;
}

// The argument count is tied to the verb here, which is what makes n[0] valid in both forms and
// n[1] valid when writing.
int RunUnitFpga(const Options& options, const Args& args) {
  const bool read = args.size() == 2 && args[0] == "read";
  const bool write = args.size() == 3 && args[0] == "write";
  if (!read && !write) return Fail("usage: velmo unit fpga read ADDR | write ADDR VALUE");
  std::vector<int32_t> n;
  if (!ParseAll(args, 1, &n)) return 1;
  Connection link;
  if (IsOffline(options)) return Fail("unit reads the drive; give --port, --sim or --fieldbus");
  // Opened directly and not through OpenDrive, so model and mode are not refreshed for raw access.
  if (!link.Open(options)) return 1;
  if (read) {
    int32_t value = 0;
    const int32_t status = ReadUnitFPGA_Velmo(n[0], &value);
    if (status != 1) return FailStatus("unit fpga read " + args[1], status);
    std::printf("register %d = %d (0x%s)\n", n[0], value, Hex2(value).c_str());
    return 0;
  }
  const int32_t status = WriteUnitFPGA_Velmo(n[0], n[1]);
  if (status != 1) return FailStatus("unit fpga write " + args[1] + " " + args[2], status);
  std::printf("register %d <- %d (0x%s)\n", n[0], n[1], Hex2(n[1]).c_str());
  return 0;
}

// Works like the FPGA command, but a cell carries a register tag beside its data. Reading returns
// both, and writing takes the tag before the value, so n[1] is the tag and n[2] the data.
int RunUnitEeprom(const Options& options, const Args& args) {
  const bool read = args.size() == 2 && args[0] == "read";
  const bool write = args.size() == 4 && args[0] == "write";
  if (!read && !write) return Fail("usage: velmo unit eeprom read CELL | write CELL TAG VALUE");
  std::vector<int32_t> n;
  if (!ParseAll(args, 1, &n)) return 1;
  Connection link;
  if (IsOffline(options)) return Fail("unit reads the drive; give --port, --sim or --fieldbus");
  if (!link.Open(options)) return 1;
  if (read) {
    int32_t tag = 0, data = 0;
    const int32_t status = ReadUnitEEPROM_Velmo(n[0], &tag, &data);
    if (status != 1) return FailStatus("unit eeprom read " + args[1], status);
    std::printf("cell %d: data %d (0x%s), register tag %d\n", n[0], data, Hex2(data).c_str(), tag);
    return 0;
  }
  const int32_t status = WriteUnitEEPROM_Velmo(n[0], n[1], n[2]);
  if (status != 1) {
    return FailStatus("unit eeprom write " + args[1] + " " + args[2] + " " + args[3], status);
  }
  std::printf("cell %d <- data %d (0x%s), register tag %d\n", n[0], n[2], Hex2(n[2]).c_str(), n[1]);
  return 0;
}

}  // namespace

std::string Sparkline(const std::vector<double>& values, std::size_t width) {
  static const char* const kLevels[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                        "\u2585", "\u2586", "\u2587", "\u2588"};
  // Keeps the latest values: 30 values at width 24 start at index 6.
  const std::size_t from = values.size() > width ? values.size() - width : 0;
  // Catches an empty series as well as a width of 0. Past this line the range has at least one
  // value, which the dereferences of lo and hi below need.
  if (from >= values.size()) return "";
  const auto [lo, hi] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                                            values.end());
  std::string line;
  for (std::size_t i = from; i < values.size(); ++i) {
    std::size_t level = 3;
    // A flat series would divide by zero here, so it keeps the preset level.
    if (*hi > *lo) {
      const double share = (values[i] - *lo) / (*hi - *lo);
      // The share runs from 0 to 1 and is cut into eight steps. With values between 0 and 10, a 5
      // gives 0.5 * 8 = 4, the fifth level; the maximum gives 8 and is held at 7, the last index.
      level = std::min<std::size_t>(7, static_cast<std::size_t>(share * 8));
    }
    line += kLevels[level];
  }
  return line;
}

// The handlers run after this function has returned and refer to options by reference, so options
// must outlive the app's parsing.
void RegisterDiagnosticsCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app,
                 {"enabled", "[NAME...]",
                  "whether variables apply to the node (enabled, disabled, not applicable), "
                  "static or dynamic"},
                 options, RunEnabled);
  AddArgsCommand(app, {"faults", "", "the drive's fault history, newest first"}, options,
                 RunFaults);
  AddArgsCommand(app, {"sample", "NAME COUNT", "mean and spread of COUNT readings of a variable"},
                 options, RunSample);
  // Shared ownership keeps these values alive in the watch callback after this function returns.
  // The callback reads them when it runs, so it sees what was typed, or the defaults set here.
  auto every = std::make_shared<int64_t>(500);
  auto count = std::make_shared<int64_t>(0);
  auto args = std::make_shared<Args>();
  CLI::App* watch = AddCommand(
      app,
      {"watch", "NAME... [--every MS] [--count N]",
       "a live view of variables (a table on a terminal, CSV lines through a pipe)"},
      [&options, every, count, args] { return RunWatch(options, *args, *every, *count); });
  // The limits on both options also keep everyMs * k in RunWatch far inside 64 bits for a counted
  // run: 3600000 * 100000000 is 3.6e14.
  AddNumber(watch, "--every", every, 0, 3600000, false, "milliseconds between samples (500)");
  AddNumber(watch, "--count", count, 0, 100000000, false, "samples to take (0: until Ctrl-C)");
  AddFreeArgs(watch, args, "NAME", "variables to watch");
  CLI::App* unit =
      AddCommandGroup(app, {"unit", "fpga|eeprom read|write ...", "raw service access to the drive"});
  AddArgsCommand(*unit, {"fpga", "read ADDR | write ADDR VALUE", "an FPGA register"}, options,
                 RunUnitFpga);
  AddArgsCommand(*unit, {"eeprom", "read CELL | write CELL TAG VALUE", "an EEPROM cell"}, options,
                 RunUnitEeprom);
}

}  // namespace velmo::tool
