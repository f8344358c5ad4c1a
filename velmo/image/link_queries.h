// Tool seam: tools/velmo uses UnitFor.
// Catalogue queries that depend on the link or on the connected drive: which
// variables are read-only, shown to the user, or kept in the drive's
// non-volatile memory, and which unit text fits a node's present context.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::catalogue {

// The answer of a flag query: whether the name is known, and the flag.
struct FlagAnswer {
  bool known = false;
  bool value = false;
};

// readOnly; for the name written exactly "Command" the flag first follows
// the link (serial clears it, fieldbus sets it) and keeps that value.
FlagAnswer ReadOnlyOf(std::string_view name);
// standard, userParam, nonVolatile and the link's visibility flag; no link
// (neither serial nor fieldbus) shows nothing.
FlagAnswer ForUserOf(std::string_view name);

// Whether the connected drive's LogicVer (read through the register map) is
// at least the variable's minimum. False when the name is unknown or the read
// fails; otherwise *supported holds the answer.
bool SupportedByLogic(std::string_view name, bool* supported);

// The unit text for the node's control mode and command source, or null when
// the name is unknown or CmdSrc cannot be read (from the drive for node 0,
// from the node's image otherwise).
const char* UnitFor(std::string_view name, int32_t node);

}  // namespace velmo::catalogue
