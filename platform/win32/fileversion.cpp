// Product version from the version resource of the file holding this code.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fileversion.h"

namespace velmo::platform {

namespace {

// Finds the module by the address of this very function, so inside a DLL it yields the DLL's path
// and not the program's. The reference count is left unchanged, so there is no handle to release.
bool OwnFileName(std::string* path) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&OwnFileName), &self)) {
    return false;
  }
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(self, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return false;
    // A truncated path returns the full buffer size, so only a smaller n means a complete path.
    if (n < buf.size()) {
      path->assign(buf.data(), n);
      return true;
    }
    buf.resize(buf.size() * 2);  // truncated
  }
}

}  // namespace

bool OwnProductVersion(std::string* version) {
  std::string path;
  if (!OwnFileName(&path)) return false;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data())) return false;

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* table = nullptr;
  UINT tableBytes = 0;
  char key[64];
  if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&table), &tableBytes) &&
      table != nullptr && tableBytes >= sizeof(Translation)) {
    // Language 0x0409 with code page 0x04B0 gives the key part 040904b0. If the resource lists
    // several translations, the first one counts.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\ProductVersion", table[0].language,
                  table[0].codePage);
  } else {
    std::snprintf(key, sizeof key, "\\StringFileInfo\\00000000\\ProductVersion");
  }
  char* text = nullptr;
  UINT chars = 0;
  if (!VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&text), &chars) || text == nullptr) return false;
  // chars may count the terminating NUL; strnlen stops there and never runs past the value. text
  // points into info, hence the copy.
  version->assign(text, strnlen(text, chars));
  return true;
}

}  // namespace velmo::platform
