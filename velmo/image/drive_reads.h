// The few drive reads the catalogue's rules make.
#pragma once

#include <cstdint>

namespace velmo::catalogue {

// LogicVer of the drive on the link as an online variable read (truncated
// toward zero); 0 when the read fails.
int32_t ReadDriveLogicVersion();

// LogicVer read through the register map; false when the read fails.
bool ReadDriveLogicVersionRaw(int32_t* logic);

// Whether the drive's firmware has a programmable encoder output count
// (EncOutPPR), by the stored firmware text and the drive's LogicVer.
bool DriveHasEncOutPPR();

}  // namespace velmo::catalogue
