// The named fields of the motor data memory, in the order they are shown.
#pragma once

namespace velmo::jobs {

inline constexpr const char* kMotorFields[] = {
    "DCWeek", "DCYear",  "DPoles", "JMtot", "Kdv",    "Ke",     "Kt",
    "KVPAuto", "Ldll",   "Lqll",   "MemSum", "MemVer", "MICont", "MIPeak",
    "MNum",   "MotTLim", "MPoles", "MTF0",  "RLim",   "Rll"};

}  // namespace velmo::jobs
