// Environment lookup by walking environ.

#include <unistd.h>

#include <cstring>

#include "platform/environment.h"

extern char** environ;

namespace velmo::platform {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value part of entry when its name is name; ignoring case when asked.
const char* ValueIfNamed(const char* entry, const std::string& name, bool ignoreCase) {
  const char* eq = std::strchr(entry, '=');
  if (eq == nullptr || static_cast<size_t>(eq - entry) != name.size()) return nullptr;
  for (size_t i = 0; i < name.size(); ++i) {
    char a = entry[i];
    char b = name[i];
    if (ignoreCase ? Upper(a) != Upper(b) : a != b) return nullptr;
  }
  return eq + 1;
}

}  // namespace

bool GetEnvironment(const std::string& name, std::string* value) {
  if (name.empty() || name.find('=') != std::string::npos || environ == nullptr) return false;
  // POSIX names are case-sensitive, so two variables may differ only in case:
  // the one spelled exactly as asked wins, else the first in the environment.
  for (bool ignoreCase : {false, true}) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (const char* found = ValueIfNamed(*entry, name, ignoreCase)) {
        *value = found;
        return true;
      }
    }
  }
  return false;
}

}  // namespace velmo::platform
