// The model defaults applied to the current node and, for the drive on the
// link (node 0), stored in its EEPROM with the unused cells erased.
#pragma once

#include <cstdint>

namespace velmo::bulk {

// 1, or 100000 + c when the defaults cannot be loaded, 40000 + c when the
// EEPROM write fails, 70000 + c when the erase fails.
int32_t SetDefaultUser();
// As SetDefaultUser for the manufacturing set. The drive's firmware text and
// its own current offsets (IVOffset, IUOffset) are read into node 0 first,
// so the EEPROM keeps the drive's offsets.
int32_t SetDefaultMfg();

}  // namespace velmo::bulk
