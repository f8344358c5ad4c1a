// Names and choices as a user types them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmo::tool {

// The catalogue's spelling of a variable name typed in any letter case
// ("OpMode" for "opmode"), or the name as typed when the catalogue has none.
// The enumeration texts are found by the exact spelling only.
std::string CatalogueSpelling(const std::string& typed);

// The base for strtol and its kind of a whole number typed by a user: 16 after
// "0x" (a sign may come first), else 10. A leading 0 is not octal: "010" is ten.
int NumberBase(const std::string& text);

// The value of the one choice of `name` whose display text equals `text` in
// any letter case ("velocity" for "Velocity"); nullopt when none does, or when
// more than one does and the letter case would have to decide.
std::optional<int32_t> ChoiceInAnyCase(const std::string& name, const std::string& text);

}  // namespace velmo::tool
