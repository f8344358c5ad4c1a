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

// A whole number as a user types it, within low to high: decimal, or hex
// after "0x" when hex is true. No blanks and nothing after it; "010" is ten.
bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, bool hex,
                      int64_t* value);
// The same within 32 bits, decimal or hex.
bool ParseInt32(const std::string& text, int32_t* value);
// A finite decimal number such as "0.08" or "-1e3", nothing after it.
std::optional<double> ParseReal(const std::string& text);

// The value of the one choice of `name` whose display text equals `text` in
// any letter case ("velocity" for "Velocity"); nullopt when none does, or when
// more than one does and the letter case would have to decide.
std::optional<int32_t> ChoiceInAnyCase(const std::string& name, const std::string& text);

}  // namespace velmo::tool
