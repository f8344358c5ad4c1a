// Record appends through O_APPEND under an exclusive lock.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"

namespace velmo::platform {

namespace {

// Appends a record with the last-byte check and the writes under one lock. WriteAll repeats the
// write because a single call may take only part of the data. MakeFolders stands apart and creates
// a path from the top down.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool AppendRecord(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX) == 0;
  if (ok) {
    // Under the lock no other appender writes between the two writes.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    // An empty file or a failed read counts as ending in a line end, so nothing is put before the
    // record.
    if (end > 0 && ::pread(fd, &last, 1, end - 1) != 1) last = '\n';
    if (last != '\n') ok = WriteAll(fd, "\n", 1);
    ok = ok && WriteAll(fd, text.data(), text.size());
    ::flock(fd, LOCK_UN);
  }
  return ::close(fd) == 0 && ok;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (!MakeFolders(path.substr(0, slash))) return false;
  }
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  // EEXIST is success if a folder is there now: another process may have made it since the first
  // stat.
  return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace velmo::platform
