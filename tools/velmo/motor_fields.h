// The named fields of a drive's motor data, in the library's table order
// (motor show, and the commissioning page's motor data).
#pragma once

#include <array>

namespace velmo::tool {

inline constexpr std::array<const char*, 20> kMotorFields = {
    "DCWeek", "DCYear", "DPoles", "JMtot", "Kdv",    "Ke",     "Kt",     "KVPAuto", "Ldll",   "Lqll",
    "MemSum", "MemVer", "MICont", "MIPeak", "MNum", "MotTLim", "MPoles", "MTF0",    "RLim",   "Rll"};

}  // namespace velmo::tool
