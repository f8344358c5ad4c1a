// A small JSON reader and writer for the tool's own files (the manifest of a
// bus backup, the result a per-port worker hands back): objects, arrays,
// strings, numbers, true, false and null.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmo::jobs {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;                              // Array
  std::vector<std::pair<std::string, JsonValue>> members;    // Object, in order

  // The member of an object, or null when there is none.
  const JsonValue* Find(const std::string& key) const;
  // A member's text or number, or fallback when it is missing or of another type.
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  double Number(const std::string& key, double fallback = 0) const;
};

// Parses a whole text (white space around it allowed). False with *why (the
// offset and what was expected) for anything else; nesting deeper than 32 is
// refused.
bool ParseJson(const std::string& text, JsonValue* value, std::string* why);

// A string as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string& text);

}  // namespace velmo::jobs
