// The drive accesses a conversion may need, kept apart from the arithmetic.
#pragma once

#include <cstdint>

namespace velmo::scaling {

// The logic version the conversions of `node` use: node 0 reads LogicVer from
// the drive (a failed read gives 0), nodes 1 to 6 use their record, any other
// node gives 0.
int32_t LogicVersionOfNode(int32_t node);

// Reads motor memory byte 511 (a failed read counts as 0), sets the DeadBand
// register width from it (6 bits for 3 to 127, else 5) and returns the width
// of the DeadBand register map entry (5 when there is no entry).
int32_t RefreshDeadBandWidth();

}  // namespace velmo::scaling
