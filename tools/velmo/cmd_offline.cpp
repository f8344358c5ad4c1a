#include "tools/velmo/cmd_offline.h"

#include <CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/velmo/cmd_sets.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/names.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo_status.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/image/enum_rules.h"
#include "velmo/state/offline_node.h"

namespace velmo::tool {

namespace {

// A model given as its code or by the start of its designation ("RM-60").
std::optional<int32_t> ParseModel(const std::string& text) {
  if (int32_t n = 0; ParseInt32(text, &n)) return n;
  for (int32_t index = 0;; ++index) {
    char display[64] = {};
    if (!GetIdxStr_Velmo("Model", index, display)) break;
    std::string d = display;
    if (d == text || d.rfind(text + " ", 0) == 0) {
      return GetIdxVal_Velmo("Model", index, nullptr);
    }
  }
  return std::nullopt;
}

std::optional<int32_t> ParseDriveType(const std::string& text) {
  if (text == "ANL" || text == "analog") return 1;
  if (text == "FBN" || text == "fieldbus") return 2;
  if (int32_t n = 0; ParseInt32(text, &n)) return n;
  return std::nullopt;
}

// Makes the options' node current and gives it the model, drive type and
// logic version asked for. False after printing the error.
bool PrepareNode(const Options& o) {
  if (o.node < 0 || o.node > 6) {
    Fail("--node must be 0 to 6, not " + std::to_string(o.node));
    return false;
  }
  if (o.node != 0) {
    int32_t c = SetupOfflineNode_Velmo(o.node);
    if (c != 1) {
      FailStatus("preparing node " + std::to_string(o.node), c);
      return false;
    }
    if (!o.logic.empty()) {
      int32_t logic = 0;
      if (!ParseInt32(o.logic, &logic) || !state::SetOfflineLogicVersion(o.node, logic)) {
        Fail("--logic needs a logic version, not '" + o.logic + "'");
        return false;
      }
    }
  } else if (!o.logic.empty()) {
    Fail("--logic is for the offline nodes 1 to 6; node 0 takes the drive's");
    return false;
  }
  int32_t c = SetNode_Velmo(static_cast<uint32_t>(o.node));
  if (c != 1) {
    FailStatus("selecting node " + std::to_string(o.node), c);
    return false;
  }
  if (!o.model.empty()) {
    auto model = ParseModel(o.model);
    if (!model) {
      Fail("unknown model '" + o.model + "' (a code such as 28, or a designation such as RM-60)");
      return false;
    }
    SetModel_Velmo(*model);
  }
  if (!o.driveType.empty()) {
    auto type = ParseDriveType(o.driveType);
    c = type ? SetDriveType_Velmo(*type) : 23;
    if (c != 1) {
      FailStatus("setting the drive type '" + o.driveType + "'", c);
      return false;
    }
  }
  int32_t mode = 0;
  GetMode_Velmo(&mode);  // the control mode from the image's OpMode
  // Without a drive, node 0's model and mode also stand for the drive's.
  if (o.node == 0 && IsOffline(o)) state::NodeZeroStandsForDrive();
  return LoadCarriedImage(o);
}

// The unit text of a variable, without its leading blank; empty when none.
std::string UnitOf(const std::string& name) {
  int32_t datatype = 0;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  if (GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit) != 1) return "";
  std::string u = unit;
  std::size_t first = u.find_first_not_of(" \t");
  return first == std::string::npos ? "" : u.substr(first);
}

std::string FormatNumber(double v) {
  char text[64];
  if (v == 0) v = 0;  // a negative zero from a conversion reads as plain 0
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Whether the variable's value is a choice as its data type now stands: from
// logic version 3 a current limit holds a percentage, not one of its choices.
bool HoldsChoice(const std::string& name) {
  const catalogue::Descriptor* d = catalogue::Cat().FindVar(name);
  return d != nullptr && !(d->datatype >= 10 && d->datatype <= 599);
}

// "NAME = value unit" with the enumerated text where there is one.
std::string Describe(const std::string& name, double value) {
  std::string line = name + " = " + FormatNumber(value);
  char text[240] = {};
  const bool whole =
      value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0;
  if (whole && HoldsChoice(name) &&
      GetValStr_Velmo(name.c_str(), static_cast<int32_t>(value), text)) {
    return line + " (" + text + ")";
  }
  std::string unit = UnitOf(name);
  return unit.empty() ? line : line + " " + unit;
}

// The value of a display or file text of the variable's enumeration.
std::optional<double> ChoiceOf(const std::string& name, const std::string& text) {
  for (int32_t index = 0;; ++index) {
    char display[240] = {};
    if (!GetIdxStr_Velmo(name.c_str(), index, display)) break;
    if (text == display) return GetIdxVal_Velmo(name.c_str(), index, nullptr);
  }
  int32_t fromFile = catalogue::FileTextToValue(name, text, state::CurrentNodeNumber());
  if (fromFile >= 0) return fromFile;
  if (auto v = ChoiceInAnyCase(name, text)) return *v;
  return std::nullopt;
}

// A value given as a number or as a choice's text. The properties are asked
// for first, as the application does: they set the data type of the current
// limits for the node. Where the variable holds a choice, a text that names
// one wins over the number ("67" of a current limit below logic version 3 is
// its choice 2, "500" of EncOut its choice 0).
std::optional<double> ParseValue(const std::string& name, const std::string& text) {
  int32_t datatype = -1;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  const int32_t c = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
  const bool enumerated = (c == 1 || c == 99) && (datatype == 0 || datatype == 1);
  if (enumerated) {
    if (auto v = ChoiceOf(name, text)) return v;
  }
  if (auto v = ParseReal(text)) return v;
  return ChoiceOf(name, text);
}

bool NeedsLinkFirst(const Options& options, const char* command) {
  if (IsOffline(options)) return false;
  Fail(std::string(command) + " works on the offline image; drop --port, --sim and --fieldbus");
  return true;
}

}  // namespace

void RegisterOfflineCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app,
                 {"prop", "NAME...", "data type, limits, default and unit of variables for the --node"},
                 options, RunProp);
  AddArgsCommand(
      app, {"enum", "NAME", "the choices of an enumerated variable for the node's model and mode"},
      options, RunEnum);
}

