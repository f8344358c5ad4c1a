// Reading the tool's command line: the global options, then one command (or
// one command of a group) with its own options and words.
#include "tools/velmo/command_line.h"

#include <CLI.hpp>

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/typed_input.h"

namespace velmo::tool {

namespace {

constexpr const char kUsage[] = "usage: velmo [options] COMMAND [ARGS...]";

std::vector<const CLI::App*> AllOf(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

// "  name usage   summary", the summary in a column of its own.
std::string CommandLine(const CommandInfo& info, const std::string& group) {
  const std::string head = (group.empty() ? "" : group + " ") + info.name +
                           (info.usage[0] ? " " : "") + info.usage;
  char line[512];
  // A long usage gets its summary on a line of its own, under the others.
  if (head.size() > 28) {
    std::snprintf(line, sizeof line, "  %s\n  %-28s %s\n", head.c_str(), "", info.summary);
  } else {
    std::snprintf(line, sizeof line, "  %-28s %s\n", head.c_str(), info.summary);
  }
  return line;
}

// The words that name a command: "get", "motor show".
std::string FullName(const CLI::App& command) {
  std::string name = command.get_name();
  for (const CLI::App* p = command.get_parent(); p != nullptr && p->get_parent() != nullptr;
       p = p->get_parent()) {
    name = p->get_name() + " " + name;
  }
  return name;
}

std::string MainHelp(const CLI::App& app) {
  std::string text = std::string(kUsage) +
                     "\n"
                     "\n"
                     "options:\n"
                     "  --port N        use serial port N (see README for how ports are named)\n"
                     "  --sim           start a virtual drive and connect to it\n"
                     "  --sim-arg ARG   pass ARG to the virtual drive (for example --sim-arg "
                     "--model=28)\n"
                     "  --sim-bus SPEC  with --sim: a virtual drive per node or port, such as\n"
                     "                  1:28,2:26:3.2N,7:30 (node or port : model [: firmware\n"
                     "                  [: serial]]); with --fieldbus they are fieldbus nodes\n"
                     "  --sim-state DIR keep the virtual bus's EEPROMs in DIR between runs\n"
                     "  --port LIST, --fieldbus LIST   the bus commands take lists and ranges\n"
                     "                  (5-8, 1,3,7)\n"
                     "  --baud B        baud rate of the link (19200 or 115200)\n"
                     "  --node N        offline node 0 to 6\n"
                     "  --model M, --drive-type T, --logic L   prepare the offline node\n"
                     "  --file F        keep the offline image in F (user set) and F.mfg between runs\n"
                     "  --trace         with model, mode and raw: show the drive registers touched\n" +
                     std::string(kFieldbusHelp) +
                     "  --help          this text\n"
                     "\n"
                     "commands:\n";
  for (const CLI::App* sub : AllOf(app)) {
    const CommandInfo* info = InfoOf(sub);
    if (info == nullptr) continue;
    const std::vector<const CLI::App*> members = AllOf(*sub);
    if (members.empty()) {
      text += CommandLine(*info, "");
    } else {
      for (const CLI::App* member : members) {
        if (const CommandInfo* m = InfoOf(member)) text += CommandLine(*m, info->name);
      }
    }
  }
  return text;
}

// velmo COMMAND --help: the usage line, the summary and the command's own
// options.
std::string CommandHelp(const CLI::App& command) {
  const CommandInfo* info = InfoOf(&command);
  if (info == nullptr) return "";
  std::string text = "usage: velmo [options] " + FullName(command) +
                     (info->usage[0] ? " " : "") + info->usage + "\n  " + info->summary + "\n";
  std::string members;
  for (const CLI::App* member : AllOf(command)) {
    if (const CommandInfo* m = InfoOf(member)) members += CommandLine(*m, FullName(command));
  }
  if (!members.empty()) text += "\ncommands:\n" + members;
  std::string options;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() || option == command.get_help_ptr() ||
        option->get_group().empty()) {
      continue;
    }
    std::string name = option->get_name(false, true);
    if (option->get_type_size() != 0) name += " " + option->get_type_name();
    char line[512];
    std::snprintf(line, sizeof line, "  %-15s %s\n", name.c_str(),
                  option->get_description().c_str());
    options += line;
  }
  if (!options.empty()) text += "\noptions:\n" + options;
  return text;
}

class HelpFormatter : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    return app->get_parent() == nullptr ? MainHelp(*app) : CommandHelp(*app);
  }
};

