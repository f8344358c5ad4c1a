/*
 * Reads the two fieldbus options and opens that link. TakeFieldbusOption stores checked values in
 * Options, WantsFieldbus lets Connection::Open choose this path, and OpenFieldbus selects the
 * motion library for --sim, opens the port and then asks whether the node answered. The library
 * has to be chosen before the port is opened, and a successful open alone does not prove that a
 * drive is there.
 */
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/typed_input.h"

#include <cerrno>
#include <cstdlib>

#include "commvelmo.h"
#include "commvelmo/fieldbus_seam.h"
#include "velmo.h"

namespace velmo::tool {

const char kFieldbusHelp[] =
    "  --fieldbus NODE[,CONTROLLER]  connect to fieldbus node NODE through the motion\n"
    "                  library ZEK_INSTALL_DIR or ZEK_MDK_DIR names (with --sim: ours)\n"
    "  --ip ADDRESS:PORT  reach the fieldbus controller on the network\n";

namespace {

constexpr int kLinkFieldbus = 2;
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

}  // namespace

bool IsFieldbusOption(const std::string& key) { return key == "--fieldbus" || key == "--ip"; }

// Any key but --fieldbus is taken as --ip, so check it with IsFieldbusOption first. "5,2" gives
// node 5 and controller 2, "5" gives controller 0. A bad controller leaves the node stored but
// fieldbus unset.
bool TakeFieldbusOption(const std::string& key, const std::string& value, Options* options,
                        std::string* why) {
  if (key == "--fieldbus") {
    const size_t comma = value.find(',');
    const std::string node = value.substr(0, comma);
    const std::string controller = comma == std::string::npos ? "0" : value.substr(comma + 1);
    if (!ParseInt(node, 0, 0x7FFFFFFF, &options->fieldbusNode) ||
        !ParseInt(controller, 0, 0x7FFFFFFF, &options->fieldbusController)) {
      *why = "option --fieldbus needs NODE[,CONTROLLER] as numbers, not '" + value + "'";
      return false;
    }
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
  // Stored together only after both parts have passed, so a bad --ip changes nothing in options.
  options->ipAddress = address;
  options->ipPort = port;
  options->useIp = true;
  return true;
}

// --ip alone counts too, so that OpenFieldbus can refuse it instead of the option being ignored on
// a serial link.
bool WantsFieldbus(const Options& options) { return options.fieldbus || options.useIp; }

bool OpenFieldbus(const Options& options) {
  if (!options.fieldbus) {
    Fail("option --ip needs --fieldbus NODE[,CONTROLLER]");
    return false;
  }
  if (options.sim) {
    if (!options.simArgs.empty()) {
      Fail("--sim-arg does not apply to the fieldbus: the motion library's virtual drive is used");
      return false;
    }
    std::string why;
    if (!UseOwnMotionLibrary(&why)) {
      Fail(why);
      return false;
    }
  }
  const int32_t node = options.fieldbusNode;
  // Port and baud rate are 0 here, and the link kind is 2 where Connection::Open passes 1 for a
  // serial port.
  const int32_t status =
      options.useIp ? UsePort2(0, 0, kLinkFieldbus, node, options.fieldbusController, 1,
                               options.ipAddress.c_str(), options.ipPort)
                    : UsePort(0, 0, kLinkFieldbus, node, options.fieldbusController, nullptr);
  if (status != 1) {
    if (status == 29) {
      Fail("no motion library: set ZEK_INSTALL_DIR or ZEK_MDK_DIR to its folder (or use --sim)");
    } else {
      FailStatus("opening the fieldbus", status);
    }
    return false;
  }
  // The library reports success whether or not the node answered.
  if (!comm::FieldbusNodeAnswered()) {
    char generation[64] = {};
    CommBreloVersion(generation);
    Fail("fieldbus node " + std::to_string(node) + " did not answer (motion library " +
         generation + ")");
    return false;
  }
  return true;
}

}  // namespace velmo::tool