bool IsOffline(const Options& options) {
  return options.port == 0 && !options.sim && !WantsFieldbus(options);
}

bool PrepareOfflineNode(const Options& options) { return PrepareNode(options); }

int RunOfflineGet(const Options& options, const Args& args) {
  if (args.empty()) return Fail("get needs at least one variable name");
  if (NeedsLinkFirst(options, "offline get")) return 1;
  if (!PrepareNode(options)) return 1;
  for (const std::string& typed : args) {
    const std::string name = CatalogueSpelling(typed);
    double value = 0;
    int32_t c = GetVariable_Velmo(name.c_str(), &value);
    if (c != 1) return FailStatusForName("get " + name, c, name);
    std::printf("%s\n", Describe(name, value).c_str());
  }
  return 0;
}

int RunOfflineSet(const Options& options, const Args& args) {
  if (args.empty() || args.size() % 2 != 0) return Fail("set needs NAME VALUE pairs");
  if (NeedsLinkFirst(options, "offline set")) return 1;
  if (!PrepareNode(options)) return 1;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string name = CatalogueSpelling(args[i]);
    // The image refuses a name it does not know as an invalid parameter;
    // say so before the value is judged against a variable that is not there.
    if (!IsVariableName(name)) {
      return FailStatusForName("set " + name, VELMO_INVALID_PARAMETER, name);
    }
    std::optional<double> value = ParseValue(name, args[i + 1]);
    if (!value) return Fail("'" + args[i + 1] + "' is neither a number nor a choice of " + name);
    int32_t c = PutVariable_Velmo(name.c_str(), *value);
    if (c != 1) return FailStatusForName("set " + name, c, name);
    double stored = 0;
    c = GetVariable_Velmo(name.c_str(), &stored);
    if (c != 1) return FailStatus("get " + name, c);
    std::printf("%s\n", Describe(name, stored).c_str());
  }
  return SaveCarriedImage(options) ? 0 : 1;
}

int RunProp(const Options& options, const Args& args) {
  if (args.empty()) return Fail("prop needs at least one variable name");
  if (NeedsLinkFirst(options, "prop")) return 1;
  if (!PrepareNode(options)) return 1;
  for (const std::string& typed : args) {
    const std::string name = CatalogueSpelling(typed);
    int32_t datatype = 0;
    double lo = 0, hi = 0, def = 0;
    char unit[32] = "";
    int32_t c = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
    if (c != 1 && c != 99) return FailStatusForName("prop " + name, c, name);
    std::string u = c == 1 ? std::string(unit) : std::string("(none: CmdSrc cannot be read)");
    std::printf("%s: datatype %d, minimum %s, maximum %s, default %s, unit '%s'\n", name.c_str(),
                datatype, FormatNumber(lo).c_str(), FormatNumber(hi).c_str(),
                FormatNumber(def).c_str(), u.c_str());
  }
  return 0;
}

int RunEnum(const Options& options, const Args& args) {
  if (args.size() != 1) return Fail("enum needs one variable name (spelled exactly)");
  const std::string& name = args[0];
  Connection link;
  if (!IsOffline(options)) {
    // Node 0 on a link: the drive's own model and mode pick the texts.
    if (options.node != 0) return Fail("enum with a link is for node 0");
    if (!link.Open(options)) return 1;
    int32_t value = 0;
    int32_t c = GetModelOnline_Velmo(&value);
    if (c != 1) return FailStatus("reading the drive's model", c);
    c = GetModeOnline_Velmo(&value);
    if (c != 1) return FailStatus("reading the drive's mode", c);
  } else if (!PrepareNode(options)) {
    return 1;
  }
  const int32_t node = state::CurrentNodeNumber();
  if (GetIdxVal_Velmo(name.c_str(), 0, nullptr) == -1) {
    const std::string spelled = CatalogueSpelling(name);
    if (spelled != name && GetIdxVal_Velmo(spelled.c_str(), 0, nullptr) != -1) {
      return Fail("'" + name + "' has no enumerated values (names are matched exactly: " +
                  spelled + ")");
    }
    if (!IsVariableName(name)) return FailUnknownVariable(name);
    return Fail("'" + name + "' has no enumerated values (names are matched exactly)");
  }
  Table table({{"index", Align::left, 5},
               {"value", Align::left, 6},
               {"display text", Align::left, 45},
               {"file text"}},
              " ");
  for (int32_t index = 0;; ++index) {
    char display[240] = {};
    if (!GetIdxStr_Velmo(name.c_str(), index, display)) {
      // A choice this drive does not offer is listed without its text.
      int32_t value = GetIdxVal_Velmo(name.c_str(), index, nullptr);
      if (GetValIdx_Velmo(name.c_str(), value, nullptr) != index) break;
      table.AddRow({std::to_string(index), std::to_string(value), "(not offered)", ""});
      continue;
    }
    const int32_t value = GetIdxVal_Velmo(name.c_str(), index, nullptr);
    std::string file = catalogue::ValueToFileText(name, value, node).value_or("");
    table.AddRow({std::to_string(index), std::to_string(value), display, file});
  }
  table.Print();
  return 0;
}

}  // namespace velmo::tool
