#include "velmo/status/message.h"

#include <cstdio>
#include <cstring>

#include "velmo/status/message_table.h"
#include "velmo/status/status_codes.h"

namespace velmo::status {

namespace {

// Bases with a text of their own run from 0 to 52; above that all read
// "System Error", like the negative bases of negative codes.
constexpr std::int32_t kHighestTextBase = 52;

const char* BaseMessage(std::int32_t base) {
  if (base < 0 || base > kHighestTextBase) return kSystemError;
  for (const BaseText& b : kBaseTexts) {
    if (b.base == base) return b.text;
  }
  return kSystemError;
}

const ContextText* FindContext(std::int32_t context) {
  for (const ContextText& c : kContextTexts) {
    if (c.context == context) return &c;
  }
  return nullptr;
}

// A message under construction, cut at kMessageSize - 1 characters so the
// NUL always fits.
class Message {
 public:
  void Append(const char* s) {
    while (*s != '\0' && length_ < kMessageSize - 1) buffer_[length_++] = *s++;
  }
  void CopyTo(char* text) const { std::memcpy(text, buffer_, length_ + 1); }

 private:
  char buffer_[kMessageSize] = {};
  std::size_t length_ = 0;
};

}  // namespace

void ComposeMessage(std::int32_t code, const catalogue::Catalogue& names, char* text) {
  const std::int32_t base = BaseOf(code);
  const std::int32_t item = ItemOf(code);
  const std::int32_t context = ContextOf(code);

  Message message;
  message.Append(BaseMessage(base));
  if (const ContextText* c = FindContext(context)) {
    message.Append(c->suffix);
    if (c->item == ItemShown::variable) {
      if (const catalogue::Descriptor* d = names.ByNumber(item)) {
        message.Append(" at variable--");
        message.Append(d->name);
      }
    } else if (c->item == ItemShown::fileLine) {
      char line[32];
      std::snprintf(line, sizeof line, " at No.%d variable", static_cast<int>(item));
      message.Append(line);
    }
  }
  message.CopyTo(text);
}

}  // namespace velmo::status
