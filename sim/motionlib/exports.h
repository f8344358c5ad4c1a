// Export attributes and calling convention of our motion libraries. On
// Windows the .def file names the exports (decorated as the callers look them
// up); elsewhere the plain names are exported.
#pragma once

#include <cstdint>

#include "sim/motionlib/model.h"
#include "sim/motionlib/motion_control.h"

#if defined(_WIN32)
#  define MOTION_EXPORT extern "C"
#  if !defined(_WIN64)
#    define MOTION_CALL __stdcall
#  else
#    define MOTION_CALL
#  endif
#else
#  define MOTION_EXPORT extern "C" __attribute__((visibility("default")))
#  define MOTION_CALL
#endif

namespace velmo::sim::motion {

// The node command record as the callers lay it out: six words, then the result.
struct CommandRecord {
  int32_t word[6];
  int32_t result;
};

// Calls into the model; nothing thrown leaves the library.
template <class Call>
int32_t Guarded(Call call) {
  try {
    return call();
  } catch (...) {
    return kErrorArgument;
  }
}

}  // namespace velmo::sim::motion
