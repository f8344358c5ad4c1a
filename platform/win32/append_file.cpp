// Record appends through FILE_APPEND_DATA under a whole-file lock.

#include <windows.h>

#include "platform/append_file.h"

namespace velmo::platform {

bool AppendRecord(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole{};
  bool ok = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  if (ok) {
    std::string record;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      OVERLAPPED at{};
      const long long lastAt = size.QuadPart - 1;
      at.Offset = static_cast<DWORD>(lastAt & 0xFFFFFFFF);
      at.OffsetHigh = static_cast<DWORD>(lastAt >> 32);
      char last = '\n';
      DWORD got = 0;
      if (ReadFile(file, &last, 1, &got, &at) && got == 1 && last != '\n') {
        record.push_back('\n');
      }
    }
    record += text;
    const char* data = record.data();
    size_t left = record.size();
    while (ok && left > 0) {
      DWORD written = 0;
      const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
      // Handles opened for appending only write at the end, whatever the offset.
      ok = WriteFile(file, data, chunk, &written, nullptr) != 0 && written > 0;
      data += written;
      left -= written;
    }
    OVERLAPPED unlock{};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &unlock);
  }
  return CloseHandle(file) != 0 && ok;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':') {
    if (!MakeFolders(path.substr(0, slash))) return false;
  }
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace velmo::platform
