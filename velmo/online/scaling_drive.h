// The conversions of a node: the value scaling with the drive facts it needs
// read from the drive (node 0) or from the node's record.
#pragma once

#include <cstdint>

namespace velmo {

// The logic version comes from the drive for node 0 (LogicVer read live) and
// from the node's record for nodes 1 to 6. A DeadBand conversion (code 14)
// first sets the DeadBand register width to the node's (NodeDeadBandWidth
// below). For node 0 a failed read of either fails the conversion with the read's
// status: a lost reply never stands for a drive fact, so a value is never
// encoded, nor read back, for a logic version or width the drive does not
// have. Results as RawToEngineeringFrom and EngineeringToRawFrom
// (state/scaling.h).
int32_t RawToEngineering(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                         int32_t node, double* value);
int32_t EngineeringToRaw(int32_t datatype, int32_t controlMode, int32_t model, double value,
                         int32_t node, int32_t* raw);

}  // namespace velmo

namespace velmo::scaling {

// The logic version the conversions of `node` use: node 0 reads LogicVer from
// the drive (a failed read gives its status), nodes 1 to 6 use their record,
// any other node gives 0. Status 1 with *version set, else the read's status.
int32_t LogicVersionOfNode(int32_t node, int32_t* version);

// Reads motor memory byte 511, sets the DeadBand register width from it (6
// bits for 3 to 127, else 5) and gives the width of the DeadBand register map
// entry (5 when there is no entry). A failed read fails with its status and
// leaves the width as it was.
int32_t RefreshDeadBandWidth(int32_t* width);

// The DeadBand width a node's values are encoded in, also set as the width of
// the register map entry (so its limit tests follow): the drive's for node 0
// (RefreshDeadBandWidth, with its status), the node record's for nodes 1 to
// 6, 6 bits when the node stands for no drive read.
int32_t NodeDeadBandWidth(int32_t node, int32_t* width);

}  // namespace velmo::scaling
