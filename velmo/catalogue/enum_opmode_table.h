// The operating mode choices. Value 2 lets setup switch S2-1 choose between
// torque and velocity.
#pragma once

#include "velmo/catalogue/enum_types.h"

namespace velmo::catalogue::tables {

inline constexpr EnumChoice kOpMode[] = {
    {0, "Torque/Current", "Torque/Current"},
    {1, "Velocity", "Velocity"},
    {2, "SetupS2-1", "SetupS2-1"},
    {3, "Position", "Position"},
};

}  // namespace velmo::catalogue::tables
