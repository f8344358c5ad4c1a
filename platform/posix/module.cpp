// Run-time loading of shared objects with dlopen.

#include <dlfcn.h>

#include <cctype>
#include <vector>

#include "platform/module.h"

namespace velmo::platform {

namespace {

// True for an empty string too, so the empty part before a leading separator never reaches the
// trimming loop, where back() needs a character.
bool AllDots(const std::string& s) { return s.find_first_not_of('.') == std::string::npos; }

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[s.size() - suffix.size() + i]);
    // Only the character from s is lowered, so suffix must be given in lower case.
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string NativeModulePath(const std::string& path) {
  // Starts with one empty part, so back() is valid from the first character; "bin\Foo.DLL." splits
  // into "bin" and "Foo.DLL.", and ends as "bin/Foo.so".
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  for (std::string& part : parts) {
    // Windows drops the trailing dots of a name; "." and ".." keep their meaning.
    if (AllDots(part)) continue;
    while (part.back() == '.') part.pop_back();
  }
  std::string& name = parts.back();
  // Runs after the dots are trimmed, so "a.dll." is matched too; a name that is just ".dll" stays.
  if (name.size() > 4 && EndsWithNoCase(name, ".dll")) name.replace(name.size() - 4, 4, ".so");

  std::string native;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) native += '/';
    native += parts[i];
  }
  return native;
}

std::string NativeFunctionName(const char* name) {
  std::string n = name ? name : "";
  size_t at = n.rfind('@');
  if (at == std::string::npos || at + 1 == n.size()) return n;
  for (size_t i = at + 1; i < n.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return n;
  }
  // "_name@8" (a stdcall export) is "name" in a shared object.
  std::string base = n.substr(0, at);
  if (base.size() > 1 && base[0] == '_') base.erase(0, 1);
  // "@8" leaves no base and is looked up as written.
  return base.empty() ? n : base;
}

ModuleHandle LoadModule(const std::string& path) {
  if (path.empty()) return nullptr;
  // RTLD_NOW makes a library with an unresolved function fail here, not at its first call.
  return dlopen(NativeModulePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindFunction(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, NativeFunctionName(name).c_str());
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

}  // namespace velmo::platform
