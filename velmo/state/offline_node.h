// Tool seam (tools/velmo may include this header): how the velmo tool
// prepares an offline node beyond the exported functions.
#pragma once

#include <cstdint>

namespace velmo::state {

// The node the node-scoped exports work on (as SetNode_Velmo chose it).
int32_t CurrentNodeNumber();

// Gives offline node 1 to 6 the logic version its parameters are judged by.
// False, with nothing changed, for another node or a version outside 0 to 15.
bool SetOfflineLogicVersion(int32_t node, int32_t logicVersion);

// Without a drive, node 0's model and control mode stand for the drive's, as
// if they had been read from it: the conversions that follow the drive then
// follow the node.
void NodeZeroStandsForDrive();

}  // namespace velmo::state
