// Nothing is thrown across the library boundary: an export runs its body
// through Guard, and an exception that escapes reads as 99, a case the
// operation does not handle.
#pragma once

#include <cstdint>

namespace velmo::api {

template <typename F>
int32_t Guard(F&& body) {
  try {
    return body();
  } catch (...) {
    return 99;
  }
}

}  // namespace velmo::api
