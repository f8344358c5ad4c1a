// The tool's commands in one place, and the registry that runs the one the
// command line selected.
#include "tools/velmo/commands.h"

#include <CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <utility>

#include "tools/velmo/cmd_bus.h"
#include "tools/velmo/cmd_catalogue.h"
#include "tools/velmo/cmd_diagnostics.h"
#include "tools/velmo/cmd_flash.h"
#include "tools/velmo/cmd_journal.h"
#include "tools/velmo/cmd_report.h"
#include "tools/velmo/cmd_link.h"
#include "tools/velmo/cmd_motor.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/cmd_online.h"
#include "tools/velmo/cmd_online_model.h"
#include "tools/velmo/cmd_sets.h"
#include "tools/velmo/cmd_transfer.h"
#if defined(VELMO_HAVE_SERVE)
#include "tools/velmo/serve/cmd_serve.h"
#endif
#include "tools/velmo/typed_input.h"
#include "velmo.h"

namespace velmo::tool {

// Builds the tool's command set and runs the command that was chosen. Each registration creates a
// CLI11 subcommand and files its help data and run function in one process-wide map, keyed by the
// subcommand's address. Parsing then fills shared value holders through option callbacks,
// SelectedCommand finds the innermost command given, and RunCommand calls its function. Commands
// must therefore be added before the parse, and the app must live as long as the map is consulted.
void RegisterAllCommands(CLI::App& app, const Options& options) {
  // The order of these calls is the order of the commands in the main help, which walks the
  // subcommands as they were added.
  RegisterCatalogueCommands(app, options);    // vars, var, explain
  RegisterLinkCommands(app, options);         // reg, eeprom, version
  RegisterOnlineModelCommands(app, options);  // model, mode, raw
  RegisterOnlineCommands(app, options);       // get, set, info
  RegisterOfflineCommands(app, options);      // prop, enum
  RegisterDiagnosticsCommands(app, options);  // enabled, faults, sample, watch, unit
  RegisterSetCommands(app, options);          // save, load, defaults
  RegisterTransferCommands(app, options);     // read, write, backup, restore, diff
  RegisterMotorCommands(app, options);        // motor, tqk
  RegisterFlashCommands(app, options);        // flash make, program, verify, erase, config
  RegisterBusCommands(app, options);          // bus scan, backup, diff, restore
#if defined(VELMO_HAVE_SERVE)
  RegisterServeCommand(app, options);         // serve
#endif
  RegisterJournalCommands(app, options);      // history, undo
  RegisterReportCommands(app, options);       // report
}

// Returns the exit status as well as printing, so a command can end with "return Fail(...)".
int Fail(const std::string& message) {
  std::fprintf(stderr, "velmo: %s\n", message.c_str());
  return 1;
}

int FailStatus(const std::string& what, int status) {
  char text[120] = {};  // the library writes up to 120 bytes
  ErrorMessage_Velmo(status, text);
  std::fprintf(stderr, "velmo: %s failed: status %d: %s\n", what.c_str(), status, text);
  return 1;
}

namespace {

struct Registered {
  CommandInfo info;
  // Empty for a group; IsCommandGroup and RunCommand tell a group from a command by this alone.
  std::function<int()> run;
};

// The commands of the one command line a process reads.
std::map<const CLI::App*, Registered>& Registry() {
  // Built on first use. Map entries do not move when others are inserted, so the pointers InfoOf
  // hands out stay valid during later registrations.
  static std::map<const CLI::App*, Registered> registry;
  return registry;
}

}  // namespace

CLI::App* AddCommand(CLI::App& app, const CommandInfo& info, std::function<int()> run) {
  CLI::App* command = app.add_subcommand(info.name, info.summary);
  // Words that look like options are the command's to judge (a value such as
  // "-0.5", a name such as "--x"): they are left for it, not refused here.
  command->allow_extras();
  Registry()[command] = Registered{info, std::move(run)};
  return command;
}

void AddFreeArgs(CLI::App* command, std::shared_ptr<Args> args, const std::string& name,
                 const std::string& description) {
  // The callback shares ownership of args, so the words have somewhere to go after the registering
  // function has returned. With no words given, it does not run and args stays as it was.
  command->add_option_function<Args>(
      name, [args](const Args& words) { *args = words; }, description);
}

CLI::App* AddArgsCommand(CLI::App& app, const CommandInfo& info, const Options& options,
                         int (*run)(const Options& options, const Args& args)) {
  auto args = std::make_shared<Args>();
  // options is held by reference and must outlive the command; it is read when the command runs,
  // so it shows values parsed after registration. args is the same object the callback below
  // fills.
  CLI::App* command = AddCommand(app, info, [&options, args, run] { return run(options, *args); });
  AddFreeArgs(command, args, "ARGS", info.usage);
  return command;
}

// The value is written only after both checks pass, so an absent option leaves the caller's
// initial value as the default.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::shared_ptr<int64_t> value,
                       int64_t low, int64_t high, bool hex, const std::string& description) {
  return command
      ->add_option_function<std::string>(
          name,
          [name, value, low, high, hex](const std::string& text) {
            int64_t number = 0;
            // Parsed over the full int64_t range so that a number outside low to high gets the
            // range message: with 0 to 6, "7" is told the limits, while "abc" is told a number is
            // needed.
            if (!ParseWholeNumber(text, INT64_MIN, INT64_MAX, hex, &number)) {
              throw CLI::ValidationError("option " + name + " needs a number, not '" + text + "'");
            }
            if (number < low || number > high) {
              throw CLI::ValidationError("option " + name + " must be " + std::to_string(low) +
                                         " to " + std::to_string(high) + ", not " + text);
            }
            *value = number;
          },
          description)
      ->type_name("N")
      ->trigger_on_parse();
}

