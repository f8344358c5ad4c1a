/*
 * Guards access to the node records by index and keeps a node's control mode and switch S2-1
 * consistent, whether the mode is derived from the switch or the switch from the mode.
 */
#include "velmo/state/node_state.h"

#include "velmo/status/status_codes.h"

namespace velmo::state {

namespace {
using namespace ::velmo::status;
}  // namespace

NodeRecord* NodeState::At(int32_t node) {
  return node >= 0 && node < kNodeCount ? &nodes[static_cast<std::size_t>(node)] : nullptr;
}

const NodeRecord* NodeState::At(int32_t node) const {
  return node >= 0 && node < kNodeCount ? &nodes[static_cast<std::size_t>(node)] : nullptr;
}

// A currentNode outside 0 to 6 falls back to node 0, so the reference is always valid.
NodeRecord& NodeState::Current() {
  NodeRecord* record = At(currentNode);
  return record != nullptr ? *record : nodes[0];
}

int32_t ControlModeFromOpMode(int32_t opMode, int32_t switchS21, ModeRule rule, int32_t* mode) {
  switch (opMode) {
    case 0:
      *mode = 0;
      return kSuccess;
    case 1:
      *mode = 1;
      return kSuccess;
    case 2:
      // Switch S2-1 on selects torque, off velocity.
      if (switchS21 != 0 && switchS21 != 1) return kOutOfRange;
      *mode = switchS21 == 1 ? 0 : 1;
      return kSuccess;
    case 3:
      *mode = rule == ModeRule::kGui ? 2 : 1;
      return kSuccess;
    default:
      return kOutOfRange;
  }
}

int32_t SetModeFromFile(int32_t node, int32_t mode) {
  if (mode != 0 && mode != 1) return kWrongOpMode;
  NodeRecord* record = Nodes().At(node);
  if (record == nullptr) return kOutOfRange;
  record->controlMode = mode;
  // Inverse of the OpMode 2 rule above: mode 0 stores switch 1, which ControlModeFromOpMode turns
  // back into 0.
  record->switchS21 = 1 - mode;
  return kSuccess;
}

void SetLinkDriveType(int32_t linkType) { Nodes().nodes[0].driveType = linkType; }

}  // namespace velmo::state
