/*
 * Gives raw access to single FPGA registers and EEPROM cells of the drive, and prints the library
 * versions. Register and cell commands follow one path: recognise the form by argument count and
 * first word, parse the numbers, check their ranges, and only then open the link and make one
 * library call. Bad input is therefore refused without contacting the drive. The version command
 * works without a link unless the fieldbus is asked for.
 */
#include "tools/velmo/cmd_link.h"

#include <CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "commvelmo.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/typed_input.h"
#include "velmo.h"

namespace velmo::tool {

namespace {

// Parses args[first..] into values; on failure prints why.
bool ParseNumbers(const Args& args, size_t first, const char* const* names, size_t count,
                  int32_t* values) {
  // The caller must have checked that args holds first + count items. Names and values share the
  // index i, so the message names the argument that failed. Values parsed before the failure stay
  // written.
  for (size_t i = 0; i < count; ++i) {
    if (!ParseInt32(args[first + i], &values[i])) {
      Fail(std::string(names[i]) + " must be a number, not '" + args[first + i] + "'");
      return false;
    }
  }
  return true;
}

// The library sends a register read to any address and passes negative
// numbers on, where the line carries only their low bits: a user asking for
// register 200 or -1 would be shown another register's byte. Refuse what the
// library does not refuse itself, so its own codes still report the rest.
bool InRange(const char* what, int32_t value, int32_t low, int32_t high) {
  // Both bounds are included. The largest int32 as the upper bound means "no upper limit", and the
  // message then says "0 or more" instead of printing that number.
  if (value >= low && value <= high) return true;
  const std::string range = high == std::numeric_limits<int32_t>::max()
                              ? std::to_string(low) + " or more"
                              : std::to_string(low) + " to " + std::to_string(high);
  Fail(std::string(what) + " must be " + range + ", not " + std::to_string(value));
  return false;
}

// Prints the usage line and hands back Fail's result, so that a handler can return it directly as
// its exit code.
int Usage(const char* usage) { return Fail(std::string("usage: velmo ") + usage); }

constexpr const char kRegUsage[] = "reg read ADDR | reg write ADDR VALUE";
constexpr const char kEepromUsage[] = "eeprom read CELL | eeprom write CELL TAG VALUE";

}  // namespace

// The handlers receive their words unparsed, so each one checks the number and order of its
// arguments itself.
void RegisterLinkCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app,
                 {"reg", "read ADDR | write ADDR VALUE",
                  "read or write one FPGA register of the drive"},
                 options, RunReg);
  AddArgsCommand(app,
                 {"eeprom", "read CELL | write CELL TAG VALUE",
                  "read or write one EEPROM cell of the drive"},
                 options, RunEeprom);
  AddArgsCommand(app, {"version", "", "versions and build times of the libraries"}, options,
                 RunVersion);
}

int RunReg(const Options& options, const Args& args) {
  // Count and first word must both fit: "read 5" has two words and "write 5 7" three. Anything
  // else gets the usage text.
  const bool read = args.size() == 2 && args[0] == "read";
  const bool write = args.size() == 3 && args[0] == "write";
  if (!read && !write) return Usage(kRegUsage);
  static const char* const kNames[] = {"ADDR", "VALUE"};
  int32_t numbers[2] = {};
  // Skipping the first word leaves args.size() - 1 numbers, one for a read and two for a write,
  // which fits the two-element array.
  if (!ParseNumbers(args, 1, kNames, args.size() - 1, numbers)) return 1;
  // A read is limited to addresses 0 to 127, while a write is checked here only for negative
  // numbers. VALUE is looked at only for a write, since a read leaves it at 0.
  if (!InRange("ADDR", numbers[0], 0, read ? 127 : std::numeric_limits<int32_t>::max()) ||
      (write && !InRange("VALUE", numbers[1], 0, std::numeric_limits<int32_t>::max()))) {
    return 1;
  }

  Connection link;
  if (!link.Open(options)) return 1;
  const int32_t address = numbers[0];
  if (read) {
    int32_t value = 0;
    // The call needs a place for a second result, which this command does not show.
    int32_t second = 0;
    const int32_t status = GetVarFromFPGA(address, &value, &second);
    if (status != 1) return FailStatus("reading register " + std::to_string(address), status);
    // The hex form has at least two digits, so 10 is shown as 0x0A.
    std::printf("register %d = %d (0x%02X)\n", address, value, static_cast<unsigned>(value));
    return 0;
  }
  const int32_t value = numbers[1];
  const int32_t status = PutVarToFPGA(address, value);
  if (status != 1) return FailStatus("writing register " + std::to_string(address), status);
  std::printf("register %d <- %d (0x%02X)\n", address, value, static_cast<unsigned>(value));
  return 0;
}

int RunEeprom(const Options& options, const Args& args) {
  const bool read = args.size() == 2 && args[0] == "read";
  const bool write = args.size() == 4 && args[0] == "write";
  if (!read && !write) return Usage(kEepromUsage);
  static const char* const kNames[] = {"CELL", "TAG", "VALUE"};
  int32_t numbers[3] = {};
  if (!ParseNumbers(args, 1, kNames, args.size() - 1, numbers)) return 1;
  // Runs once per number given: "read 5" has two words and checks CELL, while the four words of a
  // write check CELL, TAG and VALUE.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (!InRange(kNames[i], numbers[i], 0, std::numeric_limits<int32_t>::max())) return 1;
  }

  Connection link;
  if (!link.Open(options)) return 1;
  const int32_t cell = numbers[0];
  if (read) {
    int32_t tag = 0;
    int32_t data = 0;
    // A read returns two things, the data and the register tag kept with it; a write has to supply
    // both.
    const int32_t status = GetVarFromEEPROM(cell, &tag, &data);
    if (status != 1) return FailStatus("reading EEPROM cell " + std::to_string(cell), status);
    std::printf("cell %d: data %d (0x%02X), register tag %d\n", cell, data,
                static_cast<unsigned>(data), tag);
    return 0;
  }
  const int32_t tag = numbers[1];
  const int32_t data = numbers[2];
  const int32_t status = PutVarToEEPROM(cell, tag, data);
  if (status != 1) return FailStatus("writing EEPROM cell " + std::to_string(cell), status);
  std::printf("cell %d <- data %d (0x%02X), register tag %d\n", cell, data,
              static_cast<unsigned>(data), tag);
  return 0;
}

int RunVersion(const Options& options, const Args& args) {
  if (!args.empty()) return Fail("usage: velmo version");
  // The adaptor is chosen when the fieldbus link opens: with --fieldbus the
  // link is opened first, so the generation shown is the one in use.
  Connection link;
  // The link object stays open until the function returns, so the adaptor chosen by opening it is
  // still in use when its version is asked below.
  if (WantsFieldbus(options) && !link.Open(options)) return 1;
  // The buffers start zeroed, so a string the library leaves untouched prints as empty text.
  char versions[64] = {};
  char velmoBuilt[64] = {};
  char commBuilt[64] = {};
  char fieldbus[64] = {};
  DLLVersion_Velmo(versions);
  DLLCompileTime_Velmo(velmoBuilt);
  CommVelmoCompileTime(commBuilt);
  BreloVersion_Velmo(fieldbus);
  std::printf("CommVelmo and Velmo: %s\n", versions);
  std::printf("CommVelmo built:     %s\n", commBuilt);
  std::printf("Velmo built:         %s\n", velmoBuilt);
  std::printf("fieldbus adaptor:    %s\n", fieldbus);
  return 0;
}

}  // namespace velmo::tool
