// The user defaults of the fieldbus edition below logic version 4: one row
// per variable in the order the loader applies them, the default text for each
// model in the columns of kDefaultModelColumns.
#pragma once

#include "velmo/catalogue/defaults_types.h"

namespace velmo::catalogue::tables {

// clang-format off
inline constexpr DefaultRow kDefaultsUF3[] = {
    //   name              RM-30                   RM-15                   RL-60                   RL-30                   RM-120                  RM-240                  RM-480                  RM-60
    { 1, "ARF0",          {"194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3",                "194.3"}},
    { 2, "ARF1",          {"971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6",                "971.6"}},
    { 3, "AuxFBComAng",   {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    { 4, "AuxFBDivisor",  {"16777216",             "16777216",             "16777216",             "16777216",             "16777216",             "16777216",             "16777216",             "16777216"}},
    { 5, "AuxFBType",     {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    { 6, "BatFDis",       {"Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable"}},
    { 7, "CmdF0",         {"1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4",               "1457.4"}},
    { 8, "CmdGain",       {"0.9",                  "0.45",                 "1.8",                  "0.9",                  "3",                    "4.8",                  "9.6",                  "1.8"}},
    { 9, "CmdInNullEnb",  {"Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable",              "Disable"}},
    {10, "CmdOffset",     {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {11, "CmdSrc",        {"Command_Variable",     "Command_Variable",     "Command_Variable",     "Command_Variable",     "Command_Variable",     "Command_Variable",     "Command_Variable",     "Command_Variable"}},
    {12, "Command",       {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {13, "CommMode",      {"SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2",            "SetupS2-2"}},
    {14, "CommOff",       {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {15, "DInp1Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {16, "DInp2Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {17, "DInp3Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {18, "DInp4Pol",      {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {19, "DM1Map",        {"VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V",     "VelFB_2288_RPM/V"}},
    {20, "DM2Map",        {"IFB_7.627_Arms/V",     "IFB_3.813_Arms/V",     "IFB_15.25_Arms/V",     "IFB_7.627_Arms/V",     "IFB_25.42_Arms/V",     "IFB_40.68_Arms/V",     "IFB_81.35_Arms/V",     "IFB_15.25_Arms/V"}},
    {21, "DPoles",        {"6",                    "6",                    "6",                    "6",                    "6",                    "6",                    "6",                    "6"}},
    {22, "EncOut",        {"500",                  "500",                  "500",                  "500",                  "500",                  "500",                  "500",                  "500"}},
    {23, "EncOutPPR",     {"32768",                "32768",                "32768",                "32768",                "32768",                "32768",                "32768",                "32768"}},
    {24, "EncOutZOffset", {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {25, "EnDatDistMT",   {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {26, "EnDatPPR",      {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {27, "EnInhibitCCW",  {"On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On"}},
    {28, "EnInhibitCW",   {"On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On",                   "On"}},
    {29, "FBSrc",         {"Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback",   "Base_Unit_Feedback"}},
    {30, "FltDiag",       {"Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off",                  "Off"}},
    {31, "FltRstMode",    {"Level",                "Level",                "Level",                "Level",                "Level",                "Level",                "Level",                "Level"}},
    {32, "HSInp1Pol",     {"Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal",               "Normal"}},
    {33, "I2TF0",         {"0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324",             "0.000324"}},
    {34, "I2TTrip",       {"3.01",                 "1.5",                  "6",                    "3",                    "12.02",                "24.08",                "48.16",                "6.02"}},
    {35, "ILmtMinus",     {"100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100"}},
    {36, "ILmtPlus",      {"100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100",                  "100"}},
    {37, "ITMode",        {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {38, "Kip",           {"48.416",               "96.832",               "6.052",                "12.104",               "14.525",               "9.08",                 "4.54",                 "24.2079"}},
    {39, "Kpp",           {"6.07",                 "6.07",                 "6.07",                 "6.07",                 "6.07",                 "6.072",                "6.072",                "6.072"}},
    {40, "Kvff",          {"0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0",                    "0"}},
    {41, "Kvi",           {"4.909",                "4.909",                "4.909",                "4.909",                "4.909",                "4.909",                "4.909",                "4.909"}},
    {42, "Kvp",           {"0.0318",               "0.0159",               "0.0636",               "0.0318",               "0.106",                "0.17",                 "0.339",                "0.0636"}},
    {43, "OpMode",        {"SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1",            "SetupS2-1"}},
    {44, "PosCmdSrc",     {"Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir",             "Step-Dir"}},
    {45, "PosErrorMax",   {"128",                  "128",                  "128",                  "128",                  "128",                  "128",                  "128",                  "128"}},
    {46, "SelTQKParam",   {"TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK",                  "TQK"}},
    {47, "TQKSpan",       {"Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span",                 "Span"}},
    {-1, nullptr, {}},
};
// clang-format on

}  // namespace velmo::catalogue::tables
