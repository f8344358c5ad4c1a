// Base codes in ascending order; a base that is not listed reads "System Error".
#include "velmo/status/message_table.h"

namespace velmo::status {

// clang-format off
constexpr std::array<BaseText, kBaseTextCount> kBaseTexts = {{
    {0,  "No Response from drive"},
    {1,  "System Error"},
    {2,  "No such communication port"},
    {3,  "Output error"},
    {4,  "Wrong FPGA or EEPROM address in drive"},
    {5,  "Sending wrong data to FPGA"},
    {6,  "Error reported from FPGA"},
    {7,  "Address in FPGA and EEPROM don't match"},
    {8,  "Invalid parameter"},
    {9,  "Wrong model"},
    {10, "Error during data transfer"},
    {11, "Wrong logic version"},
    {12, "System Error"},
    {13, "System Error"},
    {15, "System Error"},
    {16, "System Error"},
    {17, "System Error"},
    {18, "System Error"},
    {20, "System Error"},
    {21, "Wrong data type"},
    {22, "Wrong OpMode"},
    {23, "Data is out of range"},
    {25, "System Error"},
    {27, "System Error"},
    {28, "System Error"},
    {29, "System Error"},
    {30, "System Error"},
    {31, "Can't open file"},
    {32, "Wrong file format"},
    {33, "Wrong file version"},
    {40, "Wrong TQK data"},
    {41, "Wrong Checksum of TQK data"},
    {42, "Wrong when reading back checking TQK data"},
    {43, "System Error"},
    {49, "TQK is not ready"},
    {50, "Error when enable TQK diagnostics mode"},
    {51, "Error when disable TQK diagnostics mode"},
    {52, "Error when checking TQK EEPROM Ready"},
    {99, "System Error"},
}};
// clang-format on

}  // namespace velmo::status
