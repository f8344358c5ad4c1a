// The conversions of a node: the value scaling with the drive facts it needs
// read from the drive (node 0) or from the node's record.
#pragma once

#include <cstdint>

namespace velmo {

// The logic version comes from the drive for node 0 (LogicVer read live; a
// failed read counts as 0) and from the node's record for nodes 1 to 6. A
// DeadBand conversion (code 14) first sets the DeadBand register width to
// the node's (NodeDeadBandWidth below). Results as RawToEngineeringFrom and
// EngineeringToRawFrom (state/scaling.h).
int32_t RawToEngineering(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                         int32_t node, double* value);
int32_t EngineeringToRaw(int32_t datatype, int32_t controlMode, int32_t model, double value,
                         int32_t node, int32_t* raw);

}  // namespace velmo

namespace velmo::scaling {

// The logic version the conversions of `node` use: node 0 reads LogicVer from
// the drive (a failed read gives 0), nodes 1 to 6 use their record, any other
// node gives 0.
int32_t LogicVersionOfNode(int32_t node);

// Reads motor memory byte 511, sets the DeadBand register width from it (6
// bits for 3 to 127, else 5; 6 when no drive answers) and returns the width
// of the DeadBand register map entry (5 when there is no entry).
int32_t RefreshDeadBandWidth();

// The DeadBand width a node's values are encoded in, also set as the width of
// the register map entry (so its limit tests follow): the drive's for node 0
// (RefreshDeadBandWidth), the node record's for nodes 1 to 6, 6 bits when
// the node stands for no drive read.
int32_t NodeDeadBandWidth(int32_t node);

}  // namespace velmo::scaling
