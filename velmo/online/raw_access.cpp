/*
 * Turns a name typed in any case into the map's spelling, which ReadLiveRaw's exact-name tests
 * need to apply.
 */
#include "velmo/online/raw_access.h"

#include "velmo/online/register_map.h"

namespace velmo::online {

std::string RawVariableName(const std::string& typed) {
  const RegEntry* entry = FindRegEntry(typed);
  return entry == nullptr ? std::string() : std::string(entry->name);
}

int32_t ReadRawValue(const std::string& name, int32_t* raw) { return ReadLiveRaw(name, raw); }

}  // namespace velmo::online
