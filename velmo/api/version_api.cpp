// Version support: whether a drive firmware has a variable.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/version_rules.h"

// The return value is 0 in every case and says nothing; the answer is only in supported. A null or
// unknown name and an exception all give 0 there.
VELMO_API int32_t ParamSupportedByVersion_Velmo(const char* name, const char* version,
                                                int32_t logicVersion, int32_t node,
                                                uint8_t* supported) {
  const velmo::api::ExportLock lock;
  if (supported == nullptr) return 0;
  uint8_t answer = 0;
  try {
    if (name != nullptr) {
      std::optional<std::size_t> row = velmo::catalogue::FindVersionRow(name);
      if (row) {
        // A null version counts as an empty text, since a null pointer must not be turned into a
        // string.
        answer = velmo::catalogue::VersionSupports(*row, version != nullptr ? version : "",
                                                   logicVersion, node)
                     ? 1
                     : 0;
      }
    }
  } catch (...) {
    answer = 0;
  }
  *supported = answer;
  return 0;
}
