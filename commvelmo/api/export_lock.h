// One caller at a time: every export of a library holds that library's
// lock for as long as it runs, so a second thread that calls in meanwhile
// waits until the first call returns. Recursive, for an export that reaches
// another one. Each library has a lock of its own (told apart by a tag type);
// Velmo's exports take theirs first and CommVelmo's only inside it, so the two
// never wait for each other in opposite order.
#pragma once

#include <mutex>

namespace velmo::comm {

// The lock of the library that Tag names.
template <typename Tag>
std::recursive_mutex& LibraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Holds the lock of the library that Tag names for the lifetime of the object.
template <typename Tag>
class LibraryLock {
 public:
  LibraryLock() : lock_(LibraryMutex<Tag>()) {}
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

// CommVelmo's own.
struct CommVelmoExports {};
inline std::recursive_mutex& ExportMutex() { return LibraryMutex<CommVelmoExports>(); }
using ExportLock = LibraryLock<CommVelmoExports>;

}  // namespace velmo::comm
