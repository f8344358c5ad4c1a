// The simple enumerations: for each variable (or alias names of one input)
// its choices in the order the application offers them, with the value, the
// display text and, where it is not the display text with underscores for
// blanks, the file text.
#pragma once

#include "velmo/catalogue/enum_types.h"

namespace velmo::catalogue::tables {

// The variable disables, so 0 means Enable and 1 means Disable.
inline constexpr EnumChoice kBatFDis[] = {
    {0, "Enable"},
    {1, "Disable"},
};
// No file text is given, so it is derived: value 0 is "Analog_Input" in a file and "Analog Input"
// on display.
inline constexpr EnumChoice kCmdSrc[] = {
    {0, "Analog Input"},
    {1, "PWM Input"},
    {2, "Command Variable"},
};
// Value 0 names setup switch S2-2, whose own two states are listed in kSetupS22 under different
// numbers.
inline constexpr EnumChoice kCommMode[] = {
    {0, "SetupS2-2"},
    {1, "TQK"},
    {2, "6-Step"},
    {3, "Brush"},
};
// Inputs 1 to 4 each have their own polarity list with equal contents, so a change to one does not
// reach the others.
inline constexpr EnumChoice kDInp1Pol[] = {
    {0, "Normal"},
    {1, "Invert"},
};
inline constexpr EnumChoice kDInp2Pol[] = {
    {0, "Normal"},
    {1, "Invert"},
};
inline constexpr EnumChoice kDInp3Pol[] = {
    {0, "Normal"},
    {1, "Invert"},
};
inline constexpr EnumChoice kDInp4Pol[] = {
    {0, "Normal"},
    {1, "Invert"},
};
// Ordered by the number shown, not by value, so index and value differ: index 0 is value 10
// ("125"), and index 8 is value 15 ("2500"). Sorting by value would reorder the offered choices
// and change every index that ByIndex resolves. The last choice becomes "Programmable_(32768)" in
// file text.
inline constexpr EnumChoice kEncOut[] = {
    {10, "125"},
    {11, "128"},
    {0, "500"},
    {1, "512"},
    {2, "1000"},
    {3, "1024"},
    {4, "2000"},
    {5, "2048"},
    {15, "2500"},
    {6, "4096"},
    {7, "5000"},
    {8, "8192"},
    {9, "10000"},
    {12, "16384"},
    {13, "20000"},
    {14, "Programmable (32768)"},
};
// The clockwise and counterclockwise inhibits read the same way: 1 is On.
inline constexpr EnumChoice kEnInhibitCW[] = {
    {0, "Off"},
    {1, "On"},
};
inline constexpr EnumChoice kEnInhibitCCW[] = {
    {0, "Off"},
    {1, "On"},
};
// The derived file text of value 1 is "Diagnostic_blink_code".
inline constexpr EnumChoice kFltDiag[] = {
    {0, "Off"},
    {1, "Diagnostic blink code"},
};
// Shared by ILmtMinus and ILmtPlus, so an edit affects both. The texts are numbers but not the
// values: the text "67" stands for value 2, and looking up value 67 finds nothing.
inline constexpr EnumChoice kILmtMinus[] = {
    {0, "0"},
    {1, "33"},
    {2, "67"},
    {3, "100"},
};
// These long texts also yield the file words, for example "IT_trip_faults_drive", so rewording the
// display changes what a parameter file must contain.
inline constexpr EnumChoice kITMode[] = {
    {0, "IT trip faults drive"},
    {1, "IT trip clamps current limits to IFIdBack"},
};
// Each text is twice its value: value 4 shows "8" and value 31 shows "62". The values run from 0
// without gaps, so index and value agree here.
inline constexpr EnumChoice kDPoles[] = {
    {0, "0"},
    {1, "2"},
    {2, "4"},
    {3, "6"},
    {4, "8"},
    {5, "10"},
    {6, "12"},
    {7, "14"},
    {8, "16"},
    {9, "18"},
    {10, "20"},
    {11, "22"},
    {12, "24"},
    {13, "26"},
    {14, "28"},
    {15, "30"},
    {16, "32"},
    {17, "34"},
    {18, "36"},
    {19, "38"},
    {20, "40"},
    {21, "42"},
    {22, "44"},
    {23, "46"},
    {24, "48"},
    {25, "50"},
    {26, "52"},
    {27, "54"},
    {28, "56"},
    {29, "58"},
    {30, "60"},
    {31, "62"},
};
inline constexpr EnumChoice kSelTQKParam[] = {
    {0, "Drive"},
    {1, "TQK"},
};
// The file text of value 0 is "No_Span".
inline constexpr EnumChoice kTQKSpan[] = {
    {0, "No Span"},
    {1, "Span"},
};
inline constexpr EnumChoice kPosCmdSrc[] = {
    {0, "AQuadB"},
    {1, "Step-Dir"},
};
inline constexpr EnumChoice kFltRstMode[] = {
    {0, "Edge"},
    {1, "Level"},
};
// Values fall from 15 to 11 while the index rises from 0 to 4, so an index must not be used as a
// value: index 1 is value 14, "BiSS B".
inline constexpr EnumChoice kFbType[] = {
    {15, "TQK"},
    {14, "BiSS B"},
    {13, "BiSS C"},
    {12, "EnDat 2.2"},
    {11, "Tamagawa"},
};
// The file text of value 2 is given because it differs from the display in case. File text is
// compared exactly, so "BIQuad" is found and "BiQuad" is not.
inline constexpr EnumChoice kFilterType[] = {
    {3, "ARfx"},
    {2, "BiQuad", "BIQuad"},
};
// Value 1 is the good state; 0 reports a fault.
inline constexpr EnumChoice kDriveOK[] = {
    {0, "Fault"},
    {1, "No Fault"},
};
// 0 is On and 1 is Off, the reverse of kEnabled. The list serves the three spellings of this input
// in kSimpleEnums.
inline constexpr EnumChoice kDInp1[] = {
    {0, "On"},
    {1, "Off"},
};
// The usual sense, with 1 as On.
inline constexpr EnumChoice kEnabled[] = {
    {0, "Off"},
    {1, "On"},
};
// The value tells which line of the pair is at the higher level: 1 for CH_A_Out+, 0 for CH_A_Out-.
inline constexpr EnumChoice kEMUAI[] = {
    {0, "CH_A_Out- More Positive"},
    {1, "CH_A_Out+ More Positive"},
};
inline constexpr EnumChoice kEMUBI[] = {
    {0, "CH_B_Out- More Positive"},
    {1, "CH_B_Out+ More Positive"},
};
// Values 17 to 30 end in ", More" on display, but their given file texts drop it. Some then equal
// the derived text of an earlier value: "TQK_UART_Overrun_Error" belongs to both 2 and 17.
// ByFileText returns the first match, 2, while ByValue still tells the two apart. Others stay
// distinct, such as "CRC_Error" for 21 against "TQK_CRC_Error" for 6.
inline constexpr EnumChoice kExtFaults[] = {
    {0, "No Extended Fault"},
    {1, "TQK UART Parity Error"},
    {2, "TQK UART Overrun Error"},
    {3, "TQK UART Framing Error"},
    {4, "TQK Frame Timeout"},
    {5, "TQK Transfer Incomplete"},
    {6, "TQK CRC Error"},
    {7, "TQK Motor Data Timeout"},
    {8, "Drive Over Temperature"},
    {9, "Drive Under Temperature"},
    {10, "Drive Peak Current Overload"},
    {11, "Drive Output Over Current"},
    {12, "Option Card Present Timeout"},
    {13, "Option Card Watch Dog Timeout"},
    {14, "Position Step Size Overflow"},
    {15, "PosErr Overflow"},
    {16, "AuxFB Fault"},
    {17, "TQK UART Overrun Error, More", "TQK_UART_Overrun_Error"},
    {18, "TQK UART Framing Error, More", "TQK_UART_Framing_Error"},
    {19, "TQK Frame Timeout, More", "TQK_Frame_Timeout"},
    {20, "TQK Transfer Incomplete, More", "TQK_Transfer_Incomplete"},
    {21, "TQK CRC Error, More", "CRC_Error"},
    {22, "TQK Motor Data Timeout, More", "TQK_Motor_Data_Timeout"},
    {23, "Drive Over Temp, More", "Drive_Over_Temp"},
    {24, "Drive Under Temp, More", "Drive_Under_Temp"},
    {25, "Drive Short Circuit, More", "Drive_Short_Circuit"},
    {26, "Drive Output Over Current, More", "Drive_Output_Over_Current"},
    {27, "Option Card Read Timeout, More", "Option_Card_Read_Timeout"},
    {28, "Watch Dog Timeout, More", "Watch_Dog_Timeout"},
    {29, "StepSize Overflow, More", "StepSize_Overflow"},
    {30, "PosErr Overflow, More", "PosErr_Overflow"},
};
// Value 19 gives its file text explicitly, which keeps the blanks: ByFileText matches "Option Card
// Fault" there, not a form with underscores. The other entries use the derived form, such as
// "No_Fault".
inline constexpr EnumChoice kFaultCode[] = {
    {0, "No Fault"},
    {1, "Motor Over Temp"},
    {2, "Drive Over/Under Temp"},
    {3, "Drive I*t Too High"},
    {4, "Motor I*I*t Too High"},
    {5, "Optional Battery Low"},
    {6, "Bus Over Voltage"},
    {7, "Bus Under Voltage"},
    {8, "Motor l-l or l-n Short"},
    {9, "Output Over Current"},
    {10, "Hall Fault"},
    {11, "TQK Configuration Error"},
    {12, "J3 FB +5V Short Circuit*"},
    {13, "TQK Motor Data Error"},
    {14, "TQK Sensor Failure"},
    {15, "TQK UART Error"},
    {16, "TQK Comm Error"},
    {17, "Option Card Watch Dog Timeout"},
    {18, "PosErr Too Large"},
    {19, "Option Card Fault", "Option Card Fault"},
};
inline constexpr EnumChoice kFoldBack[] = {
    {0, "Not In Fold Back"},
    {1, "Fold Back"},
};
// 0 is Active and 1 is Inactive, as for kDInp2, kDInp3 and kDInp4; kDInp1 has the same sense but
// says On and Off.
inline constexpr EnumChoice kHSInp1[] = {
    {0, "Active"},
    {1, "Inactive"},
};
inline constexpr EnumChoice kHSInp1Pol[] = {
    {0, "Normal"},
    {1, "Invert"},
};
// Used for DInp2 and its InhibitCW spellings.
inline constexpr EnumChoice kDInp2[] = {
    {0, "Active"},
    {1, "Inactive"},
};
inline constexpr EnumChoice kDInp3[] = {
    {0, "Active"},
    {1, "Inactive"},
};
// The values are the model numbers that kModelColumns matches, so the two tables must agree. They
// are not in numeric order: index 0 is value 30. Four displays contain a double blank, which would
// become two underscores; their file texts are given with a single one, as in
// "RL-60_90Vdc_6/18Arms".
inline constexpr EnumChoice kModel[] = {
    {30, "RM-15 240Vac 1.5/4.5Arms"},
    {31, "RM-30 240Vac 3/9Arms"},
    {28, "RM-60 240Vac 6/18Arms"},
    {15, "RL-60 90Vdc  6/18Arms", "RL-60_90Vdc_6/18Arms"},
    {14, "RL-30 90Vdc  3/9Arms", "RL-30_90Vdc_3/9Arms"},
    {29, "RM-120 240Vac 12/30Arms"},
    {27, "RM-240 240Vac  24/48Arms", "RM-240_240Vac_24/48Arms"},
    {26, "RM-480 240Vac  48/96Arms", "RM-480_240Vac_48/96Arms"},
};
inline constexpr EnumChoice kDInp4[] = {
    {0, "Active"},
    {1, "Inactive"},
};
// Value 1 selects the lower frequency, half the base.
inline constexpr EnumChoice kPWMLo[] = {
    {0, "Base PWM Frequency"},
    {1, "Half Base PWM Frequency"},
};
// Only values 1 and 3 name a fault. The repeated "No Fault" entries let ByValue find a text for
// each value from 0 to 7, while ByFileText("No_Fault") gives the first, value 0.
inline constexpr EnumChoice kTQKExtFaults[] = {
    {0, "No Fault"},
    {1, "TQK Sensor Error"},
    {2, "No Fault"},
    {3, "TQK Multi-turn Fault"},
    {4, "No Fault"},
    {5, "No Fault"},
    {6, "No Fault"},
    {7, "No Fault"},
};
// The numbering is the reverse of kOpMode: here 0 is Velocity and 1 is Torque/Current, so a switch
// state cannot be used as an OpMode value.
inline constexpr EnumChoice kSetupS21[] = {
    {0, "Velocity"},
    {1, "Torque/Current"},
};
// Not numbered like kCommMode, where TQK is 1 and 6-Step is 2.
inline constexpr EnumChoice kSetupS22[] = {
    {0, "6-Step"},
    {1, "TQK"},
};
// Here 1 means 6-Step, whereas in kSetupS22 0 does.
inline constexpr EnumChoice kSixStep[] = {
    {0, "Drive in TQK Mode"},
    {1, "Drive in 6-Step Mode"},
};
// The explicit file text keeps the blank in "Not Clear"; without it the derived word would be
// "Not_Clear".
inline constexpr EnumChoice kSWClrFlt[] = {
    {0, "Not Clear", "Not Clear"},
    {1, "Clear"},
};
inline constexpr EnumChoice kSWEnable[] = {
    {0, "Disable"},
    {1, "Enable"},
};
// The given file text of value 5 has an underscore and a blank, and a lookup needs exactly that
// spelling.
inline constexpr EnumChoice kAuxFBType[] = {
    {0, "Incremental A Quad B"},
    {1, "Incremental A Quad B + Halls"},
    {2, "1 Vpp Sin Cos Incremental"},
    {3, "1 Vpp Sin Cos Incremental + Halls"},
    {4, "EnDat 2.1"},
    {5, "EnDat 2.1 Linear", "EnDat_2.1 Linear"},
    {6, "Mitutoyo"},
};
// Nonzero values are single bits, so value and index part after 2: index 4 is value 8. ByValue
// matches whole values only, so two bits together, such as 1 + 2 = 3, find no entry. The file
// texts are short codes unrelated to the display wording.
inline constexpr EnumChoice kAuxFBMitFlt[] = {
    {0, "No Faults", "NoFaults"},
    {1, "Detected a CRC error on last data transfer", "MitCRC"},
    {2, "Data transfer started but did not complete", "MitTransIncomp"},
    {4, "UART frame error", "MitFE"},
    {8, "UART over run error", "MitOR"},
    {16, "Data transfer did not start", "MitTimeout"},
    {32, "Mitutoyo encoder reported a system error", "MitSysErr"},
    {64, "Mitutoyo reported a request error", "MitRegErr"},
};
// A disabling variable: 0 leaves the Halls enabled.
inline constexpr EnumChoice kAFBHallsDis[] = {
    {0, "Enable"},
    {1, "Disable"},
};
inline constexpr EnumChoice kAFBDivisorSrc[] = {
    {0, "AuxFBDivisor"},
    {1, "AuxPPR"},
};
// 1 enables here, unlike kAFBMitEn and kCmdInNullEnb, where 0 does.
inline constexpr EnumChoice kAFBEnDatEnb[] = {
    {0, "Disable"},
    {1, "Enable"},
};
// 0 is Enable; go by the list rather than by the variable's name.
inline constexpr EnumChoice kAFBMitEn[] = {
    {0, "Enable"},
    {1, "Disable"},
};
inline constexpr EnumChoice kAFBSrc[] = {
    {0, "AQB"},
    {1, "SCD"},
};
// 0 is Enable, as in kAFBMitEn.
inline constexpr EnumChoice kCmdInNullEnb[] = {
    {0, "Enable"},
    {1, "Disable"},
};
// This and the next three fault flags have equal lists, kept apart for each variable.
inline constexpr EnumChoice kAuxFBEnDatFlt[] = {
    {0, "No Fault"},
    {1, "Fault"},
};
inline constexpr EnumChoice kAuxFBPTCFlt[] = {
    {0, "No Fault"},
    {1, "Fault"},
};
inline constexpr EnumChoice kAuxFBHallFlt[] = {
    {0, "No Fault"},
    {1, "Fault"},
};
inline constexpr EnumChoice kAuxFBSCDFlt[] = {
    {0, "No Fault"},
    {1, "Fault"},
};
// Bit 0 sets the direction of A and bit 1 that of B, with 1 as out: value 2 is A in and B out.
inline constexpr EnumChoice kEMUFunc[] = {
    {0, "DirAInDirBIn"},
    {1, "DirAOutDirBIn"},
    {2, "DirAInDirBOut"},
    {3, "DirAOutDirBOut"},
};
inline constexpr EnumChoice kMTempLimitPol[] = {
    {0, "Plus"},
    {1, "Minus"},
};
inline constexpr EnumChoice kFBSrc[] = {
    {0, "Base Unit Feedback"},
    {1, "Option Card Feedback"},
};
// Same choices as kTQKDiagEnb, held separately.
inline constexpr EnumChoice kTQKDiag[] = {
    {0, "Normal"},
    {1, "Diagnostic"},
};
inline constexpr EnumChoice kEEFuncDone[] = {
    {0, "Incompleted"},
    {1, "Done"},
};
inline constexpr EnumChoice kKII[] = {
    {0, "Off"},
    {1, "On"},
};
inline constexpr EnumChoice kTQKDiagEnb[] = {
    {0, "Normal"},
    {1, "Diagnostic"},
};
inline constexpr EnumChoice kTQKRcv[] = {
    {0, "No Received"},
    {1, "Received"},
};
inline constexpr EnumChoice kTQKRdy[] = {
    {0, "Not Ready"},
    {1, "Ready"},
};

// Ties each list to its variable names. Unused name slots are null and are skipped when the name
// index is built. Rows may stand in any order because that index is sorted, but a name must appear
// once only, since a lookup returns a single row. Each span points at its array above without
// copying it.
inline constexpr SimpleEnumTable kSimpleEnums[] = {
    {{"BatFDis"}, kBatFDis},
    {{"CmdSrc"}, kCmdSrc},
    {{"CommMode"}, kCommMode},
    {{"DInp1Pol"}, kDInp1Pol},
    {{"DInp2Pol"}, kDInp2Pol},
    {{"DInp3Pol"}, kDInp3Pol},
    {{"DInp4Pol"}, kDInp4Pol},
    {{"EncOut"}, kEncOut},
    {{"EnInhibitCW"}, kEnInhibitCW},
    {{"EnInhibitCCW"}, kEnInhibitCCW},
    {{"FltDiag"}, kFltDiag},
    {{"ILmtMinus", "ILmtPlus"}, kILmtMinus},
    {{"ITMode"}, kITMode},
    {{"DPoles"}, kDPoles},
    {{"SelTQKParam"}, kSelTQKParam},
    {{"TQKSpan"}, kTQKSpan},
    {{"PosCmdSrc"}, kPosCmdSrc},
    {{"FltRstMode"}, kFltRstMode},
    {{"FbType"}, kFbType},
    {{"FilterType"}, kFilterType},
    {{"DriveOK"}, kDriveOK},
    {{"DInp1", "DInp1 (EnbHWInp)", "EnbHWInp"}, kDInp1},
    {{"Enabled"}, kEnabled},
    {{"EMUAI"}, kEMUAI},
    {{"EMUBI"}, kEMUBI},
    {{"ExtFaults"}, kExtFaults},
    {{"FaultCode"}, kFaultCode},
    {{"FoldBack"}, kFoldBack},
    {{"HSInp1"}, kHSInp1},
    {{"HSInp1Pol"}, kHSInp1Pol},
    {{"DInp2", "DInp2 (InhibitCW)", "InhibitCW"}, kDInp2},
    {{"DInp3", "DInp3 (InhibitCCW)", "InhibitCCW"}, kDInp3},
    {{"Model"}, kModel},
    {{"DInp4", "DInp4 (MSInp1)", "MSInp1"}, kDInp4},
    {{"PWMLo"}, kPWMLo},
    {{"TQKExtFaults"}, kTQKExtFaults},
    {{"SetupS2-1"}, kSetupS21},
    {{"SetupS2-2"}, kSetupS22},
    {{"SixStep"}, kSixStep},
    {{"SWClrFlt"}, kSWClrFlt},
    {{"SWEnable"}, kSWEnable},
    {{"AuxFBType"}, kAuxFBType},
    {{"AuxFBMitFlt"}, kAuxFBMitFlt},
    {{"AFBHallsDis"}, kAFBHallsDis},
    {{"AFBDivisorSrc"}, kAFBDivisorSrc},
    {{"AFBEnDatEnb"}, kAFBEnDatEnb},
    {{"AFBMitEn"}, kAFBMitEn},
    {{"AFBSrc"}, kAFBSrc},
    {{"CmdInNullEnb"}, kCmdInNullEnb},
    {{"AuxFBEnDatFlt"}, kAuxFBEnDatFlt},
    {{"AuxFBPTCFlt"}, kAuxFBPTCFlt},
    {{"AuxFBHallFlt"}, kAuxFBHallFlt},
    {{"AuxFBSCDFlt"}, kAuxFBSCDFlt},
    {{"EMUFunc"}, kEMUFunc},
    {{"MTempLimitPol"}, kMTempLimitPol},
    {{"FBSrc"}, kFBSrc},
    {{"TQKDiag"}, kTQKDiag},
    {{"EEFuncDone"}, kEEFuncDone},
    {{"KII"}, kKII},
    {{"TQKDiagEnb"}, kTQKDiagEnb},
    {{"TQKRcv"}, kTQKRcv},
    {{"TQKRdy"}, kTQKRdy},
};

}  // namespace velmo::catalogue::tables
