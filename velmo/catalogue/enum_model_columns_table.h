// The monitor-map columns that serve each drive model: one for torque mode,
// one for the other control modes. A model not listed gets kOtherModelColumns.
#pragma once

#include "velmo/catalogue/enum_types.h"

namespace velmo::catalogue::tables {

inline constexpr ModelColumns kModelColumns[] = {
    // model  torque  other
    {29, 1, 9},    // RM-120
    {28, 2, 10},   // RM-60
    {31, 3, 11},   // RM-30
    {30, 4, 12},   // RM-15
    {15, 5, 13},   // RL-60
    {14, 6, 14},   // RL-30
    {27, 7, 15},   // RM-240
    {26, 8, 16},   // RM-480
};

inline constexpr ModelColumns kOtherModelColumns = {-1, 1, 7};

}  // namespace velmo::catalogue::tables
