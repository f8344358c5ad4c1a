/*
 * Answers questions about a catalogue variable that depend on the link type, the drive's logic
 * version, or a node's control mode and command source. Each query looks the name up first and
 * stops there when it is unknown. ReadOnlyOf also changes the shared catalogue, as it stores the
 * flag it derives for "Command".
 */
#include "velmo/image/link_queries.h"

#include "commvelmo.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::catalogue {

namespace {

constexpr int32_t kSerialLink = 1;
constexpr int32_t kFieldbusLink = 2;
constexpr int32_t kPwmInput = 1;  // CmdSrc: the command arrives as a PWM signal

}  // namespace

FlagAnswer ReadOnlyOf(std::string_view name) {
  Catalogue& cat = catalogue::Cat();
  if (cat.FindVar(name) == nullptr) return {};
  if (name == "Command") {
    const int32_t link = GetCommType();
    if (link == kSerialLink) cat.SetReadOnly(name, false);
    if (link == kFieldbusLink) cat.SetReadOnly(name, true);
  }
  // The entry is looked up again so that the answer includes a flag just changed; on neither link
  // the stored flag stands.
  return {true, cat.FindVar(name)->Has(Flag::readOnly)};
}

FlagAnswer ForUserOf(std::string_view name) {
  const Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return {};
  const int32_t link = GetCommType();
  bool visible = false;
  if (link == kSerialLink) visible = d->Has(Flag::serialVisible);
  if (link == kFieldbusLink) visible = d->Has(Flag::fieldbusVisible);
  return {true, visible && d->Has(Flag::standard) && d->Has(Flag::userParam) &&
                    d->Has(Flag::nonVolatile)};
}

bool SupportedByLogic(std::string_view name, bool* supported) {
  const Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return false;
  int32_t logic = 0;
  // On failure *supported is left unwritten, so callers must test the return value first.
  if (online::ReadLiveRaw("LogicVer", &logic) != 1) return false;
  *supported = d->minLogicVersion <= logic;
  return true;
}

const char* UnitFor(std::string_view name, int32_t node) {
  const Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return nullptr;
  int32_t controlMode = 0;
  int32_t cmdSrc = 0;
  if (node == 0) {
    controlMode = state::Nodes().onlineControlMode;
    if (online::ReadLiveRaw("CmdSrc", &cmdSrc) != 1) return nullptr;
  } else {
    const state::NodeRecord* r = state::Nodes().At(node);
    if (r == nullptr) return nullptr;
    controlMode = r->controlMode;
    if (online::ReadSlot("CmdSrc", node, &cmdSrc) != 1) return nullptr;
  }
  const bool torque = controlMode == 0;
  const bool pwm = cmdSrc == kPwmInput;
  // The column is 0 for neither, 1 for torque, 2 for PWM and 3 for both: torque mode with a PWM
  // command gives 2 + 1 = 3.
  const int column = (pwm ? 2 : 0) + (torque ? 1 : 0);
  return d->units[static_cast<std::size_t>(column)];
}

}  // namespace velmo::catalogue
