// The user defaults of the analog edition from logic version 4: one row
// per variable in the order the loader applies them, the default text for each
// model in the columns of kDefaultModelColumns.
#pragma once

#include "velmo/catalogue/defaults_types.h"

namespace velmo::catalogue::tables {

// clang-format off
inline constexpr DefaultRow kDefaultsUA4[] = {
    //   name              RM-30                   RM-15                   RL-60                   RL-30                   RM-120                  RM-240                  RM-480                  RM-60
    { 1, "ARF0",          {"194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3"}},
    { 2, "ARF1",          {"971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6"}},
    { 3, "AuxFBType",     {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    { 4, "BatFDis",       {"Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable"}},
    { 5, "CmdF0",         {"1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4"}},
    { 6, "CmdGain",       {"0.9",                  "0.45",                 "1.8",                  "0.9",                  "3",                    "4.8",                  "9.6",                  "1.8"}},
    { 7, "CmdInNullEnb",  {"Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable"}},
    { 8, "CmdOffset",     {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    { 9, "CmdSrc",        {"Analog_Input",         "Analog_Input",         "Analog_Input",         "Analog_Input",         "Analog_Input",         "Analog_Input",         "Analog_Input",         "Analog_Input"}},
    {10, "Command",       {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {11, "CommMode",      {"SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2"}},
    {12, "CommOff",       {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {13, "DInp1Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {14, "DInp2Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {15, "DInp3Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {16, "DInp4Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {17, "DM1Map",        {"VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V"}},
    {18, "DM2Map",        {"IFB_7.627_Arms/V",     "IFB_3.813_Arms/V",     "IFB_15.25_Arms/V",     "IFB_7.627_Arms/V",     "IFB_25.42_Arms/V",     "IFB_40.68_Arms/V",     "IFB_81.35_Arms/V",     "IFB_15.25_Arms/V"}},
    {19, "DPoles",        {"6",                    "6",                    "6",                    "6",                    "6",                    "6",                    "6",                    "6"}},
    {20, "EncOut",        {"500",                  "500",                  "500",                  "500",                  "500",                  "500",                  "500",                  "500"}},
    {21, "EncOutPPR",     {"32768",                "32768",                "32768",                "32768",                "32768",                "32768",                "32768",                "32768"}},
    {22, "EncOutZOffset", {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {23, "EnInhibitCCW",  {"On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On"}},
    {24, "EnInhibitCW",   {"On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On"}},
    {25, "FltDiag",       {"Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off"}},
    {26, "FltRstMode",    {"Level",                "Level",                "Level",                "Level",                "Level",                "Level",                "Level",                "Level"}},
    {27, "GearIn",        {"5000",                 "5000",                 "5000",                 "5000",                 "5000",                 "5000",                 "5000",                 "5000"}},
    {28, "GearOut",       {"256",                  "256",                  "256",                  "256",                  "256",                  "256",                  "256",                  "256"}},
    {29, "HSInp1Pol",     {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {30, "I2TF0",         {"0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324"}},
    {31, "I2TTrip",       {"3.01",                 "1.5",                  "6",                    "3",                    "12.02",                "24.08",                "48.16",                "6.02"}},
    {32, "ILmtMinus",     {"100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100"}},
    {33, "ILmtPlus",      {"100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100"}},
    {34, "ITMode",        {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {35, "Kip",           {"48.416",               "96.832",               "6.052",                "12.104",               "14.525",               "9.08",                 "4.54",                 "24.2079"}},
    {36, "Kpp",           {"6.07",                 "6.07",                 "6.07",                 "6.07",                 "6.07",                 "6.072",                "6.072",                "6.072"}},
    {37, "Kvff",          {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {38, "Kvi",           {"4.909",                "4.909",                "4.909",                "4.909",                "4.909",                "4.94",                 "4.94",                 "4.94"}},
    {39, "Kvp",           {"0.0318",               "0.0159",               "0.0636",               "0.0318",               "0.106",                "0.17",                 "0.339",                "0.0636"}},
    {40, "OpMode",        {"SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1"}},
    {41, "PosCmdSrc",     {"Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir"}},
    {42, "PosErrorMax",   {"128",                  "128",                  "128",                  "128",                  "128",                  "128",                  "128",                  "128"}},
    {43, "SelTQKParam",   {"TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK"}},
    {44, "TQKSpan",       {"Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span"}},
    {45, "FbType",        {"TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK"}},
    {46, "FilterType",    {"ARfx",                 "ARfx",                 "ARfx",                 "ARfx",                 "ARfx",                 "ARfx",                 "ARfx",                 "ARfx"}},
    {-1, nullptr, {}},
};
// clang-format on

}  // namespace velmo::catalogue::tables