CLI::App* AddCommandGroup(CLI::App& app, const CommandInfo& info) {
  CLI::App* group = app.add_subcommand(info.name, info.summary);
  group->allow_extras();
  // Zero is allowed so that a bare group name gets through the parse and RunCommand can answer
  // with the list of its commands.
  group->require_subcommand(0, 1);
  Registry()[group] = Registered{info, nullptr};
  return group;
}

// Matching ignores case but stores the spelling from choices: "MFG" is kept as "mfg", so commands
// can compare the value exactly.
CLI::Option* AddChoice(CLI::App* command, const std::string& name,
                       std::shared_ptr<std::string> value, std::vector<std::string> choices,
                       const std::string& description) {
  std::string listed;  // "user, mfg" in the error
  std::string shape;   // "user|mfg" in the help
  for (const std::string& c : choices) {
    listed += (listed.empty() ? "" : ", ") + c;
    shape += (shape.empty() ? "" : "|") + c;
  }
  return command
      ->add_option_function<std::string>(
          name,
          [name, value, choices, listed](const std::string& text) {
            for (const std::string& c : choices) {
              // The sizes must match first, because std::equal reads as many characters from text
              // as c has.
              if (c.size() == text.size() &&
                  std::equal(c.begin(), c.end(), text.begin(), [](char a, char b) {
                    // The casts are needed because tolower is undefined for a negative char other
                    // than EOF.
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                  })) {
                *value = c;
                return;
              }
            }
            throw CLI::ValidationError("option " + name + " must be one of " + listed + ", not '" +
                                       text + "'");
          },
          description)
      ->type_name(shape)
      ->trigger_on_parse();
}

// Without a filter, get_subcommands gives only those seen in the parse. "motor show" descends
// through motor and returns show; "motor" alone returns the group itself; no command gives null.
const CLI::App* SelectedCommand(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) {
    if (Registry().count(sub) == 0) continue;
    const CLI::App* inner = SelectedCommand(*sub);
    return inner != nullptr ? inner : sub;
  }
  return nullptr;
}

bool IsCommandGroup(const CLI::App& command) {
  auto found = Registry().find(&command);
  return found != Registry().end() && !found->second.run;
}

int RunCommand(const CLI::App& command) {
  auto found = Registry().find(&command);
  if (found == Registry().end()) return Fail("no such command");
  if (!found->second.run) {
    // A group without one of its commands.
    std::string names;
    // The filter accepts every member, since the plain call would list only parsed ones, and here
    // there are none.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return Fail(command.get_name() + " needs one of its commands: " + names + " (see velmo " +
                command.get_name() + " --help)");
  }
  return found->second.run();
}

// Null for an app that was not registered, such as the root; the help code skips those.
const CommandInfo* InfoOf(const CLI::App* command) {
  auto found = Registry().find(command);
  return found == Registry().end() ? nullptr : &found->second.info;
}

}  // namespace velmo::tool
