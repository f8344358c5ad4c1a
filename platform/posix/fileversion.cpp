// Product version on POSIX: a shared object has no version resource, so the
// build setting stands in for it.

#include "platform/fileversion.h"

#ifndef VELMO_PRODUCT_VERSION
#error "VELMO_PRODUCT_VERSION must be defined by the build"
#endif

namespace velmo::platform {

bool OwnProductVersion(std::string* version) {
  *version = VELMO_PRODUCT_VERSION;
  return true;
}

}  // namespace velmo::platform
