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

#include "commvelmo/state.h"
#include "platform/serial.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/connection.h"
#include "velmo.h"
#include "velmo/online/register_map.h"

namespace velmo::tool {

namespace {

// One register exchange seen on the serial line.
struct TracedExchange {
  bool write = false;
  uint8_t reg = 0;
  uint8_t value = 0;     // data written, or the byte read
  bool answered = false;
};

// Serial port decorator that records the two-byte register requests and their
// replies passing through it.
class TracingPort : public platform::SerialPort {
 public:
  TracingPort(std::unique_ptr<platform::SerialPort> inner,
              std::shared_ptr<std::vector<TracedExchange>> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  bool Apply(const platform::SerialSettings& settings) override { return inner_->Apply(settings); }
  bool SetTimeouts(const platform::SerialTimeouts& timeouts) override {
    return inner_->SetTimeouts(timeouts);
  }
  bool ClearError(platform::SerialStatus* status) override { return inner_->ClearError(status); }
  bool ClearErrorBeforeSend(platform::SerialStatus* status) override {
    return inner_->ClearErrorBeforeSend(status);
  }
  bool Write(const uint8_t* data, uint32_t size) override {
    const bool ok = inner_->Write(data, size);
    if (ok && size == 2) {
      TracedExchange e;
      e.write = (data[0] & 1) != 0;
      e.reg = static_cast<uint8_t>(data[0] >> 1);
      e.value = e.write ? data[1] : 0;
      log_->push_back(e);
      awaiting_ = true;
    }
    return ok;
  }
  int ReadByte(uint8_t* byte) override {
    const int got = inner_->ReadByte(byte);
    if (got == 1 && awaiting_ && !log_->empty()) {
      TracedExchange& e = log_->back();
      if (!e.write) e.value = *byte;
      e.answered = true;
      awaiting_ = false;
    }
    return got;
  }
  bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) override {
    return inner_->Read(data, size, got, waitMs);
  }
  bool FlushOutput() override { return inner_->FlushOutput(); }

 private:
  std::unique_ptr<platform::SerialPort> inner_;
  std::shared_ptr<std::vector<TracedExchange>> log_;
  bool awaiting_ = false;
};

// The open link of a command, with the register trace when --trace is given.
class TracedLink {
 public:
  bool Open(const Options& options) {
    if (!link_.Open(options)) return false;
    if (options.trace) {
      std::unique_ptr<platform::SerialPort>& port = comm::Comm().port;
      if (port) port = std::make_unique<TracingPort>(std::move(port), log_);
    }
    return true;
  }

  // Prints the registers touched so far (nothing without --trace).
  void PrintTrace(const Options& options) const {
    if (!options.trace) return;
    std::printf("registers touched (%zu exchanges):\n", log_->size());
    for (const TracedExchange& e : *log_) {
      if (!e.answered) {
        std::printf("  %-5s %3u  (no reply)\n", e.write ? "write" : "read", e.reg);
      } else if (e.write) {
        std::printf("  write %3u <- 0x%02X\n", e.reg, e.value);
      } else {
        std::printf("  read  %3u -> 0x%02X\n", e.reg, e.value);
      }
    }
  }

 private:
  Connection link_;
  std::shared_ptr<std::vector<TracedExchange>> log_ = std::make_shared<std::vector<TracedExchange>>();
};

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
  auto gui = std::make_shared<bool>(false);
  auto args = std::make_shared<Args>();
  CLI::App* mode =
      AddCommand(app,
                 {"mode", "[--gui] [OPMODE]",
                  "the drive's control mode; with OPMODE, set OpMode first"},
                 [&options, gui, args] { return RunMode(options, *gui, *args); });
  mode->add_flag("--gui", *gui, "the control mode as the screens show it (position apart)");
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
  const online::RegEntry* entry = online::FindRegEntry(args[0]);
  if (entry == nullptr) {
    return Fail("'" + args[0] + "' has no register map entry (see velmo vars)");
  }
  const std::string name(entry->name);
  TracedLink link;
  if (!link.Open(options)) return 1;
  int32_t raw = 0;
  const int32_t status = online::ReadLiveRaw(name, &raw);
  if (status != 1) {
    link.PrintTrace(options);
    return FailStatus("reading " + name, status);
  }
  std::printf("%s raw %d (0x%X)\n", name.c_str(), raw, static_cast<unsigned>(raw));
  link.PrintTrace(options);
  return 0;
}

}  // namespace velmo::tool
