// The drive variables in catalogue order; a variable's number is its 1-based
// row. Flags by index: 0 readOnly, 1 userParam, 2 paramSet, 3 fieldbusWrite,
// 4 serialVisible, 5 fieldbusVisible, 6 statusVar, 7 tqkSelectable,
// 8 tqkSelector, 9 enabledUnchangeable, 10 flag10, 11 standard,
// 12 nonVolatile, 13 driveTransfer, 14 and 15 reserved.
// Units by column: 0 not torque, 1 torque, 2 not torque with PWM command
// input, 3 torque with PWM command input. LV: the oldest logic version that
// has the variable.
#include "velmo/catalogue/descriptor_table.h"

namespace velmo::catalogue {

// clang-format off
constexpr std::array<Descriptor, kDescriptorTableSize> kDescriptorTable = {{
//   name                  ref  flags 0 to 15                      LV type units 0, 1, 2, 3, then description
    {"AFBDivisorSrc",      1,   {0,1,1,1,0,1,0,0,0,0,1,1,0,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects where the auxiliary feedback divisor is taken from"},  // 1
    {"AFBEnDatEnb",        2,   {0,1,1,1,0,1,0,0,0,0,1,1,0,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Enables the EnDat interface of the auxiliary feedback"},  // 2
    {"AFBHallsDis",        3,   {0,1,1,1,0,1,0,0,0,0,1,1,0,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Disables the Hall inputs of the auxiliary feedback"},  // 3
    {"AFBMitEn",           4,   {0,1,1,1,0,1,0,0,0,0,1,1,0,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Enables the serial encoder interface of the auxiliary feedback"},  // 4
    {"AFBSrc",             5,   {0,1,1,1,0,1,0,0,0,0,1,1,0,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the source of the auxiliary feedback"},  // 5
    {"ARF0",               6,   {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 28,  {" Hz", " Hz", " Hz", " Hz"}, "Set the center frequency of the first anti-resonance filter"},  // 6
    {"ARF1",               7,   {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 28,  {" Hz", " Hz", " Hz", " Hz"}, "Set the center frequency of the second anti-resonance filter"},  // 7
    {"AuxFBComAng",        8,   {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 244, {"  ", "\t  ", "  ", "  "}, "Indicates the commutation angle read from the auxiliary feedback"},  // 8
    {"AuxFBDivisor",       9,   {0,1,1,1,0,1,0,0,0,0,1,1,1,1,0,0}, 3, 243, {"  ", "  ", "  ", "  "}, "Set the divisor applied to the auxiliary feedback counts"},  // 9
    {"AuxFBEnDatFlt",      10,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 0,   {"  ", "\t  ", "  ", "  "}, "Indicates an EnDat fault of the auxiliary feedback"},  // 10
    {"AuxFBHallFlt",       11,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 0,   {"  ", "\t  ", "  ", "  "}, "Indicates an invalid Hall state of the auxiliary feedback"},  // 11
    {"AuxFBMitAlrm",       12,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 99,  {"  ", "\t  ", "  ", "  "}, "Indicates the alarm word reported by the serial auxiliary feedback"},  // 12
    {"AuxFBMitFlt",        13,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 1,   {"  ", "\t  ", "  ", "  "}, "Indicates the fault reported by the serial auxiliary feedback"},  // 13
    {"AuxFBPTCFlt",        14,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 0,   {"  ", "\t  ", "  ", "  "}, "Indicates that the motor PTC of the auxiliary feedback has tripped"},  // 14
    {"AuxFBSCDFlt",        15,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 0,   {"  ", "\t  ", "  ", "  "}, "Indicates that the amplitude of the sum of the sine and cosine signals is not with in +/-30% of the nominal 1.0 Vp-p"},  // 15
    {"AuxFBType",          16,  {0,1,1,1,0,1,0,0,0,0,1,1,1,0,0,0}, 3, 3,   {"  ", "  ", "  ", "  "}, "Selects the type of the auxiliary feedback device"},  // 16
    {"BatFDis",            17,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Disables the battery fault of the multi-turn feedback"},  // 17
    {"BQ0B2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second denominator coefficient of BiQuad filter 0"},  // 18
    {"BQ0K1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first numerator coefficient of BiQuad filter 0"},  // 19
    {"BQ0B1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first denominator coefficient of BiQuad filter 0"},  // 20
    {"BQ0K2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second numerator coefficient of BiQuad filter 0"},  // 21
    {"BQ1B2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second denominator coefficient of BiQuad filter 1"},  // 22
    {"BQ1K1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first numerator coefficient of BiQuad filter 1"},  // 23
    {"BQ1B1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first denominator coefficient of BiQuad filter 1"},  // 24
    {"BQ1K2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second numerator coefficient of BiQuad filter 1"},  // 25
    {"BQ2B2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second denominator coefficient of BiQuad filter 2"},  // 26
    {"BQ2K1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first numerator coefficient of BiQuad filter 2"},  // 27
    {"BQ2B1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first denominator coefficient of BiQuad filter 2"},  // 28
    {"BQ2K2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second numerator coefficient of BiQuad filter 2"},  // 29
    {"BQ3B2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second denominator coefficient of BiQuad filter 3"},  // 30
    {"BQ3K1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first numerator coefficient of BiQuad filter 3"},  // 31
    {"BQ3B1",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the first denominator coefficient of BiQuad filter 3"},  // 32
    {"BQ3K2",              0,   {0,1,1,1,0,0,0,0,0,0,1,1,1,1,0,0}, 3, 752, {"  ", "  ", "  ", "  "}, "Set the second numerator coefficient of BiQuad filter 3"},  // 33
    {"CmdF0",              18,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 32,  {" Hz", " Hz", " Hz", " Hz"}, "Set the corner frequency of the command input filter"},  // 34
    {"CmdGain",            19,  {0,1,1,1,1,1,0,0,0,0,1,1,1,0,0,0}, 2, 601, {" kRPM/V", " Arms/V", " kRPM/%", " Arms/%"}, "..."},  // 35
    {"CmdIn",              20,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 11,  {" RPM", " Arms", " RPM", " Arms"}, "Indicates the value of the analog command input"},  // 36
    {"CmdInNullEnb",       21,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Enables nulling of the analog command input offset"},  // 37
    {"CmdOffset",          22,  {0,1,1,1,1,1,0,0,0,0,1,1,1,0,0,0}, 2, 602, {" V", " V", " %", " %"}, "..."},  // 38
    {"CmdSrc",             23,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Selects the source of the drive command"},  // 39
    {"Command",            24,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 11,  {" RPM", " Arms", " RPM", " Arms"}, "Set the digital command value"},  // 40
    {"CommMode",           25,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "..."},  // 41
    {"CommOff",            26,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 12,  {" degree", " degree", " degree", " degree"}, "Set the commutation offset angle"},  // 42
    {"DeadBand",           27,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 14,  {" usec", " usec", " usec", " usec"}, "Set the dead band of the power stage switching"},  // 43
    {"DInp1",              28,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 1"},  // 44
    {"DInp1 (EnbHWInp)",   29,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 1, the hardware enable input"},  // 45
    {"DInp1Pol",           30,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the active level of digital input 1"},  // 46
    {"DInp2",              31,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 2"},  // 47
    {"DInp2 (InhibitCW)",  32,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 2, the clockwise inhibit input"},  // 48
    {"DInp2Pol",           33,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the active level of digital input 2"},  // 49
    {"DInp3",              34,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 3"},  // 50
    {"DInp3 (InhibitCCW)", 35,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 3, the counter-clockwise inhibit input"},  // 51
    {"DInp3Pol",           36,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the active level of digital input 3"},  // 52
    {"DInp4",              37,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 4"},  // 53
    {"DInp4 (MSInp1)",     38,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of digital input 4, the mode select input"},  // 54
    {"DInp4Pol",           39,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the active level of digital input 4"},  // 55
    {"DM1Map",             40,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Selects the signal shown on diagnostic monitor output 1"},  // 56
    {"DM2Map",             41,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Selects the signal shown on diagnostic monitor output 2"},  // 57
    {"DPoles",             42,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 1,   {" Poles", " Poles", " Poles", " Poles"}, "Set the number of motor poles"},  // 58
    {"DriveOK",            43,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates whether the drive is free of faults"},  // 59
    {"EEData",             44,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Holds the data word of the last EEPROM access"},  // 60
    {"EEFuncDone",         45,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that the last EEPROM function has finished"},  // 61
    {"EMUAI",              46,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of the emulated encoder A output"},  // 62
    {"EMUBI",              47,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of the emulated encoder B output"},  // 63
    {"EMUFunc",            48,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Selects the function of the encoder emulation"},  // 64
    {"Enabled",            49,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates whether the power stage is enabled"},  // 65
    {"EnbHWInp",           50,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of the hardware enable input"},  // 66
    {"EncOut",             51,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Selects the line count of the emulated encoder output"},  // 67
    {"EncOutPPR",          52,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 245, {"  ", "  ", "  ", "  "}, "Sets an arbitrary emulated encoder output's line count when EncOut variable is set to Programmable"},  // 68
    {"EncOutZOffset",      53,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 245, {"  ", "  ", "  ", "  "}, "Set the position of the emulated encoder marker pulse"},  // 69
    {"EnDatDistMT",        54,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 245, {"  ", "\t  ", "  ", "  "}, "Indicates the multi-turn distance of the EnDat feedback"},  // 70
    {"EnDatNumClks",       55,  {1,0,0,1,0,1,0,0,0,0,0,1,0,1,0,0}, 3, 247, {"  ", "\t  ", "  ", "  "}, "Indicates the number of clocks of an EnDat position transfer"},  // 71
    {"EnDatPPR",           56,  {1,1,0,1,0,1,1,0,0,0,0,1,1,1,0,0}, 3, 246, {"  ", "\t  ", "  ", "  "}, "Indicates the resolution per revolution of the EnDat feedback"},  // 72
    {"EnInhibitCCW",       57,  {0,1,1,0,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Enables the counter-clockwise inhibit input"},  // 73
    {"EnInhibitCW",        58,  {0,1,1,0,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Enables the clockwise inhibit input"},  // 74
    {"ExtFaults",          59,  {1,1,0,1,1,1,1,0,0,0,1,1,1,0,0,0}, 2, 701, {"\t", "  ", "  ", "  "}, "Indicates the extended fault bits of the drive"},  // 75
    {"FaultCode",          60,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Indicates the code of the present drive fault"},  // 76
    {"FAULTHISPNTR",       61,  {0,0,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 99,  {"  ", "  ", "  ", "  "}, "Points to the newest entry of the fault history"},  // 77
    {"FaultHistory",       140, {0,1,0,1,1,0,1,0,0,0,0,1,0,1,0,0}, 3, 99,  {"  ", "  ", "  ", "  "}, "Holds the recorded faults of the drive"},  // 78
    {"FBDivisor",          141, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 246, {"  ", "  ", "  ", "  "}, "Set the divisor applied to the primary feedback counts"},  // 79
    {"FBSrc",              62,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects whether feedback will be closed within the Base Unit or the Option Card"},  // 80
    {"FbType",             140, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 4, 1,   {"  ", "  ", "  ", "  "}, "Selects the type of the primary feedback device"},  // 81
    {"FilterType",         141, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 4, 1,   {"  ", "  ", "  ", "  "}, "Selects filter type default Anti-Resonance (ARfx) filters or BiQuad filters"},  // 82
    {"FltDiag",            63,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Enables the fault diagnostics output"},  // 83
    {"FltRstMode",         64,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects how drive faults are reset"},  // 84
    {"FoldBack",           65,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that the current limit is folded back"},  // 85
    {"FTFail",             66,  {1,0,1,1,1,1,0,0,0,0,1,1,0,0,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Records the result of a failed factory test"},  // 86
    {"FTPass",             67,  {1,0,1,1,1,1,0,0,0,0,1,1,0,0,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Records the result of a passed factory test"},  // 87
    {"GearIn",             68,  {0,1,1,0,1,0,0,0,0,0,1,1,1,1,0,0}, 2, 242, {"  ", "  ", "  ", "  "}, ""},  // 88
    {"GearOut",            69,  {0,1,1,0,1,0,0,0,0,0,1,1,1,1,0,0}, 2, 34,  {"  ", "  ", "  ", "  "}, ""},  // 89
    {"HallInp",            70,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 241, {"  ", "  ", "  ", "  "}, "Indicates the state of the Hall inputs"},  // 90
    {"HSInp1",             71,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of high-speed input 1"},  // 91
    {"HSInp1Pol",          72,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Selects the active level of high-speed input 1"},  // 92
    {"HSOT",               73,  {1,1,0,1,1,1,0,0,0,0,1,1,1,0,0,0}, 2, 751, {" degrees C", " degrees C", " degrees C", " degrees C"}, "Indicates the heat sink over-temperature trip point"},  // 93
    {"HSTemp",             74,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 54,  {" degrees C", " degrees C", " degrees C", " degrees C"}, "Indicates the heat sink temperature"},  // 94
    {"HstSet",             75,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 51,  {" degrees C", " degrees C", " degrees C", " degrees C"}, "Set the heat sink over-temperature trip point"},  // 95
    {"I2TF0",              76,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 29,  {" Hz", " Hz", " Hz", " Hz"}, "..."},  // 96
    {"I2TTrip",            77,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 21,  {" Arms", " Arms", " Arms", " Arms"}, "..."},  // 97
    {"IdCmd",              78,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 13,  {" Arms", " Arms", " Arms", " Arms"}, "Set the direct-axis current command"},  // 98
    {"IdFB",               79,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 22,  {" Arms", " Arms", " Arms", " Arms"}, "..."},  // 99
    {"IFB",                80,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 22,  {" Arms", " Arms", " Arms", " Arms"}, "..."},  // 100
    {"ILmtMinus",          81,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 43,  {" %", " %", " %", " %"}, "Set the current limit in the negative direction"},  // 101
    {"ILmtPlus",           82,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 44,  {" %", " %", " %", " %"}, "Set the current limit in the positive direction"},  // 102
    {"InhibitCCW",         83,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of the counter-clockwise inhibit input"},  // 103
    {"InhibitCW",          84,  {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of the clockwise inhibit input"},  // 104
    {"ISPConfig",          85,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Starts the configuration step of in-system programming"},  // 105
    {"ISPEnable",          86,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Enables in-system programming"},  // 106
    {"ISPErase",           87,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Starts the erase step of in-system programming"},  // 107
    {"ISPProgram",         88,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Starts the program step of in-system programming"},  // 108
    {"ISPVerify",          89,  {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Starts the verify step of in-system programming"},  // 109
    {"ITF0",               90,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 30,  {" Hz", " Hz", " Hz", " Hz"}, "..."},  // 110
    {"ITMode",             91,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "..."},  // 111
    {"IUOffset",           92,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 52,  {" milliamp", " milliamp", " milliamp", " milliamp"}, "Set the offset of the U phase current sensor"},  // 112
    {"IVOffset",           93,  {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 52,  {" milliamp", " milliamp", " milliamp", " milliamp"}, "Set the offset of the V phase current sensor"},  // 113
    {"KII",                94,  {0,0,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Set the integral gain of the current loop"},  // 114
    {"KIP",                95,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 25,  {" V/A(Nom)", " V/A(Nom)", " V/A(Nom)", " V/A(Nom)"}, "Set the proportional gain of the current loop"},  // 115
    {"KPP",                96,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 31,  {" Hz", " Hz", " Hz", " Hz"}, "Set the proportional gain of the position loop"},  // 116
    {"KVFF",               97,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 19,  {" %", " %", " %", " %"}, "..."},  // 117
    {"KVI",                98,  {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 26,  {" Hz", " Hz", " Hz", " Hz"}, "Set the integral gain of the velocity loop"},  // 118
    {"KVP",                99,  {0,1,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 27,  {" Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec"}, "Set the proportional gain of the velocity loop"},  // 119
    {"LogicVer",           100, {1,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 17,  {" Version", " Version", " Version", " Version"}, "Indicates the version of the drive logic"},  // 120
    {"Model",              101, {1,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 2,   {"  ", "  ", "  ", "  "}, "Indicates the model of the drive"},  // 121
    {"MSInp1",             102, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the state of mode select input 1"},  // 122
    {"MTemp",              103, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 53,  {" Ohm", " Ohm", " Ohm", " Ohm"}, "Indicates the resistance of the motor thermal sensor"},  // 123
    {"MTempLimit",         104, {0,0,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 53,  {" Ohm", " Ohm", " Ohm", " Ohm"}, "Set the motor thermal sensor resistance at which the drive faults"},  // 124
    {"MTempLimitPol",      105, {0,0,1,1,1,1,0,1,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Selects whether the motor thermal fault trips above or below the limit"},  // 125
    {"MTRAddress",         106, {0,0,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Set the address of the motor data access"},  // 126
    {"MTRData",            107, {1,0,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Holds the data of the motor data access"},  // 127
    {"OpMode",             108, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "Select between Torque, Velocity, or Position control modes"},  // 128
    {"PosCmdSrc",          109, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 1,   {"  ", "  ", "  ", "  "}, "..."},  // 129
    {"PosErrorMax",        110, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 248, {" Revs", " Revs", " Revs", " Revs"}, "Set the limit in revolutions for position following error when OpMode is set to Position"},  // 130
    {"PosFB",              111, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 20,  {"  ", "  ", "  ", "  "}, "Indicates the position within one motor revolution"},  // 131
    {"PosFBMTrn",          112, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 24,  {" Turns", " Turns", " Turns", " Turns"}, "Indicates the number of motor turns of the position feedback"},  // 132
    {"PWMFreq",            113, {0,0,1,1,1,1,0,0,0,1,1,1,1,1,0,0}, 2, 15,  {" KHz", " KHz", " KHz", " KHz"}, "Set the value of the PWM frequency"},  // 133
    {"PWMLo",              114, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates whether the drive has switch to 5KHz"},  // 134
    {"PWMMinus",           115, {0,1,1,1,1,1,0,0,0,0,1,1,0,1,0,0}, 2, 603, {" RPM", "\tArms", " RPM", " Arms"}, "Set the PWM command level for the full negative command"},  // 135
    {"PWMPlus",            116, {0,1,1,1,1,1,0,0,0,0,1,1,0,1,0,0}, 2, 604, {" RPM", " Arms", " RPM", " Arms"}, "Set the PWM command level for the full positive command"},  // 136
    {"SelTQKParam",        117, {0,1,1,1,1,1,0,0,1,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Determines whether the TQK motor parameters or drive parameters"},  // 137
    {"SerialNum",          118, {1,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 33,  {"  ", "  ", "  ", "  "}, "Indicates the serial number of the drive"},  // 138
    {"SetupS1",            119, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Indicates the setting of setup switch S1"},  // 139
    {"SetupS2",            120, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 24,  {"  ", "  ", "  ", "  "}, "Indicates the setting of setup switch S2"},  // 140
    {"SetupS2-1",          121, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the setting of setup switch S2-1"},  // 141
    {"SetupS2-2",          122, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates the setting of setup switch S2-2"},  // 142
    {"TQKDiag",            123, {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Selects the diagnostics function of the TQK feedback device"},  // 143
    {"TQKDiagEnb",         124, {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that the TQK diagnostics mode is enabled"},  // 144
    {"TQKExtFaults",       125, {1,1,0,1,1,1,1,0,0,0,1,1,1,0,0,0}, 2, 1,   {"\t", "  ", "  ", "  "}, "Indicates the extended fault bits of the TQK feedback device"},  // 145
    {"TQKPosMT",           126, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 3, 24,  {" Turns", " Turns", " Turns", " Turns"}, "Indicates the multi-turn position of the TQK feedback device"},  // 146
    {"TQKRcv",             127, {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that data has been received from the TQK feedback device"},  // 147
    {"TQKRdy",             128, {1,0,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that the TQK feedback device is ready"},  // 148
    {"TQKSpan",            129, {0,1,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Set whether the drive faults on any TQK error"},  // 149
    {"SixStep",            130, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Indicates that the drive commutates in six-step mode"},  // 150
    {"SWClrFlt",           131, {0,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 0,   {"  ", "  ", "  ", "  "}, "Clears the drive faults from software"},  // 151
    {"SWEnable",           132, {0,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 0,   {"  ", "  ", "  ", "  "}, "Enables the drive from software"},  // 152
    {"VBus",               133, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 42,  {" Volts", " Volts", " Volts", " Volts"}, "Indicates the bus voltage"},  // 153
    {"VBusOV",             134, {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 18,  {" Volts", " Volts", " Volts", " Volts"}, "Set the bus over-voltage trip level"},  // 154
    {"VBusRG",             135, {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 18,  {" Volts", " Volts", " Volts", " Volts"}, "Set the bus voltage at which the regeneration circuit switches on"},  // 155
    {"VBusUV",             136, {0,0,1,1,1,1,0,0,0,0,1,1,1,1,0,0}, 2, 18,  {" Volts", " Volts", " Volts", " Volts"}, "Set the bus under-voltage trip level"},  // 156
    {"VelFB",              137, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 16,  {" RPM", " RPM", " RPM", " RPM"}, "Indicates the measured motor velocity"},  // 157
    {"Velocity",           138, {1,1,0,1,1,1,1,0,0,0,1,1,1,1,0,0}, 2, 16,  {" RPM", " RPM", " RPM", " RPM"}, "Indicates the filtered motor velocity"},  // 158
    {"VerLW",              139, {1,1,0,1,1,1,0,0,0,0,1,1,1,1,0,0}, 3, 33,  {" Version", " Version", " Version", " Version"}, "Indicates the version of the drive firmware"},  // 159
    {nullptr, -1, {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, 0, 0, {"", "", "", ""}, "Table terminator"},  // 160
}};
// clang-format on

static_assert(kDescriptorTable[kDescriptorTableSize - 1].IsEndMarker());
// Catches a row count that falls short of kDescriptorTableSize, which the check above cannot. If a
// row is deleted and the constant is left alone, aggregate initialization fills the last element
// with zeros: its name is then nullptr, so IsEndMarker() still holds, but its refNumber is 0 and
// not the -1 written in the terminator row, and the build stops here. Too many rows already fail
// as excess initializers. Neither check sees rows that are swapped or replaced, and either change
// renumbers variables, because a variable's number is its 1-based position.
static_assert(kDescriptorTable[kDescriptorTableSize - 1].refNumber == -1);

}  // namespace velmo::catalogue
