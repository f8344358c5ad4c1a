// A parameter file stored in the drive's EEPROM, or the EEPROM saved as a
// parameter file, in one step.
#pragma once

#include <cstdint>

namespace velmo::bulk {

// Reads a user file into node 1 and writes its user set to the EEPROM of the
// drive on the link; node 0 is current again afterwards. 50000 + c for the
// file read, 33 for a file version other than 2 to 4, 80000 + c for the model
// check (80009: the file is for another model), 9 when node 1's model differs
// from the drive's, or the EEPROM write's code. On a failure node 1 stays
// current.
int32_t SetUserParamsNV(const char* fileName);
// Reads a manufacturing file into the current node, writes the manufacturing
// NV set to the EEPROM and erases the unused cells. 50000 + c, 33, 80000 + c,
// 40000 + c or 70000 + c.
int32_t SetMfgParamsNV(const char* fileName);
// Reads the EEPROM into the current node and writes it as a user or a
// manufacturing file. 30000 + c for the EEPROM read, 80000 + c for the node
// state the file header needs, 60000 + c for the file write.
int32_t GetUserParamsNV(const char* fileName);
int32_t GetMfgParamsNV(const char* fileName);

}  // namespace velmo::bulk
