// Commands of the velmo tool.
//
// Adding a command
// ----------------
// 1. Write tools/velmo/cmd_<topic>.cpp (and a header declaring one function):
//
//      void RegisterMotorCommands(CLI::App& app, const Options& options) {
//        CLI::App* motor = AddCommandGroup(app, {"motor", "show|read|write|check",
//                                                "the motor data memory of the drive"});
//        auto all = std::make_shared<bool>(false);
//        auto args = std::make_shared<Args>();
//        CLI::App* show = AddCommand(*motor, {"show", "[--all] [NAME...]", "the motor data"},
//            [&options, all, args] { return RunMotorShow(options, *all, *args); });
//        show->add_flag("--all", *all, "every item");  // its own options, with help
//        AddFreeArgs(show, args, "NAME", "motor data items");
//        // A command that takes only words (NAME..., read ADDR) is one line:
//        AddArgsCommand(*motor, {"check", "", "check the motor data"}, options, RunCheck);
//      }
//
//    The run function is called after the whole command line has been read,
//    with the global options filled in; it returns the exit status (0 done,
//    1 failed after printing one "velmo: ..." line: use Fail or FailStatus,
//    and for a variable name the catalogue lacks FailUnknownVariable
//    or FailStatusForName from names.h, which suggest the
//    closest names).
//    Numbers typed as options use AddNumber, so that they follow the tool's
//    rules (decimal, "010" is ten, 0x only where allowed), and fixed words
//    (--set user|mfg) AddChoice; both fail with the same message everywhere. Words given to AddFreeArgs may start with '-'
//    ("-0.5"); other unknown options are refused before run is called.
// 2. List the registration function in RegisterAllCommands (commands.cpp);
//    the order there is the order of velmo --help.
// 3. Common pieces: Connection (connection.h) opens the link the global
//    options name (--port / --sim / --fieldbus) and closes it at scope end;
//    IsOffline (cmd_offline.h) says whether no link was named; ui.h has the
//    progress bar and the table printer; typed_input.h parses names, numbers
//    and choice texts as users type them.
// 4. Tests: tests/tools/, running the built tool (tests/tools/tool_runner.h);
//    tests/tools/command_line_test.cpp shows the framework on stand-ins.
// Internal headers: the tool uses include/velmo.h and include/commvelmo.h,
// plus the headers marked "Tool seam" at their top; a command that needs
// more asks for a narrow seam in the library rather than reaching into it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace velmo::tool {

struct Options {
  int port = 0;            // --port N: serial port number
  bool sim = false;        // --sim: start a virtual drive and connect to it
  std::vector<std::string> simArgs;  // --sim-arg X: passed on to the virtual drive
  int baud = 19200;        // --baud B
  int node = 0;            // --node N
  bool trace = false;      // --trace
  std::string model;       // --model M
  std::string driveType;   // --drive-type T
  std::string logic;       // --logic L
  std::string file;        // --file F: the offline image carried between runs
  // Fieldbus link (tools/velmo/fieldbus_option.h).
  bool fieldbus = false;       // --fieldbus NODE[,CONTROLLER]
  int fieldbusNode = 0;
  int fieldbusController = 0;
  bool useIp = false;          // --ip ADDRESS:PORT
  std::string ipAddress;
  int ipPort = 0;
  // The bus commands (tools/velmo/cmd_bus.h) take lists and ranges: every
  // port --port names, every node --fieldbus names (port and fieldbusNode
  // hold the first).
  std::vector<int> ports;
  std::vector<int> nodes;
  std::string simBus;    // --sim-bus SPEC: a virtual drive per node or port
  std::string simState;  // --sim-state DIR: keeps the virtual bus's EEPROMs
  // The change journal (velmo/jobs/journal.h).
  std::string journalDir;  // --journal DIR: instead of the user's state folder
  bool noJournal = false;  // --no-journal: this command's changes are not journaled
};

using Args = std::vector<std::string>;

// How a command is listed by velmo --help and velmo COMMAND --help.
struct CommandInfo {
  const char* name;
  const char* usage;    // arguments, as shown by --help ("" for none)
  const char* summary;  // one line
};

// Adds a command to the tool. run is called once the command line has been
// read, and returns the process exit status.
CLI::App* AddCommand(CLI::App& app, const CommandInfo& info, std::function<int()> run);

// A command that only groups others ("motor show", "motor read"): one of
// them must follow its name.
CLI::App* AddCommandGroup(CLI::App& app, const CommandInfo& info);

// The command's words after its name and options (names, values, numbers),
// collected as typed into *args for the command to check itself.
void AddFreeArgs(CLI::App* command, std::shared_ptr<Args> args, const std::string& name,
                 const std::string& description);

// A command whose words all go to run as they were typed: the shape of most
// commands (get NAME..., reg read ADDR). The command checks their number and
// prints its usage line when they do not fit.
CLI::App* AddArgsCommand(CLI::App& app, const CommandInfo& info, const Options& options,
                         int (*run)(const Options& options, const Args& args));

// An option taking a whole number within low to high: decimal, or 0x hex when
// hex is true. A bad one fails with "option --x needs a number, not 'y'" or
// "option --x must be low to high, not n".
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::shared_ptr<int64_t> value,
                       int64_t low, int64_t high, bool hex, const std::string& description);

// An option taking one of the given words, in any letter case; *value gets
// the word as listed. Anything else fails with "option --x must be one of
// a, b, not 'y'".
CLI::Option* AddChoice(CLI::App* command, const std::string& name,
                       std::shared_ptr<std::string> value, std::vector<std::string> choices,
                       const std::string& description);

// Prints "velmo: <message>" on standard error and returns 1.
int Fail(const std::string& message);
// Prints "velmo: <what> failed: status <n>: <message>" and returns 1.
int FailStatus(const std::string& what, int status);

// Every command of the tool, in the order --help lists them (commands.cpp).
void RegisterAllCommands(CLI::App& app, const Options& options);

// The command the command line selected (the innermost of a group), or null.
const CLI::App* SelectedCommand(const CLI::App& app);
// Whether the command was added with AddCommandGroup.
bool IsCommandGroup(const CLI::App& command);
// Runs a command added with AddCommand.
int RunCommand(const CLI::App& command);
// The name, usage and summary a command was added with, or null for another App.
const CommandInfo* InfoOf(const CLI::App* command);

}  // namespace velmo::tool
