// Commands of the velmo tool. Each command gets the arguments after its name
// and the global options, prints its result on standard output and returns the
// process exit status.
#pragma once

#include <string>
#include <vector>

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
  // Fieldbus link (tools/velmo/fieldbus_option.h).
  bool fieldbus = false;       // --fieldbus NODE[,CONTROLLER]
  int fieldbusNode = 0;
  int fieldbusController = 0;
  bool useIp = false;          // --ip ADDRESS:PORT
  std::string ipAddress;
  int ipPort = 0;
};

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;    // arguments, as shown by --help
  const char* summary;  // one line
  int (*run)(const Options& options, const Args& args);
};

// Prints "velmo: <message>" on standard error and returns 1.
int Fail(const std::string& message);
// Prints the status code with its message and returns 1.
int FailStatus(const std::string& what, int status);

// The commands, in the order --help lists them. Defined in commands.cpp.
const std::vector<Command>& AllCommands();

}  // namespace velmo::tool
