/*
 * Turns JSON text into a tree of JsonValue by recursive descent, looks members up in that tree,
 * and escapes strings for writing. ParseJson clears the result and runs a Reader over the text;
 * its Value method calls itself for members and items, with one read position and one error text
 * shared by the whole run. A failure unwinds through every level as false, and Document then hands
 * the error text to the caller.
 */
#include "velmo/jobs/json_text.h"

#include <cstdio>
#include <cstdlib>

namespace velmo::jobs {

namespace {

// Bounds the recursion of Value, so deeply nested input ends in an error instead of using up the
// stack.
constexpr int kMaxDepth = 32;

class Reader {
 public:
  // Keeps a reference, not a copy: the text must outlive the Reader.
  explicit Reader(const std::string& text) : text_(text) {}

  bool Document(JsonValue* value, std::string* why) {
    if (!Value(value, 0)) {
      *why = error_;
      return false;
    }
    Space();
    // Value stops right after the first complete value, so anything left but white space is an
    // error: "{} x" fails at offset 3.
    if (at_ != text_.size()) {
      *why = "unexpected text at offset " + std::to_string(at_);
      return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& expected) {
    // The first failure wins. Callers return false at once, and the offset is that of the read
    // position at the moment of the call, so move the position before calling, not after.
    if (error_.empty()) error_ = expected + " expected at offset " + std::to_string(at_);
    return false;
  }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Word(const char* word) {
    size_t n = 0;
    while (word[n] != '\0') ++n;
    // compare clamps to the text that is left, so a word cut off by the end of the text is unequal
    // and the position stays put. What follows the word is not checked here: in "truex" the x is
    // refused by the caller.
    if (text_.compare(at_, n, word) != 0) return false;
    at_ += n;
    return true;
  }
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool String(std::string* out) {
    if (at_ >= text_.size() || text_[at_] != '"') return Fail("a string");
    ++at_;
    out->clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be negative and
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a character");
      if (c != '\\') {
        *out += c;
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as a missing end of the
      // string.
      if (at_ >= text_.size()) break;
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': *out += e; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          if (at_ + 4 > text_.size()) return Fail("four hex digits");
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(text_[at_++]);
            if (d < 0) return Fail("four hex digits");
            code = code * 16 + static_cast<unsigned>(d);
          }
          // UTF-8 of the code unit; our files hold no surrogate pairs.
          if (code < 0x80) {
            *out += static_cast<char>(code);
          } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default:
          return Fail("an escape");
      }
    }
    return Fail("the end of the string");
  }
  bool Value(JsonValue* value, int depth) {
    // The outermost value has depth 0 and each member or item one more than its container, so
    // depth 33 is the first refused.
    if (depth > kMaxDepth) return Fail("less nesting");
    Space();
    if (at_ >= text_.size()) return Fail("a value");
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value->type = JsonValue::Type::Object;
      Space();
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      }
      // After a comma the loop needs another member, so a trailing comma as in {"a":1,} fails in
      // String. Members are appended without a look at earlier names, so a repeated name is kept
      // twice.
      while (true) {
        Space();
        std::pair<std::string, JsonValue> member;
        if (!String(&member.first)) return false;
        Space();
        if (at_ >= text_.size() || text_[at_] != ':') return Fail("':'");
        ++at_;
        if (!Value(&member.second, depth + 1)) return false;
        value->members.push_back(std::move(member));
        Space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == '}') {
          ++at_;
          return true;
        }
        return Fail("',' or '}'");
      }
    }
    if (c == '[') {
      ++at_;
      value->type = JsonValue::Type::Array;
      Space();
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      }
      while (true) {
        // A fresh item for each round: Value appends to the containers it is given and leaves the
        // type alone for null, so a reused one would carry over old content.
        JsonValue item;
        if (!Value(&item, depth + 1)) return false;
        value->items.push_back(std::move(item));
        Space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == ']') {
          ++at_;
          return true;
        }
        return Fail("',' or ']'");
      }
    }
    if (c == '"') {
      value->type = JsonValue::Type::String;
      return String(&value->text);
    }
    if (Word("true") || Word("false")) {
      value->type = JsonValue::Type::Bool;
      // Word has already moved past the word, so its last two letters tell which one matched: "ue"
      // for true, "se" for false.
      value->boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    // The type is not set because a new JsonValue is already Null.
    if (Word("null")) return true;
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = at_;
      // Takes a run of characters that can occur in a number and leaves the check of their order
      // to strtod. For "1.2.3" strtod stops at the second point, so the end test below refuses it.
      while (at_ < text_.size() && (std::string("+-.eE0123456789").find(text_[at_]) !=
                                    std::string::npos)) {
        ++at_;
      }
      const std::string number = text_.substr(start, at_ - start);
      char* end = nullptr;
      value->number = std::strtod(number.c_str(), &end);
      if (end == nullptr || *end != '\0') {
        // Goes back so that the error names the start of the number, not its end.
        at_ = start;
        return Fail("a number");
      }
      value->type = JsonValue::Type::Number;
      return true;
    }
    return Fail("a value");
  }

  const std::string& text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    // With a repeated name the first member wins. The pointer leads into this value's own members
    // and is good only while they are unchanged.
    if (name == key) return &value;
  }
  return nullptr;
}

std::string JsonValue::Text(const std::string& key, const std::string& fallback) const {
  const JsonValue* v = Find(key);
  return v != nullptr && v->type == Type::String ? v->text : fallback;
}

double JsonValue::Number(const std::string& key, double fallback) const {
  const JsonValue* v = Find(key);
  return v != nullptr && v->type == Type::Number ? v->number : fallback;
}

// Whatever value held before is lost, even on failure, when it may be left partly filled. why is
// written only on failure.
bool ParseJson(const std::string& text, JsonValue* value, std::string* why) {
  *value = JsonValue{};
  return Reader(text).Document(value, why);
}

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace velmo::jobs
