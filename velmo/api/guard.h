// Nothing is thrown across the library boundary: an export runs its body
// through Guard, and an exception that escapes reads as 99, a case the
// operation does not handle.
//
// One caller at a time: every export holds the library-wide export lock for
// as long as it runs (Guard takes it; an export that does not run through
// Guard holds an ExportLock). A second thread that calls in meanwhile waits
// until the first call returns. The lock is recursive, so an export may call
// another export, and a window message dispatched on the caller's thread
// while sampling may call in again. CommVelmo has its own lock of the same
// kind; Velmo takes its own first and CommVelmo's only inside it, never the
// other way round.
#pragma once

#include <cstdint>
#include <mutex>

#include "commvelmo/api/export_lock.h"

namespace velmo::api {

// The lock itself: one per library (the exports are built into one module).
struct VelmoExports {};
inline std::recursive_mutex& ExportMutex() { return comm::LibraryMutex<VelmoExports>(); }

// Held for the lifetime of the object.
using ExportLock = comm::LibraryLock<VelmoExports>;

template <typename F>
int32_t Guard(F&& body) {
  const ExportLock lock;
  try {
    return body();
  } catch (...) {
    return 99;
  }
}

}  // namespace velmo::api
