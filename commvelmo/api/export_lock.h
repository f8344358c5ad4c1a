// One caller at a time: every export of CommVelmo holds this library-wide
// lock for as long as it runs, so a second thread that calls in meanwhile
// waits until the first call returns. Recursive, for an export that reaches
// another one. Velmo's exports take their own lock first and this one only
// inside it, so the two never wait for each other in opposite order.
#pragma once

#include <mutex>

namespace velmo::comm {

inline std::recursive_mutex& ExportMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

class ExportLock {
 public:
  ExportLock() : lock_(ExportMutex()) {}
  ExportLock(const ExportLock&) = delete;
  ExportLock& operator=(const ExportLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

}  // namespace velmo::comm
