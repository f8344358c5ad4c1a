#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/typed_input.h"

#include <cerrno>
#include <cstdlib>

#include "commvelmo.h"
#include "commvelmo/fieldbus_seam.h"
#include "platform/environment.h"
#include "velmo.h"

namespace velmo::tool {

const char kFieldbusHelp[] =
    "  --fieldbus NODE[,CONTROLLER]  connect to fieldbus node NODE through the motion\n"
    "                  library ZEK_INSTALL_DIR or ZEK_MDK_DIR names (with --sim: ours)\n"
    "  --ip ADDRESS:PORT  reach the fieldbus controller on the network\n";

namespace {

constexpr int kLinkFieldbus = 2;
constexpr int kLastNode = 127;  // the highest node number of a list
// Room for the longest dotted IPv4 address: four groups of three digits and three dots, 4 * 3 + 3
// = 15.
constexpr size_t kMaxAddressLength = 15;  // what the adaptor's address area holds

// Callers keep low and high within int, so the cast loses nothing.
bool ParseInt(const std::string& text, long low, long high, int* value) {
  int64_t number = 0;
  if (!ParseWholeNumber(text, low, high, false, &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

// Points the environment at our generation-4 motion library and reloads the
// fieldbus adaptors, as if CommVelmo had been loaded that way.
bool UseOwnMotionLibrary(std::string* why) {
#if defined(VELMO_MOTION_DIR)
  if (!comm::UseGeneration4MotionLibrary(std::string(VELMO_MOTION_DIR) + "/gen4")) {
    *why = "cannot point ZEK_MDK_DIR at the built-in motion library";
    return false;
  }
  return true;
#else
  *why = "this build has no motion library of its own for --sim --fieldbus";
  return false;
#endif
}

// "status N: message" of the library.
std::string StatusText(int32_t status) {
  char text[128] = {};
  ErrorMessage_Velmo(status, text);
  return "status " + std::to_string(status) + ": " + text;
}

}  // namespace

bool IsFieldbusOption(const std::string& key) { return key == "--fieldbus" || key == "--ip"; }

bool ParseNumberList(const std::string& text, int low, int high, std::vector<int>* numbers,
                     std::string* why) {
  numbers->clear();
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    const bool ok = dash == std::string::npos
                        ? ParseInt(item, low, high, &first) && ParseInt(item, low, high, &last)
                        : ParseInt(item.substr(0, dash), low, high, &first) &&
                              ParseInt(item.substr(dash + 1), low, high, &last) && first <= last;
    if (!ok) {
      *why = "'" + item + "' is not a number or range from " + std::to_string(low) + " to " +
             std::to_string(high);
      return false;
    }
    for (int n = first; n <= last; ++n) {
      bool seen = false;
      for (int m : *numbers) seen = seen || m == n;
      if (!seen) numbers->push_back(n);
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool TakeFieldbusOption(const std::string& key, const std::string& value, Options* options,
                        std::string* why) {
  if (key == "--fieldbus") {
    const size_t comma = value.find(',');
    const std::string node = value.substr(0, comma);
    const std::string controller = comma == std::string::npos ? "0" : value.substr(comma + 1);
    if (ParseInt(node, 0, 0x7FFFFFFF, &options->fieldbusNode) &&
        ParseInt(controller, 0, 0x7FFFFFFF, &options->fieldbusController)) {
      options->nodes = {options->fieldbusNode};
      options->fieldbus = true;
      return true;
    }
    // A list or range of nodes; a range followed by one number names the
    // controller.
    std::string nodes = value;
    options->fieldbusController = 0;
    const size_t lastComma = value.rfind(',');
    int controllerNumber = 0;
    if (comma != std::string::npos && comma == lastComma && node.find('-') != std::string::npos &&
        ParseInt(value.substr(comma + 1), 0, 0x7FFFFFFF, &controllerNumber)) {
      nodes = node;
      options->fieldbusController = controllerNumber;
    }
    std::string bad;
    if (!ParseNumberList(nodes, 0, kLastNode, &options->nodes, &bad)) {
      *why = "option --fieldbus needs NODE[,CONTROLLER] as numbers (for the bus commands a list "
             "or range of nodes), not '" + value + "'";
      return false;
    }
    options->fieldbusNode = options->nodes.front();
    options->fieldbus = true;
    return true;
  }
  const size_t colon = value.rfind(':');
  int port = 0;
  if (colon == std::string::npos || !ParseInt(value.substr(colon + 1), 0, 65535, &port)) {
    *why = "option --ip needs ADDRESS:PORT, not '" + value + "'";
    return false;
  }
  const std::string address = value.substr(0, colon);
  if (address.size() > kMaxAddressLength) {
    *why = "network address '" + address + "' is longer than 15 characters";
    return false;
  }
  options->ipAddress = address;
  options->ipPort = port;
  options->useIp = true;
  return true;
}

// --ip alone counts too, so that OpenFieldbus can refuse it instead of the option being ignored on
// a serial link.
bool WantsFieldbus(const Options& options) { return options.fieldbus || options.useIp; }

bool PrepareFieldbus(const Options& options, std::string* why) {
  if (!options.fieldbus) {
    *why = "option --ip needs --fieldbus NODE[,CONTROLLER]";
    return false;
  }
  if (!options.sim) return true;
  if (!options.simArgs.empty()) {
    *why = "--sim-arg does not apply to the fieldbus: the motion library's virtual drive is used";
    return false;
  }
  // Our motion library serves the virtual bus the environment names when it
  // makes its controller.
  if (!platform::SetEnvironment("VELMO_SIM_BUS", options.simBus) ||
      !platform::SetEnvironment("VELMO_SIM_BUS_STATE", options.simState)) {
    *why = "cannot hand the virtual bus to the motion library";
    return false;
  }
  return UseOwnMotionLibrary(why);
}

bool OpenFieldbusNode(const Options& options, int node, std::string* why) {
  const int32_t status =
      options.useIp ? UsePort2(0, 0, kLinkFieldbus, node, options.fieldbusController, 1,
                               options.ipAddress.c_str(), options.ipPort)
                    : UsePort(0, 0, kLinkFieldbus, node, options.fieldbusController, nullptr);
  if (status != 1) {
    if (status == 29) {
      const std::string trouble = comm::MotionLibraryTrouble();
      *why = trouble.empty()
                 ? "no motion library: set ZEK_INSTALL_DIR or ZEK_MDK_DIR to its folder (or use --sim)"
                 : "no motion library: " + trouble;
    } else {
      *why = "opening the fieldbus failed: " + StatusText(status);
    }
    return false;
  }
  // The library reports success whether or not the node answered.
  if (!comm::FieldbusNodeAnswered()) {
    char generation[64] = {};
    CommBreloVersion(generation);
    *why = "fieldbus node " + std::to_string(node) + " did not answer (motion library " +
           generation + ")";
    ClosePort();
    return false;
  }
  return true;
}

bool OpenFieldbus(const Options& options) {
  std::string why;
  if (!PrepareFieldbus(options, &why) || !OpenFieldbusNode(options, options.fieldbusNode, &why)) {
    Fail(why);
    return false;
  }
  return true;
}

}  // namespace velmo::tool