// A decimal number within int: "010" is ten, not an octal eight, and a number
// too large for int is refused rather than wrapped onto another port or node.
int DecimalOption(const std::string& key, const std::string& value) {
  int64_t number = 0;
  if (!ParseWholeNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                        false, &number)) {
    throw CLI::ValidationError("option " + key + " needs a number, not '" + value + "'");
  }
  return static_cast<int>(number);
}

}  // namespace

void AddGlobalOptions(CLI::App& app, Options& o) {
  const auto last = CLI::MultiOptionPolicy::TakeLast;
  app.add_option_function<std::string>(
         "--port",
         [&o](const std::string& v) {
           // A list or range is for the bus commands.
           if (v.find_first_of(",-") != std::string::npos && v.front() != '-') {
             std::string why;
             if (!ParseNumberList(v, 1, 32, &o.ports, &why)) {
               throw CLI::ValidationError("option --port needs a port number or a list of them: " +
                                          why);
             }
             o.port = o.ports.front();
             return;
           }
           const int port = DecimalOption("--port", v);
           // Port 0 would mean "no port": the command would then run offline.
           if (port < 1) {
             throw CLI::ValidationError("option --port needs a port number of 1 or more, not '" +
                                        v + "'");
           }
           o.port = port;
           o.ports = {port};
         },
         "use serial port N")
      ->type_name("N")
      ->trigger_on_parse()
      ->multi_option_policy(last);
  app.add_flag("--sim", o.sim, "start a virtual drive and connect to it");
  app.add_option_function<std::string>(
         "--sim-arg", [&o](const std::string& v) { o.simArgs.push_back(v); },
         "pass ARG to the virtual drive")
      ->type_name("ARG")
      ->trigger_on_parse()
      ->multi_option_policy(last);
  app.add_option("--sim-bus", o.simBus, "virtual drives on several nodes or ports")
      ->multi_option_policy(last);
  app.add_option("--sim-state", o.simState, "folder keeping the virtual bus's EEPROMs")
      ->multi_option_policy(last);
  app.add_option_function<std::string>(
         "--baud", [&o](const std::string& v) { o.baud = DecimalOption("--baud", v); },
         "baud rate of the link")
      ->type_name("B")
      ->trigger_on_parse()
      ->multi_option_policy(last);
  app.add_option_function<std::string>(
         "--node", [&o](const std::string& v) { o.node = DecimalOption("--node", v); },
         "offline node 0 to 6")
      ->type_name("N")
      ->trigger_on_parse()
      ->multi_option_policy(last);
  app.add_option("--model", o.model, "model of the offline node")->multi_option_policy(last);
  app.add_option("--drive-type", o.driveType, "drive type of the offline node")
      ->multi_option_policy(last);
  app.add_option("--logic", o.logic, "logic version of the offline node")
      ->multi_option_policy(last);
  app.add_option("--file", o.file, "carry the offline image between runs in this file")
      ->multi_option_policy(last);
  app.add_flag("--trace", o.trace, "show the drive registers touched");
  app.add_option("--journal", o.journalDir, "keep the change journal in folder DIR")
      ->type_name("DIR")
      ->multi_option_policy(last);
  app.add_flag("--no-journal", o.noJournal, "do not journal this command's changes");
  for (const char* key : {"--fieldbus", "--ip"}) {
    app.add_option_function<std::string>(
           key,
           [&o, key](const std::string& v) {
             std::string why;
             if (!TakeFieldbusOption(key, v, &o, &why)) throw CLI::ValidationError(why);
           },
           "fieldbus link")
        ->trigger_on_parse()
        ->multi_option_policy(last);
  }
}

namespace {

// "--" only ends the options: the words after it are the command's.
bool LooksLikeOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && word != "--";
}

