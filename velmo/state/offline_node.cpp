/*
 * Reads and changes the state behind Nodes(): the current node, one record's logic version, and
 * the online model and control mode.
 */
#include "velmo/state/offline_node.h"

#include "velmo/state/node_state.h"

namespace velmo::state {

int32_t CurrentNodeNumber() { return Nodes().currentNode; }

bool SetOfflineLogicVersion(int32_t node, int32_t logicVersion) {
  if (node < 1 || node > 6 || logicVersion < 0 || logicVersion > 15) return false;
  NodeRecord* record = Nodes().At(node);
  if (record == nullptr) return false;
  record->logicVersion = logicVersion;
  return true;
}

void NodeZeroStandsForDrive() {
  NodeState& nodes = Nodes();
  const NodeRecord* zero = nodes.At(0);
  // Without a node 0 record the online pair keeps its values.
  if (zero == nullptr) return;
  nodes.onlineModel = zero->model;
  nodes.onlineControlMode = zero->controlMode;
}

}  // namespace velmo::state
