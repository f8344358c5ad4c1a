// Tool seam (tools/velmo may include this header): a variable's raw value as
// the drive's registers hold it, for the velmo tool's raw command.
#pragma once

#include <cstdint>
#include <string>

namespace velmo::online {

// The register map's spelling of a name typed in any letter case, or empty
// when the variable has no register map entry.
std::string RawVariableName(const std::string& typed);

// The raw value of the variable read from the drive's live registers (the
// name as RawVariableName spells it). Returns the status code.
int32_t ReadRawValue(const std::string& name, int32_t* raw);

}  // namespace velmo::online
