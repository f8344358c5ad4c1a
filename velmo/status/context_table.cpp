// The suffix each bulk-operation context appends to a base message, and how
// the code's item is shown after it.
#include "velmo/status/message_table.h"

namespace velmo::status {

// clang-format off
constexpr std::array<ContextText, kContextTextCount> kContextTexts = {{
    {1,  " when loading from FPGA",             ItemShown::variable},
    {2,  " when sending to FPGA",               ItemShown::variable},
    {3,  " when loading from EEPROM",           ItemShown::variable},
    {4,  " when sending to EEPROM",             ItemShown::variable},
    {5,  " when reading file",                  ItemShown::fileLine},
    {6,  " when writing file",                  ItemShown::variable},
    {7,  " when erasing EEPROM",                ItemShown::none},
    {8,  " when geting drive mode or model",    ItemShown::none},
    {9,  " when checking drive logic version",  ItemShown::none},
    {10, " when loading default value",         ItemShown::none},
}};
// clang-format on

}  // namespace velmo::status
