// Variables whose value the drive changes by itself (measurements, input
// states, status words), by exact name. The fieldbus adds the three that the
// controller writes while the drive runs.
#pragma once

#include <array>
#include <string_view>

namespace velmo::image {

// clang-format off
inline constexpr std::array<std::string_view, 47> kDynamicNames = {{
    "HSOT",
    "CmdIn",
    "DInp1 (EnbHWInp)",
    "DInp2 (InhibitCW)",
    "DInp3 (InhibitCCW)",
    "DInp4 (MSInp1)",
    "DInp1",
    "DInp2",
    "DInp3",
    "DInp4",
    "HSInp1",
    "DriveOK",
    "EMUAI",
    "EMUBI",
    "Enabled",
    "ExtFaults",
    "FaultCode",
    "FoldBack",
    "HallInp",
    "HSTemp",
    "IdFB",
    "IFB",
    "LogicVer",
    "Model",
    "MTemp",
    "PosFB",
    "PosFBMTrn",
    "PWMLo",
    "SerialNum",
    "SetupS1",
    "SetupS2",
    "TQKExtFaults",
    "TQKPosMT",
    "SixStep",
    "SetupS2-1",
    "SetupS2-2",
    "VBus",
    "VelFB",
    "Velocity",
    "VerLW",
    "AuxFBComAng",
    "AuxFBEnDatFlt",
    "AuxFBHallFlt",
    "AuxFBPTCFlt",
    "AuxFBSCDFlt",
    "EnDatDistMT",
    "EnDatPPR",
}};

inline constexpr std::array<std::string_view, 3> kFieldbusDynamicNames = {{
    "Command",
    "OpMode",
    "SWEnable",
}};
// clang-format on

}  // namespace velmo::image
