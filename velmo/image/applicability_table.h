// Which rule decides whether a variable is enabled for a node, by exact name
// (byte for byte, case-sensitive). Rows are in rule order: the first row that
// holds a name decides; a name no row holds is enabled.
#pragma once

#include <array>
#include <string_view>

namespace velmo::image {

enum class EnableRule {
  kAntiResonance,   // ARF0, ARF1
  kCmdInNullEnb,
  kCommand,
  kCommMode,
  kTqkMotorParam,   // parameters the TQK may supply
  kEncoderOut,
  kGearing,
  kPositionGains,
  kKVI,
  kKVP,
  kPositionCommand,
  kTqk,             // the TQK selection and its values
  kEnDat,
  kAuxFBDivisor,
  kEnDatPPR,
  kProgramming,     // never applicable
  kAuxFeedback,     // option card feedback
  kNeverEnabled,
};

struct EnableRow {
  std::string_view name;
  EnableRule rule;
};

// clang-format off
inline constexpr std::array<EnableRow, 51> kEnableRules = {{
    {"ARF0",          EnableRule::kAntiResonance},
    {"ARF1",          EnableRule::kAntiResonance},
    {"CmdInNullEnb",  EnableRule::kCmdInNullEnb},
    {"Command",       EnableRule::kCommand},
    {"CommMode",      EnableRule::kCommMode},
    {"I2TF0",         EnableRule::kTqkMotorParam},
    {"I2TTrip",       EnableRule::kTqkMotorParam},
    {"ILmtMinus",     EnableRule::kTqkMotorParam},
    {"ILmtPlus",      EnableRule::kTqkMotorParam},
    {"KIP",           EnableRule::kTqkMotorParam},
    {"DPoles",        EnableRule::kTqkMotorParam},
    {"EncOut",        EnableRule::kEncoderOut},
    {"EncOutPPR",     EnableRule::kEncoderOut},
    {"GearIn",        EnableRule::kGearing},
    {"GearOut",       EnableRule::kGearing},
    {"KPP",           EnableRule::kPositionGains},
    {"KVFF",          EnableRule::kPositionGains},
    {"KVI",           EnableRule::kKVI},
    {"KVP",           EnableRule::kKVP},
    {"PosCmdSrc",     EnableRule::kPositionCommand},
    {"PosErrorMax",   EnableRule::kPositionCommand},
    {"SelTQKParam",   EnableRule::kTqk},
    {"TQKSpan",       EnableRule::kTqk},
    {"TQKExtFaults",  EnableRule::kTqk},
    {"TQKPosMT",      EnableRule::kTqk},
    {"TQKDiag",       EnableRule::kTqk},
    {"EnDatNumClks",  EnableRule::kEnDat},
    {"EnDatDistMT",   EnableRule::kEnDat},
    {"AuxFBDivisor",  EnableRule::kAuxFBDivisor},
    {"EnDatPPR",      EnableRule::kEnDatPPR},
    {"ISPConfig",     EnableRule::kProgramming},
    {"ISPEnable",     EnableRule::kProgramming},
    {"ISPErase",      EnableRule::kProgramming},
    {"ISPProgram",    EnableRule::kProgramming},
    {"ISPVerify",     EnableRule::kProgramming},
    {"AuxFBType",     EnableRule::kAuxFeedback},
    {"FBSrc",         EnableRule::kAuxFeedback},
    {"AFBDivisorSrc", EnableRule::kAuxFeedback},
    {"AFBEnDatEnb",   EnableRule::kAuxFeedback},
    {"AFBSrc",        EnableRule::kAuxFeedback},
    {"AFBHallsDis",   EnableRule::kAuxFeedback},
    {"AuxFBComAng",   EnableRule::kAuxFeedback},
    {"AuxFBEnDatFlt", EnableRule::kAuxFeedback},
    {"AuxFBHallFlt",  EnableRule::kAuxFeedback},
    {"AuxFBPTCFlt",   EnableRule::kAuxFeedback},
    {"AuxFBSCDFlt",   EnableRule::kAuxFeedback},
    {"VerLW",         EnableRule::kNeverEnabled},
    {"AuxFBMitFlt",   EnableRule::kNeverEnabled},
    {"AuxFBMitAlrm",  EnableRule::kNeverEnabled},
    {"FAULTHISPNTR",  EnableRule::kNeverEnabled},
    {"FaultHistory",  EnableRule::kNeverEnabled},
}};
// clang-format on

}  // namespace velmo::image
