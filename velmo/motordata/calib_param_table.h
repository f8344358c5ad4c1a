// The calibration parameters of the feedback device's sine/cosine channel,
// ascending by name without regard to letter case (the lookup checks the order).
#pragma once

#include <array>

#include "velmo/motordata/motor_data_types.h"

namespace velmo::motordata::table {

inline constexpr std::array<CalibParam, 2> kCalibParamTable{{
    // name          id  word  kind  maximum
    {"RDSINOffset",  2,  0,    1,    255},
    {"SINGain",      4,  2,    2,    1023},
}};

}  // namespace velmo::motordata::table
