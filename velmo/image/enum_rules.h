// Tool seam: tools/velmo uses ValueToFileText and FileTextToValue.
// Enumerated values on a node: the lookups with the rules that depend on the
// node's model and control mode, on the drive's firmware and logic version,
// and on the fault bits a value combines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velmo/catalogue/enumerations.h"

namespace velmo::catalogue {

// The node is the current node unless given; its model and control mode are
// the online ones for node 0 and the node's record otherwise.

// The display text of a value, or null when there is none. The text may be
// the library's combined fault text buffer, valid until the next such call.
const char* DisplayTextOfValue(std::string_view name, int32_t value);
// The display text of a list index, or null.
const char* DisplayTextOfIndex(std::string_view name, int32_t index);
// The index of the first entry with the value: -1 no enumeration, -2 no entry.
int32_t IndexOfValue(std::string_view name, int32_t value);
// The value of the entry with the index: -1 no enumeration, 2 no entry.
int32_t ValueOfIndex(std::string_view name, int32_t index);

// The file text of a value on a node, or none.
std::optional<std::string> ValueToFileText(std::string_view name, int32_t value, int32_t node);
// The value of a file text on a node: -1 no enumeration, -2 no entry.
int32_t FileTextToValue(std::string_view name, std::string_view text, int32_t node);

// The table that applies to a name on a node (its model and control mode), or null.
const EnumTable* EnumTableFor(std::string_view name, int32_t node);

// The buffer of the combined fault text (the seven fault texts joined, 225
// characters, fit), kept by the library.
using FaultTextBuffer = std::array<char, 226>;
FaultTextBuffer& CombinedFaultText();

}  // namespace velmo::catalogue
