// Whether a variable applies to a node, and whether it is a live value.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/applicability.h"
#include "velmo/status/status_codes.h"

// Null pointers are refused before the body runs; the node number goes to ParamEnabled as given.
// The lock is taken here and again in Guard, which works because it is recursive.
VELMO_API int32_t GetParamEnabled_Velmo(const char* name, int32_t node, int32_t* isEnabled) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || isEnabled == nullptr) return velmo::status::kInvalidParameter;
  return velmo::api::Guard([&] { return velmo::image::ParamEnabled(name, node, isEnabled); });
}

// Takes no node, unlike GetParamEnabled_Velmo. The result is ParamStaticOrDynamic's own status, or
// 99 after an exception.
VELMO_API int32_t GetParamStaticOrDynamic_Velmo(const char* name, int32_t* type) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || type == nullptr) return velmo::status::kInvalidParameter;
  return velmo::api::Guard([&] { return velmo::image::ParamStaticOrDynamic(name, type); });
}
