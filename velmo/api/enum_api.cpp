// Enumerated values: the four translations between values, list indexes and
// display texts.
#include <cstring>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/enum_rules.h"

namespace {

// Copies a display text with its NUL. The caller's area holds the longest
// text: 226 bytes for the combined fault text, 60 for any single text.
void CopyText(const char* from, char* to) { std::memcpy(to, from, std::strlen(from) + 1); }

}  // namespace

VELMO_API uint8_t GetValStr_Velmo(const char* name, int32_t value, char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return 0;
  try {
    const char* found = velmo::catalogue::DisplayTextOfValue(name, value);
    if (found == nullptr) return 0;
    CopyText(found, text);
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t GetIdxStr_Velmo(const char* name, int32_t index, char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return 0;
  try {
    const char* found = velmo::catalogue::DisplayTextOfIndex(name, index);
    if (found == nullptr) return 0;
    CopyText(found, text);
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API int32_t GetValIdx_Velmo(const char* name, int32_t value, int32_t* index) {
  const velmo::api::ExportLock lock;
  int32_t result = -1;
  try {
    if (name != nullptr) result = velmo::catalogue::IndexOfValue(name, value);
  } catch (...) {
    result = -1;
  }
  if (index != nullptr) *index = result;
  return result;
}

VELMO_API int32_t GetIdxVal_Velmo(const char* name, int32_t index, int32_t* value) {
  const velmo::api::ExportLock lock;
  int32_t result = -1;
  try {
    if (name != nullptr) result = velmo::catalogue::ValueOfIndex(name, index);
  } catch (...) {
    result = -1;
  }
  if (value != nullptr) *value = result;
  return result;
}
