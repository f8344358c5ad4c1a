// The manufacturing defaults of the fieldbus edition from logic version 4: one row
// per variable in the order the loader applies them, the default text for each
// model in the columns of kDefaultModelColumns.
#pragma once

#include "velmo/catalogue/defaults_types.h"

namespace velmo::catalogue::tables {

// clang-format off
inline constexpr DefaultRow kDefaultsMF4[] = {
    //   name              RM-30             RM-15             RL-60             RL-30             RM-120            RM-240            RM-480            RM-60
    { 1, "DeadBand",      {"1.5",            "1.5",            "1",              "1",              "2.2",            "2.5",            "2.5",            "1.5"}},
    { 2, "EMUFunc",       {"DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut"}},
    { 3, "HstSet",        {"80",             "80",             "76",             "76",             "75.6",           "94.8",           "94.8",           "78.5"}},
    { 4, "IdCmd",         {"0",              "0",              "0",              "0",              "0",              "0",              "0",              "0"}},
    { 5, "ITF0",          {"0.0474",         "0.0474",         "0.0474",         "0.0474",         "0.0474",         "0.0474",         "0.0474",         "0.0474"}},
    { 6, "MTempLimit",    {"2270",           "2270",           "2270",           "2270",           "2270",           "2270",           "2270",           "2270"}},
    { 7, "MTempLimitPol", {"Plus",           "Plus",           "Plus",           "Plus",           "Plus",           "Plus",           "Plus",           "Plus"}},
    { 8, "PWMFreq",       {"10.42",          "10.42",          "15.63",          "15.63",          "10.42",          "8.22",           "8.22",           "10.42"}},
    { 9, "TQKDiag",       {"Normal",         "Normal",         "Normal",         "Normal",         "Normal",         "Normal",         "Normal",         "Normal"}},
    {10, "VBusOV",        {"407",            "407",            "91",             "91",             "407",            "407",            "407",            "407"}},
    {11, "VBusRG",        {"396.6",          "396.6",          "91",             "91",             "396.6",          "396.6",          "396.6",          "396.6"}},
    {12, "VBusUV",        {"-7.4",           "-7.4",           "17.1",           "17.1",           "150",            "150",            "150",            "-7.4"}},
    {-1, nullptr, {}},
};
// clang-format on

}  // namespace velmo::catalogue::tables
