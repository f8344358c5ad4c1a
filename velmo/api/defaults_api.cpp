// Model defaults applied offline to the current node.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/defaults/defaults.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

VELMO_API int32_t SetParamsArray_Velmo(void) {
  return velmo::api::Guard([] {
    const int32_t node = velmo::state::Nodes().currentNode;
    // Both sets are applied as far as they go; a failing row is not reported.
    velmo::defaults::LoadUserDefaults(node);
    velmo::defaults::LoadMfgDefaults(node);
    return velmo::status::kSuccess;
  });
}
