// The named fields of the motor data block, ascending by name without regard
// to letter case (the lookup checks the order). Compact floats name the
// exponent byte; their mantissa is the byte below it.
#pragma once

#include <array>

#include "velmo/motordata/motor_data_types.h"

namespace velmo::motordata::table {

inline constexpr std::array<MdbField, 20> kMdbFieldTable{{
    // name       address  kind  unit
    {"DCWeek",    238,     1,    "Weeks"},
    {"DCYear",    239,     2,    "Years"},
    {"DPoles",    383,     1,    "Pole Pairs"},
    {"JMtot",     119,     101,  "Kg-cm2"},
    {"Kdv",       121,     101,  "MN-m/kRPM"},
    {"Ke",        127,     101,  "Vrms/rad/sec"},
    {"Kt",        125,     101,  "N-m/Arms"},
    {"KVPAuto",   377,     101,  "Arms/rad/sec"},
    {"Ldll",      379,     101,  "Henry"},
    {"Lqll",      381,     101,  "Henry"},
    {"MemSum",    1,       1,    "   "},
    {"MemVer",    0,       1,    "   "},
    {"MICont",    373,     101,  "Arms"},
    {"MIPeak",    375,     101,  "Arms"},
    {"MNum",      240,     201,  "..."},
    {"MotTLim",   382,     1,    "Counts"},
    {"MPoles",    256,     3,    "Poles"},
    {"MTF0",      371,     101,  "Hz"},
    {"RLim",      382,     11,   "Ohs"},
    {"Rll",       123,     101,  "Ohm"},
}};

}  // namespace velmo::motordata::table
