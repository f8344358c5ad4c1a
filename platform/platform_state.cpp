#include "platform/platform_state.h"

namespace velmo::platform {

PlatformState& Platform() {
  // Built on first use, so it is ready for whatever runs while the library loads.
  static PlatformState state;
  return state;
}

}  // namespace velmo::platform
