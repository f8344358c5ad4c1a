/*
 * Turns text typed by a user into numbers, catalogue names and enumeration values. The number
 * parsers accept a text only as a whole: one stray character, a leading blank or a value out of
 * range fails it, and the result is stored or returned only on success. Whole numbers share one
 * path, in which the 32-bit form narrows the limits of the general one. The name lookups hold no
 * data of their own and ask the library's exported catalogue functions. ChoiceInAnyCase passes its
 * variable name on as given, so a loosely typed name goes through CatalogueSpelling first.
 */
#include "tools/velmo/typed_input.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "velmo.h"

namespace velmo::tool {

namespace {

bool SameInAnyCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // toupper is undefined for a negative char, hence the casts for letters outside ASCII.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both texts must end together, or "vel" would match "velocity".
  return i == a.size() && b[i] == '\0';
}

}  // namespace

int NumberBase(const std::string& text) {
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // A bare "0x" counts as hex too; strtoll then stops at the 'x' and ParseWholeNumber refuses it.
  const bool hex = text.size() > digits + 1 && text[digits] == '0' &&
                   (text[digits + 1] == 'x' || text[digits + 1] == 'X');
  return hex ? 16 : 10;
}

bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, bool hex,
                      int64_t* value) {
  // strtoll would skip leading blanks: a number with blanks is as malformed
  // as one with letters after it.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return false;
  // strtoll sets errno on overflow but never clears it, so an older error would fail a good
  // number.
  errno = 0;
  char* end = nullptr;
  // Without hex the base stays 10, so "0x10" stops at the 'x' and is refused by the check of end.
  const long long number = std::strtoll(text.c_str(), &end, hex ? NumberBase(text) : 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || number < low || number > high) {
    return false;
  }
  *value = number;
  return true;
}

bool ParseInt32(const std::string& text, int32_t* value) {
  int64_t number = 0;
  if (!ParseWholeNumber(text, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), true, &number)) {
    return false;
  }
  *value = static_cast<int32_t>(number);
  return true;
}

std::optional<double> ParseReal(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // "1e400" is caught by errno; "inf" and "nan" convert without an error, so only isfinite refuses
  // them.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string CatalogueSpelling(const std::string& typed) {
  char text[64] = {};
  // Also taken for a name the catalogue has but does not flag as standard.
  if (!GetStdVarName_Velmo(typed.c_str(), text)) return typed;
  return text;
}

// Walks the list from index 0 until GetIdxStr_Velmo has no text for an index, which is the only
// end of the loop.
std::optional<int32_t> ChoiceInAnyCase(const std::string& name, const std::string& text) {
  std::optional<int32_t> found;
  for (int32_t index = 0;; ++index) {
    char display[240] = {};
    if (!GetIdxStr_Velmo(name.c_str(), index, display)) break;
    if (!SameInAnyCase(text, display)) continue;
    const int32_t value = GetIdxVal_Velmo(name.c_str(), index, nullptr);
    // Two matching entries with the same value are no conflict; only different values make the
    // text ambiguous.
    if (found && *found != value) return std::nullopt;
    found = value;
  }
  return found;
}

}  // namespace velmo::tool
