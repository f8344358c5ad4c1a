#include "platform/fileversion.h"

namespace velmo::platform {

std::string BuildTimeText(const char* date, const char* time) {
  // __DATE__ pads a day below 10 with a blank ("Dec  2 2026"): keep single blanks.
  std::string joined = std::string(date ? date : "") + " " + (time ? time : "");
  std::string text;
  for (char c : joined) {
    if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace velmo::platform
