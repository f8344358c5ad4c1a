// Node state: model, switch S2-1, drive type and file flags of the current node.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace {

using namespace ::velmo::status;

// Looks the node up on each call, so it follows a change of the current node. The result is a
// reference: assigning through it changes the stored record.
velmo::state::NodeRecord& Current() { return velmo::state::Nodes().Current(); }

// Shared end of the getters. The null test sits here, so the record has already been read when a
// null pointer is refused.
int32_t Output(int32_t* out, int32_t value) {
  if (out == nullptr) return kInvalidParameter;
  *out = value;
  return kSuccess;
}

}  // namespace

VELMO_API int32_t SetupOfflineNode_Velmo(int32_t node) {
  return velmo::api::Guard([&] {
    // Takes the node by its number and leaves the current node as it is; a number without a record
    // ends in kOutOfRange.
    velmo::state::NodeRecord* record = velmo::state::Nodes().At(node);
    if (record == nullptr) return kOutOfRange;
    record->logicVersion = 3;
    return kSuccess;
  });
}

VELMO_API int32_t SetModel_Velmo(int32_t model) {
  return velmo::api::Guard([&] {
    Current().model = model;
    return kSuccess;
  });
}

VELMO_API int32_t GetModel_Velmo(int32_t* model) {
  return velmo::api::Guard([&] { return Output(model, Current().model); });
}

VELMO_API int32_t GetSetupS21_Velmo(int32_t* value) {
  return velmo::api::Guard([&] { return Output(value, Current().switchS21); });
}

VELMO_API int32_t GetDriveType_Velmo(int32_t* type) {
  return velmo::api::Guard([&] { return Output(type, Current().driveType); });
}

VELMO_API int32_t SetDriveType_Velmo(int32_t type) {
  return velmo::api::Guard([&] {
    // Tested before the assignment, so a refused type leaves the old one in place.
    if (type != velmo::state::kDriveAnalog && type != velmo::state::kDriveFieldbus) {
      return kOutOfRange;
    }
    Current().driveType = type;
    return kSuccess;
  });
}

// Returns the flag itself rather than a status, which is why it takes the lock and catches
// exceptions on its own: a failure reads as 0.
VELMO_API uint8_t IsFileBiqCoef_Velmo(void) {
  const velmo::api::ExportLock lock;
  try {
    return Current().biquadInFile != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
