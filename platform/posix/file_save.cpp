// Saving a file: a temporary file renamed over the target, or the target
// written in place where the replacement would change what the file is.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_save.h"

namespace velmo::platform {

namespace {

constexpr const char* kTemporarySuffix = ".velmo-tmp";

// The file a name finally stands for: a symbolic link followed to the file it
// names (when that exists), any other name as it is.
std::string Resolved(const char* name) {
  struct stat link {};
  if (::lstat(name, &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  char* real = ::realpath(name, nullptr);
  if (real == nullptr) return name;  // a dangling link: written through in place
  std::string result(real);
  std::free(real);
  return result;
}

// True when this process may open the existing file for writing.
bool MayWrite(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A new temporary file with the old file's owner and permissions, or -1.
int CreateTemporary(const std::string& name, const struct stat* old) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  0666);
  if (fd < 0 || old == nullptr) return fd;
  struct stat made {};
  bool kept = ::fstat(fd, &made) == 0;
  if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
    kept = ::fchown(fd, old->st_uid, old->st_gid) == 0;
  }
  // After the owner, since a change of owner may clear the set-id bits.
  kept = kept && ::fchmod(fd, old->st_mode & 07777) == 0;
  if (!kept) {
    ::close(fd);
    ::unlink(name.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

FileSave::~FileSave() { Abandon(); }

bool FileSave::Open(const char* target) {
  Abandon();
  if (target == nullptr || *target == '\0') return false;
  target_ = Resolved(target);
  struct stat old {};
  hadTarget_ = ::stat(target_.c_str(), &old) == 0;
  // Only a plain file of a single name can be replaced by another file
  // without the user noticing; anything else is written where it is.
  bool replace = !hadTarget_ || (S_ISREG(old.st_mode) && old.st_nlink == 1);
  if (hadTarget_ && S_ISREG(old.st_mode) && !MayWrite(target_)) return false;
  if (replace) {
    temporary_ = target_ + kTemporarySuffix;
    int fd = CreateTemporary(temporary_, hadTarget_ ? &old : nullptr);
    if (fd >= 0) {
      file_ = ::fdopen(fd, "w");
      if (file_ != nullptr) return true;
      ::close(fd);
      ::unlink(temporary_.c_str());
    }
    temporary_.clear();
  }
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
    ok = ok && ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) std::remove(temporary_.c_str());
    temporary_.clear();
  }
  inPlace_ = false;
  return ok;
}

void FileSave::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  inPlace_ = false;
}

}  // namespace velmo::platform
