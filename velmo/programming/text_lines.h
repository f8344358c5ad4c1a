// Line splitting and hex digits shared by the programming file readers.
#pragma once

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

// 0 to 15 for 0-9, a-f, A-F; -1 otherwise.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace velmo::programming
