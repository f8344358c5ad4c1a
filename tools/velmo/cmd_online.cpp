/*
 * Gets and sets variables of the drive over a link and prints a summary of the drive. RunGet and
 * RunSet hand the work to the offline functions when the options name no link; otherwise a
 * Connection is opened, model and mode are refreshed, and the arguments are handled in order. The
 * first failure ends the command, so lines printed and values set before it stand. Typed names
 * pass through StandardName before use, and numeric values are shown through Describe. RunInfo
 * prints as it reads, and the order of its text and control mode reads matters.
 */
#include "tools/velmo/cmd_online.h"

#include <CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/velmo/typed_input.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/names.h"
#include "velmo.h"
#include "velmo/image/enum_rules.h"
#include "velmo/image/link_queries.h"

namespace velmo::tool {

namespace {

// The node number the catalogue lookups take for the drive on the link; the offline nodes are 1 to
// 6.
constexpr int32_t kDriveNode = 0;

// Ten significant digits without trailing zeros: 3.0 gives "3" and 0.1 gives "0.1", not the noise
// of its binary form. A larger whole number loses digits: 12345678901 gives "1.23456789e+10".
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The catalogue's spelling of a name typed in any case, or empty.
std::string StandardName(const std::string& name) {
  char text[64] = {};
  if (!GetStdVarName_Velmo(name.c_str(), text)) return "";
  return text;
}

// Compares with the catalogue's spelling, so callers pass the result of StandardName, not the name
// as typed.
bool IsText(const std::string& name) { return name == "SerialNum" || name == "VerLW"; }

// The enumerated text of a value on the drive, or empty.
std::string ChoiceText(const std::string& name, double value) {
  // The enumeration is looked up by a 32-bit integer: 3.0 looks up 3, while 2.5 has no choice. The
  // range test also keeps the cast below defined, and a NaN leaves here because it differs from
  // itself.
  if (value != std::trunc(value) || std::fabs(value) > 2147483647.0) return "";
  char text[240] = {};
  if (!GetValStr_Velmo(name.c_str(), static_cast<int32_t>(value), text)) return "";
  return text;
}

// A unit takes the drive's CmdSrc; a reply lost on a noisy line is read again
// this often before the command fails rather than show the value without it.
constexpr int kUnitTries = 3;

// "NAME = value unit", or "NAME = value (choice)" for an enumerated value.
// False, with the failure printed, when the unit cannot be read.
bool Describe(const std::string& name, double value, std::string* line) {
  *line = name + " = " + Number(value);
  // The choice comes first: an enumerated value is complete without a unit, so it never depends on
  // the reply for CmdSrc.
  const std::string choice = ChoiceText(name, value);
  if (!choice.empty()) {
    *line += " (" + choice + ")";
    return true;
  }
  const char* unit = nullptr;
  // Only a null pointer means that the reply was lost and is worth another try. An empty or blank
  // unit is an answer and ends the loop.
  for (int attempt = 0; attempt < kUnitTries && unit == nullptr; ++attempt) {
    unit = catalogue::UnitFor(name, kDriveNode);
  }
  if (unit == nullptr) {
    Fail("reading the unit of " + name + " failed: the drive did not answer for CmdSrc");
    return false;
  }
  const std::string u = unit;
  // Leading spaces are dropped because one is added here; a unit of nothing but spaces adds
  // nothing to the line.
  const std::size_t first = u.find_first_not_of(' ');
  if (first != std::string::npos) *line += " " + u.substr(first);
  return true;
}

// A value given as a number, or as a display or file text of the variable's
// enumeration for the drive on the link.
std::optional<double> ParseValue(const std::string& name, const std::string& text) {
  // A text that reads as a number is taken as the value itself and is not looked up among the
  // choices.
  if (auto v = ParseReal(text)) return v;
  // The list has no known length: the loop ends when GetIdxStr_Velmo has no text for an index. The
  // index is a place in the list, not the value, so a match is turned into its value by
  // GetIdxVal_Velmo. The comparison is exact; other spellings of case are left to ChoiceInAnyCase
  // below.
  for (int32_t index = 0;; ++index) {
    char display[240] = {};
    if (!GetIdxStr_Velmo(name.c_str(), index, display)) break;
    if (text == display) return GetIdxVal_Velmo(name.c_str(), index, nullptr);
  }
  const int32_t fromFile = catalogue::FileTextToValue(name, text, kDriveNode);
  // A negative result means no match, so 0 must pass as a real value.
  if (fromFile >= 0) return fromFile;
  if (auto v = ChoiceInAnyCase(name, text)) return *v;
  return std::nullopt;
}

int GetOnline(const Options& options, const Args& args) {
  Connection link;
  if (!link.Open(options) || !RefreshModelAndMode()) return 1;
  for (const std::string& typed : args) {
    const std::string name = StandardName(typed);
    if (name.empty()) return FailUnknownVariable(typed);
    if (IsText(name)) {
      // Room for the 24 characters of a drive text and the closing zero.
      char text[25] = {};
      const int32_t status = GetStringOnline_Velmo(name.c_str(), "", text);
      if (status != 1) return FailStatus("get " + name, status);
      std::printf("%s = %s\n", name.c_str(), text);
      continue;
    }
    double value = 0;
    const int32_t status = GetVariableOnline_Velmo(name.c_str(), &value);
    if (status != 1) return FailStatus("get " + name, status);
    std::string line;
    if (!Describe(name, value, &line)) return 1;
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int SetOnline(const Options& options, const Args& args) {
  Connection link;
  if (!link.Open(options) || !RefreshModelAndMode()) return 1;
  jobs::ChangeRecorder recorder = JournalFor(options, "set");
  // Tested before the loop, so a recorder that is not ready stops the command before anything on
  // the drive is set. The one recorder then serves all pairs of the command.
  if (!ReadyToJournal(recorder)) return 1;
  // Steps over pairs: four arguments give i = 0 and 2. A wrong name in the second pair is found
  // only after the first pair has been set.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string name = StandardName(args[i]);
    if (name.empty()) return FailUnknownVariable(args[i]);
    const std::string& given = args[i + 1];
    // The serial number is text: what was typed goes out unchanged, even when it looks like a
    // number, and does not pass through ParseValue.
    if (name == "SerialNum") {
      int32_t status = PutStringOnline_Velmo(name.c_str(), given.c_str());
      if (status == 12) {
        // The drive keeps 24 characters; the library's own text for it is vague.
        char text[120] = {};
        ErrorMessage_Velmo(status, text);
        return Fail("set SerialNum failed: status 12: " + std::string(text) +
                    " (a serial number has at most 24 characters, not " +
                    std::to_string(given.size()) + ")");
      }
      if (status != 1) return FailStatus("set " + name, status);
      char text[25] = {};
      // Read back, so that the line shows the text the drive returns rather than the one typed.
      status = GetStringOnline_Velmo(name.c_str(), "", text);
      if (status != 1) return FailStatus("get " + name, status);
      std::printf("%s = %s\n", name.c_str(), text);
      continue;
    }
    if (name == "VerLW") return Fail("VerLW is the drive's firmware version; it cannot be set");
    const std::optional<double> value = ParseValue(name, given);
    if (!value) return Fail("'" + given + "' is neither a number nor a choice of " + name);
    double stored = 0;
    const int32_t status = jobs::SetLiveJournaled(recorder, name, *value, &stored);
    if (status != 1) return FailStatus("set " + name, status);
    std::string line;
    // By now the variable is set; a failure here concerns only the unit for the display, but it
    // still ends the command before the next pair.
    if (!Describe(name, stored, &line)) return 1;
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

// Fits the numbers of GetModeOnline_GUI_Velmo, where position is 2. It does not fit those of
// GetModeOnline_Velmo, where position is 1.
const char* ControlModeText(int32_t mode) {
  switch (mode) {
    case 0: return "torque";
    case 1: return "velocity";
    case 2: return "position";
    default: return "unknown";
  }
}

}  // namespace

void RegisterOnlineCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app,
                 {"get", "NAME...", "variables of the drive (with a link) or of the offline --node"},
                 options, RunGet);
  AddArgsCommand(
      app, {"set", "NAME VALUE...", "set variables on the drive (with a link) or the offline --node"},
      options, RunSet);
  AddArgsCommand(
      app,
      {"info", "", "the drive's model, logic version, firmware, serial number, modes, fault"},
      options, RunInfo);
}

int RunGet(const Options& options, const Args& args) {
  // Comes before the argument test, which therefore covers the link case alone; the offline
  // function gets the arguments as they were typed.
  if (IsOffline(options)) return RunOfflineGet(options, args);
  if (args.empty()) return Fail("get needs at least one variable name");
  return GetOnline(options, args);
}

int RunSet(const Options& options, const Args& args) {
  if (IsOffline(options)) return RunOfflineSet(options, args);
  // An odd count is refused before the link is opened: "set A 1 B" sends nothing, not even the
  // first pair.
  if (args.empty() || args.size() % 2 != 0) return Fail("set needs NAME VALUE pairs");
  return SetOnline(options, args);
}

int RunInfo(const Options& options, const Args& args) {
  if (!args.empty()) return Fail("usage: velmo info");
  if (IsOffline(options)) return Fail("info reads the drive; give --port, --sim or --fieldbus");
  Connection link;
  if (!link.Open(options)) return 1;

  int32_t model = 0;
  int32_t status = GetModelOnline_Velmo(&model);
  if (status != 1) return FailStatus("reading the drive's model", status);
  // A model code without a text is not a failure: the number is still shown, with a remark in
  // place of the designation.
  const std::string designation = ChoiceText("Model", model);
  std::printf("model:            %d (%s)\n", model,
              designation.empty() ? "not a known drive model" : designation.c_str());

  double logic = 0;
  status = GetVariableOnline_Velmo("LogicVer", &logic);
  if (status != 1) return FailStatus("reading LogicVer", status);
  std::printf("logic version:    %s\n", Number(logic).c_str());

  // The texts need logic version 3; an older drive is shown as such. Every
  // text read becomes the library's firmware version text, so the serial
  // number is read first and the firmware version last.
  auto readText = [](const char* name, std::string* shown) {
    char text[25] = {};
    // Status 11 is turned into success with a remark as the text, so an older drive does not end
    // the summary. Any other failure goes back to the caller with the text left unset.
    const int32_t st = GetStringOnline_Velmo(name, "", text);
    if (st == 11) {
      *shown = "(not kept below logic version 3)";
      return 1;
    }
    if (st == 1) *shown = text[0] != '\0' ? text : "(none)";
    return st;
  };
  std::string serial;
  std::string firmware;
  status = readText("SerialNum", &serial);
  if (status != 1) return FailStatus("reading SerialNum", status);
  status = readText("VerLW", &firmware);
  if (status != 1) return FailStatus("reading VerLW", status);
  // Both texts are held until both reads have succeeded, so the lines can be printed in another
  // order than the one they must be read in.
  std::printf("firmware:         %s\n", firmware.c_str());
  std::printf("serial number:    %s\n", serial.c_str());

  double opMode = 0;
  status = GetVariableOnline_Velmo("OpMode", &opMode);
  if (status != 1) return FailStatus("reading OpMode", status);
  std::printf("operating mode:   %s (%s)\n", Number(opMode).c_str(),
              ChoiceText("OpMode", opMode).c_str());
  int32_t mode = 0;
  // Gives the number ControlModeText understands. It has to be printed before the second mode
  // read, which overwrites the variable with the other numbering.
  status = GetModeOnline_GUI_Velmo(&mode);
  if (status != 1) return FailStatus("reading the control mode", status);
  std::printf("control mode:     %d (%s)\n", mode, ControlModeText(mode));
  // Leave the online control mode as the conversions expect it (1 for position).
  status = GetModeOnline_Velmo(&mode);
  if (status != 1) return FailStatus("reading the control mode", status);

  double fault = 0;
  status = GetVariableOnline_Velmo("FaultCode", &fault);
  if (status != 1) return FailStatus("reading FaultCode", status);
  std::printf("fault:            %s (%s)\n", Number(fault).c_str(),
              ChoiceText("FaultCode", fault).c_str());
  double extended = 0;
  status = GetVariableOnline_Velmo("ExtFaults", &extended);
  if (status != 1) return FailStatus("reading ExtFaults", status);
  std::printf("extended fault:   %s (%s)\n", Number(extended).c_str(),
              ChoiceText("ExtFaults", extended).c_str());
  return 0;
}

}  // namespace velmo::tool