// One line for what the command line parser refused.
std::string ParseErrorText(const CLI::ParseError& e) {
  const std::string what = e.what();
  // "--port: 1 required N missing": the option was given without its value.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && what.rfind("--", 0) == 0) {
    return "option " + what.substr(0, what.find(':')) + " needs a value";
  }
  // "Could not convert: --sim = maybe": a value given to a flag.
  const std::string converting = "Could not convert: ";
  const std::size_t equals = what.find(" = ");
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr &&
      what.rfind(converting, 0) == 0 && equals != std::string::npos) {
    const std::string name = what.substr(converting.size(), equals - converting.size());
    return "option " + name + " takes no value, not '" + what.substr(equals + 3) + "'";
  }
  return what;
}

// The first word of a command's own that it does not take, if any.
std::optional<std::string> UnknownCommandOption(const CLI::App& command) {
  for (const std::string& word : command.remaining()) {
    if (LooksLikeOption(word)) return word;
  }
  return std::nullopt;
}

}  // namespace

void PrepareApp(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "this text");
  // One command per command line; the words after it are the command's (a
  // variable typed as "model" is not the model command).
  app.require_subcommand(0, 1);
  // Unknown options and commands are reported below in the tool's own words.
  app.allow_extras();
}

int RunCommandLine(CLI::App& app, const Options& options, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(ParseErrorText(e));
  }

  const std::vector<std::string> extra = app.remaining();
  if (!extra.empty() && LooksLikeOption(extra.front())) {
    return Fail("unknown option '" + extra.front() + "' (see velmo --help)");
  }
  const CLI::App* command = SelectedCommand(app);
  if (command == nullptr && extra.empty()) {
    return Fail(std::string("no command given (") + kUsage + "; see velmo --help)");
  }
  // One link per command: refuse a mix rather than silently pick one of them.
  // A virtual bus of serial ports is reached through its port numbers.
  if (options.port != 0 && options.sim && options.simBus.empty()) {
    return Fail("give either --port or --sim, not both");
  }
  if (!options.simBus.empty() && !options.sim) return Fail("--sim-bus needs --sim");
  if (!options.simState.empty() && options.simBus.empty()) {
    return Fail("--sim-state needs --sim-bus");
  }
  if (!options.simArgs.empty() && !options.simBus.empty()) {
    return Fail("--sim-arg does not apply to --sim-bus: the bus names each drive's model");
  }
  if (options.port != 0 && WantsFieldbus(options)) {
    return Fail("give either --port or --fieldbus, not both");
  }
  if (!options.simArgs.empty() && !options.sim) return Fail("--sim-arg needs --sim");
  if (!extra.empty()) {
    const std::string& name = extra.front();
    // "--sim-arg --model 26" leaves the 26 behind as the command.
    for (int i = 2; i < argc; ++i) {
      if (name != argv[i]) continue;
      if (std::strcmp(argv[i - 2], "--sim-arg") == 0 && std::strchr(argv[i - 1], '=') == nullptr) {
        return Fail("unknown command '" + name +
                    "' (a virtual drive option takes its value after '=': --sim-arg --model=26)");
      }
      break;
    }
    return Fail("unknown command '" + name + "' (see velmo --help)");
  }
  // Lists of ports or nodes are for the commands that visit every drive.
  if (options.ports.size() > 1 || options.nodes.size() > 1) {
    bool onBus = false;
    for (const CLI::App* c = command; c != nullptr; c = c->get_parent()) {
      onBus = onBus || (c->get_parent() != nullptr && c->get_parent()->get_parent() == nullptr &&
                        c->get_name() == "bus");
    }
    if (!onBus) {
      return Fail(std::string("a list of ") + (options.ports.size() > 1 ? "ports" : "nodes") +
                  " is for the bus commands (velmo bus scan|backup|diff|restore)");
    }
  }
  for (const CLI::App* c = command; c != nullptr && c->get_parent() != nullptr;
       c = c->get_parent()) {
    if (const std::optional<std::string> word = UnknownCommandOption(*c)) {
      return Fail("unknown option '" + *word + "' for " + FullName(*c) + " (see velmo " +
                  FullName(*c) + " --help)");
    }
    // A group takes no words of its own: "motor bogus".
    if (IsCommandGroup(*c) && !c->remaining().empty()) {
      return Fail("unknown command '" + FullName(*c) + " " + c->remaining().front() +
                  "' (see velmo " + FullName(*c) + " --help)");
    }
  }
  try {
    return RunCommand(*command);
  } catch (const std::exception& e) {
    return Fail(std::string("unexpected failure: ") + e.what());
  }
}

}  // namespace velmo::tool
