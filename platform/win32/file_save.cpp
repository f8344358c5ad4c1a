// Saving a file: a temporary file moved over the target, or the target
// written in place where no temporary file can be made. Every name goes to
// the ANSI functions, so the open, the move and the removal read it alike.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_save.h"

namespace velmo::platform {

namespace {

constexpr const char* kTemporarySuffix = ".velmo-tmp";
// The attributes the new file takes over from the old one.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// True when this process may open the existing file for writing (not
// read-only, not denied, not held by another program).
bool MayWrite(const std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace

FileSave::~FileSave() { Abandon(); }

bool FileSave::Open(const char* target) {
  Abandon();
  if (target == nullptr || *target == '\0') return false;
  target_ = target;
  DWORD attributes = GetFileAttributesA(target);
  hadTarget_ = attributes != INVALID_FILE_ATTRIBUTES;
  keep_ = hadTarget_ ? (attributes & kKeptAttributes) : 0;
  if (hadTarget_ && ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
                     !MayWrite(target_))) {
    return false;
  }
  temporary_ = target_ + kTemporarySuffix;
  file_ = std::fopen(temporary_.c_str(), "w");
  if (file_ != nullptr) return true;
  temporary_.clear();
  // No temporary file beside the target: open, truncate and write it.
  inPlace_ = true;
  file_ = std::fopen(target_.c_str(), "w");
  return file_ != nullptr;
}

bool FileSave::Commit() {
  if (file_ == nullptr) return false;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!temporary_.empty()) {
    ok = ok && MoveFileExA(temporary_.c_str(), target_.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileA(temporary_.c_str());
    temporary_.clear();
    if (ok && keep_ != 0) SetFileAttributesA(target_.c_str(), static_cast<DWORD>(keep_));
  }
  inPlace_ = false;
  return ok;
}

void FileSave::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
  temporary_.clear();
  inPlace_ = false;
}

}  // namespace velmo::platform
