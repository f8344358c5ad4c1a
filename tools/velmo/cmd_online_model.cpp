/*
 * Queries a drive for its model code, its control mode or a variable's raw value, and can list the
 * register exchanges behind the answer. Each command checks its arguments before it opens a
 * TracedLink, so a usage error never reaches the drive. Once the link is open, the trace is
 * printed on success and on failure alike, after the result or before the error.
 */
#include "tools/velmo/cmd_online_model.h"

#include <CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commvelmo/trace.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/names.h"
#include "velmo.h"
#include "velmo/online/raw_access.h"

namespace velmo::tool {

namespace {

// The open link of a command, with the register trace when --trace is given:
// the link tells each register exchange to the observer while it is open.
class TracedLink {
 public:
  TracedLink() = default;
  // The observer must go before the members do: log_ is destroyed before link_, so an exchange
  // made while the link closes would otherwise be recorded into a dead vector.
  ~TracedLink() {
    if (observing_) comm::SetExchangeObserver(nullptr, nullptr);
  }
  // The observer holds the address of this object's log_, so a copy could not take over the
  // registration.
  TracedLink(const TracedLink&) = delete;
  TracedLink& operator=(const TracedLink&) = delete;

  bool Open(const Options& options) {
    if (!link_.Open(options)) return false;
    if (options.trace) {
      // Set only after the link has opened, so exchanges made during the opening are not in the
      // trace.
      comm::SetExchangeObserver(&TracedLink::Record, &log_);
      observing_ = true;
    }
    return true;
  }

  // Prints the registers touched so far (nothing without --trace).
  void PrintTrace(const Options& options) const {
    if (!options.trace) return;
    std::printf("registers touched (%zu exchanges):\n", log_.size());
    for (const comm::RegisterExchange& e : log_) {
      // A failed exchange has no value worth showing. A good write of 5 to address 12 prints
      // "write  12 <- 0x05".
      if (e.status != 1) {
        std::printf("  %-5s %3d  (no reply)\n", e.write ? "write" : "read", e.address);
      } else if (e.write) {
        std::printf("  write %3d <- 0x%02X\n", e.address, e.value);
      } else {
        std::printf("  read  %3d -> 0x%02X\n", e.address, e.value);
      }
    }
  }

 private:
  // Static, so that it can be passed as a plain function pointer; context is the log_ given to
  // SetExchangeObserver.
  static void Record(const comm::RegisterExchange& exchange, void* context) {
    static_cast<std::vector<comm::RegisterExchange>*>(context)->push_back(exchange);
  }

  Connection link_;
  std::vector<comm::RegisterExchange> log_;
  bool observing_ = false;
};

// Without gui the drive's mode 1 covers both velocity and position, so the text must name both.
const char* ModeText(int32_t mode, bool gui) {
  switch (mode) {
    case 0: return "torque";
    case 1: return gui ? "velocity" : "velocity or position";
    case 2: return "position";
    default: return "unknown";
  }
}

}  // namespace

void RegisterOnlineModelCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app, {"model", "", "the drive's model code"}, options, RunModel);
  // The flag and the words are filled when the command line is parsed, after this function has
  // returned; the shared pointers keep them alive for the handler. options is captured by
  // reference and must outlive the app.
  auto gui = std::make_shared<bool>(false);
  auto args = std::make_shared<Args>();
  CLI::App* mode =
      AddCommand(app,
                 {"mode", "[--gui] [OPMODE]",
                  "the drive's control mode; with OPMODE, set OpMode first"},
                 [&options, gui, args] { return RunMode(options, *gui, *args); });
  mode->add_flag("--gui", *gui, "tell position (2) from velocity (1)");
  AddFreeArgs(mode, args, "OPMODE", "an OpMode as a number or a text");
  AddArgsCommand(app, {"raw", "NAME", "a variable's raw value read from the drive's registers"},
                 options, RunRaw);
}

int RunModel(const Options& options, const Args& args) {
  if (!args.empty()) return Fail("usage: velmo model");
  TracedLink link;
  if (!link.Open(options)) return 1;
  int32_t model = 0;
  const int32_t status = GetModelOnline_Velmo(&model);
  if (status != 1) {
    link.PrintTrace(options);
    return FailStatus("reading the drive's model", status);
  }
  std::printf("model %d\n", model);
  link.PrintTrace(options);
  return 0;
}

int RunMode(const Options& options, bool gui, const Args& args) {
  bool set = false;
  int32_t opMode = 0;
  for (const std::string& arg : args) {
    // Accepts one OPMODE at most, as a number first and then as a text. With "mode 2 3" the 2 is
    // taken, and the 3 matches neither branch and ends in the usage error.
    if (!set && ParseInt32(arg, &opMode)) {
      set = true;
    } else if (auto choice = set ? std::nullopt : ChoiceInAnyCase("OpMode", arg)) {
      opMode = *choice;  // an OpMode text, as "velmo enum OpMode" lists them
      set = true;
    } else {
      return Fail("usage: velmo mode [--gui] [OPMODE]");
    }
  }
  TracedLink link;
  if (!link.Open(options)) return 1;
  // OpMode is written before the mode is read, so the line printed reflects the new setting.
  if (set) {
    const int32_t status = SetOpModeOnline_Velmo(opMode);
    if (status != 1) {
      link.PrintTrace(options);
      return FailStatus("setting OpMode " + std::to_string(opMode), status);
    }
  }
  int32_t mode = 0;
  const int32_t status = gui ? GetModeOnline_GUI_Velmo(&mode) : GetModeOnline_Velmo(&mode);
  if (status != 1) {
    link.PrintTrace(options);
    return FailStatus("reading the drive's mode", status);
  }
  std::printf("control mode %d (%s)\n", mode, ModeText(mode, gui));
  link.PrintTrace(options);
  return 0;
}

int RunRaw(const Options& options, const Args& args) {
  if (args.size() != 1) return Fail("usage: velmo raw NAME");
  const std::string name = online::RawVariableName(args[0]);
  if (name.empty()) {
    // Tells a name that is no variable from a variable that has no registers to read.
    if (!IsVariableName(args[0])) return FailUnknownVariable(args[0]);
    return Fail("'" + args[0] + "' has no register map entry (see velmo vars)");
  }
  TracedLink link;
  if (!link.Open(options)) return 1;
  int32_t raw = 0;
  const int32_t status = online::ReadRawValue(name, &raw);
  if (status != 1) {
    link.PrintTrace(options);
    return FailStatus("reading " + name, status);
  }
  // The cast shows a negative value as its 32-bit pattern: -2 prints as "raw -2 (0xFFFFFFFE)".
  std::printf("%s raw %d (0x%X)\n", name.c_str(), raw, static_cast<unsigned>(raw));
  link.PrintTrace(options);
  return 0;
}

}  // namespace velmo::tool
