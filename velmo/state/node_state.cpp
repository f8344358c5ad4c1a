#include "velmo/state/node_state.h"

#include "velmo/library.h"

namespace velmo::state {

namespace {
constexpr int32_t kOk = 1;
constexpr int32_t kWrongOpMode = 22;
constexpr int32_t kOutOfRange = 23;
}  // namespace

NodeRecord* NodeState::At(int32_t node) {
  return node >= 0 && node < kNodeCount ? &nodes[static_cast<std::size_t>(node)] : nullptr;
}

const NodeRecord* NodeState::At(int32_t node) const {
  return node >= 0 && node < kNodeCount ? &nodes[static_cast<std::size_t>(node)] : nullptr;
}

NodeRecord& NodeState::Current() {
  NodeRecord* record = At(currentNode);
  return record != nullptr ? *record : nodes[0];
}

NodeState& Nodes() { return Lib().nodes; }

int32_t ControlModeFromOpMode(int32_t opMode, int32_t switchS21, ModeRule rule, int32_t* mode) {
  switch (opMode) {
    case 0:
      *mode = 0;
      return kOk;
    case 1:
      *mode = 1;
      return kOk;
    case 2:
      // Switch S2-1 on selects torque, off velocity.
      if (switchS21 != 0 && switchS21 != 1) return kOutOfRange;
      *mode = switchS21 == 1 ? 0 : 1;
      return kOk;
    case 3:
      *mode = rule == ModeRule::kGui ? 2 : 1;
      return kOk;
    default:
      return kOutOfRange;
  }
}

int32_t SetModeFromFile(int32_t node, int32_t mode) {
  if (mode != 0 && mode != 1) return kWrongOpMode;
  NodeRecord* record = Nodes().At(node);
  if (record == nullptr) return kOutOfRange;
  record->controlMode = mode;
  record->switchS21 = 1 - mode;
  return kOk;
}

void SetLinkDriveType(int32_t linkType) { Nodes().nodes[0].driveType = linkType; }

}  // namespace velmo::state
