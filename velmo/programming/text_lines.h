// Line splitting and hex digits shared by the programming file readers.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmo::programming {

// Lines of a text, each without its line feed and a carriage return before
// it. A final line without a line feed counts; an empty text has no lines.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  bool Next(std::string_view* line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    std::string_view l = end == std::string_view::npos ? rest_ : rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    *line = l;
    return true;
  }

 private:
  std::string_view rest_;
};

// The value of every character as a hex digit, -1 for the others.
inline constexpr auto kHexValues = [] {
  std::array<signed char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = static_cast<signed char>(
        c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
  }
  return table;
}();

// 0 to 15 for 0-9, a-f, A-F; -1 otherwise.
constexpr int HexDigit(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

}  // namespace velmo::programming
