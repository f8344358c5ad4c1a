// Model and operating mode of the drive on the link (node 0), kept in the
// online model and online control mode of the node state.
#pragma once

#include <cstdint>

#include "velmo/state/node_state.h"

namespace velmo::state {

// Reads Model from the drive; on success it becomes the online model and
// node 0's model.
int32_t ReadModelOnline(int32_t* model);
// Reads the drive's model and compares it with the current node's: 1 equal, 9 not.
int32_t CheckModelOnline();
// Reads OpMode and SetupS2-1 from the drive and derives the online control
// mode (rule kOnline or kGui), which is stored and returned.
int32_t ReadModeOnline(ModeRule rule, int32_t* mode);
// Writes OpMode to the drive (range-tested for the present online control
// mode), reads SetupS2-1 and stores the new online control mode. The value is
// sent before it is tested against 3.
int32_t SetOpModeOnline(int32_t opMode);

}  // namespace velmo::state
