#include "tools/velmo/typed_input.h"

#include <cctype>

#include "velmo.h"

namespace velmo::tool {

namespace {

bool SameInAnyCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

int NumberBase(const std::string& text) {
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const bool hex = text.size() > digits + 1 && text[digits] == '0' &&
                   (text[digits + 1] == 'x' || text[digits + 1] == 'X');
  return hex ? 16 : 10;
}

std::string CatalogueSpelling(const std::string& typed) {
  char text[64] = {};
  if (!GetStdVarName_Velmo(typed.c_str(), text)) return typed;
  return text;
}

std::optional<int32_t> ChoiceInAnyCase(const std::string& name, const std::string& text) {
  std::optional<int32_t> found;
  for (int32_t index = 0;; ++index) {
    char display[240] = {};
    if (!GetIdxStr_Velmo(name.c_str(), index, display)) break;
    if (!SameInAnyCase(text, display)) continue;
    const int32_t value = GetIdxVal_Velmo(name.c_str(), index, nullptr);
    if (found && *found != value) return std::nullopt;
    found = value;
  }
  return found;
}

}  // namespace velmo::tool
