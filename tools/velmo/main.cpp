// velmo: command-line access to the parameter database and the drive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tools/velmo/commands.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/fieldbus_option.h"
#include "velmo.h"

namespace velmo::tool {

int Fail(const std::string& message) {
  std::fprintf(stderr, "velmo: %s\n", message.c_str());
  return 1;
}

int FailStatus(const std::string& what, int status) {
  char text[120] = {};
  ErrorMessage_Velmo(status, text);
  std::fprintf(stderr, "velmo: %s failed: status %d: %s\n", what.c_str(), status, text);
  return 1;
}

namespace {

void PrintHelp() {
  std::printf(
      "usage: velmo [options] COMMAND [ARGS...]\n"
      "\n"
      "options:\n"
      "  --port N        use serial port N (see README for how ports are named)\n"
      "  --sim           start a virtual drive and connect to it\n"
      "  --sim-arg ARG   pass ARG to the virtual drive (for example --sim-arg --model=28)\n"
      "  --baud B        baud rate of the link (19200 or 115200)\n"
      "  --node N        offline node 0 to 6\n"
      "  --model M, --drive-type T, --logic L   prepare the offline node\n"
      "  --trace         with model, mode and raw: show the drive registers touched\n"
      "%s"
      "  --help          this text\n"
      "\n"
      "commands:\n",
      kFieldbusHelp);
  for (const Command& c : AllCommands()) {
    std::string head = std::string(c.name) + (c.usage[0] ? " " : "") + c.usage;
    // A long usage gets its summary on a line of its own, under the others.
    if (head.size() > 28) {
      std::printf("  %s\n  %-28s %s\n", head.c_str(), "", c.summary);
    } else {
      std::printf("  %-28s %s\n", head.c_str(), c.summary);
    }
  }
}

bool TakeValue(int argc, char** argv, int* i, std::string* value) {
  const char* arg = argv[*i];
  const char* eq = std::strchr(arg, '=');
  if (eq != nullptr) {
    *value = eq + 1;
    return true;
  }
  if (*i + 1 >= argc) return false;
  *value = argv[++*i];
  return true;
}

// A decimal number within int: "010" is ten, not an octal eight, and a number
// too large for int is refused rather than wrapped onto another port or node.
bool ParseDecimal(const std::string& text, int* number) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                        false, &value)) {
    return false;
  }
  *number = static_cast<int>(value);
  return true;
}

}  // namespace
}  // namespace velmo::tool

int main(int argc, char** argv) {
  using namespace velmo::tool;
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    std::string key = arg.substr(0, arg.find('='));
    std::string value;
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (key == "--sim") {
      options.sim = true;
    } else if (IsFieldbusOption(key)) {
      std::string why;
      if (!TakeValue(argc, argv, &i, &value)) return Fail("option " + key + " needs a value");
      if (!TakeFieldbusOption(key, value, &options, &why)) return Fail(why);
    } else if (key == "--trace") {
      options.trace = true;
    } else if (key == "--port" || key == "--baud" || key == "--node" || key == "--model" ||
               key == "--drive-type" || key == "--logic" || key == "--sim-arg") {
      if (!TakeValue(argc, argv, &i, &value)) return Fail("option " + key + " needs a value");
      if (key == "--port" || key == "--baud" || key == "--node") {
        int number = 0;
        if (!ParseDecimal(value, &number)) {
          return Fail("option " + key + " needs a number, not '" + value + "'");
        }
        // Port 0 would mean "no port": the command would then run offline.
        if (key == "--port" && number < 1) {
          return Fail("option --port needs a port number of 1 or more, not '" + value + "'");
        }
        (key == "--port" ? options.port : key == "--baud" ? options.baud : options.node) = number;
      } else if (key == "--model") {
        options.model = value;
      } else if (key == "--drive-type") {
        options.driveType = value;
      } else if (key == "--logic") {
        options.logic = value;
      } else {
        options.simArgs.push_back(value);
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (see velmo --help)");
    } else {
      break;
    }
  }
  if (i >= argc) {
    return Fail("no command given (usage: velmo [options] COMMAND [ARGS...]; see velmo --help)");
  }
  // One link per command: refuse a mix rather than silently pick one of them.
  if (options.port != 0 && options.sim) return Fail("give either --port or --sim, not both");
  if (options.port != 0 && WantsFieldbus(options)) {
    return Fail("give either --port or --fieldbus, not both");
  }
  if (!options.simArgs.empty() && !options.sim) return Fail("--sim-arg needs --sim");
  std::string name = argv[i];
  Args args(argv + i + 1, argv + argc);
  for (const Command& c : AllCommands()) {
    if (name != c.name) continue;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      std::printf("usage: velmo [options] %s%s%s\n  %s\n", c.name, c.usage[0] ? " " : "", c.usage,
                  c.summary);
      return 0;
    }
    return c.run(options, args);
  }
  // "--sim-arg --model 26" leaves the 26 behind as the command.
  if (i >= 2 && std::strcmp(argv[i - 2], "--sim-arg") == 0 &&
      std::strchr(argv[i - 1], '=') == nullptr) {
    return Fail("unknown command '" + name +
                "' (a virtual drive option takes its value after '=': --sim-arg --model=26)");
  }
  return Fail("unknown command '" + name + "' (see velmo --help)");
}
