// Catalogue queries that need nothing but the descriptor.
#include <cstring>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/library.h"

namespace {

using velmo::catalogue::Descriptor;
using velmo::catalogue::Flag;

// Answers a flag of a known name into *value; false and *value untouched
// when the name is unknown.
uint8_t QueryFlag(const char* name, uint8_t* value, Flag flag) {
  if (name == nullptr || value == nullptr) return 0;
  try {
    const Descriptor* d = velmo::catalogue::Cat().FindVar(name);
    if (d == nullptr) return 0;
    *value = d->Has(flag) ? 1 : 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

// Copies a catalogue name with its NUL; names are at most 18 characters, so
// the 24-byte area always suffices.
void CopyName(const char* from, char* to) { std::memcpy(to, from, std::strlen(from) + 1); }

}  // namespace

VELMO_API int32_t GetVarNum_Velmo(void) {
  const velmo::api::ExportLock lock;
  try {
    return velmo::catalogue::Cat().VariableCount();
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t GetVarName_Velmo(int32_t number, char* name) {
  const velmo::api::ExportLock lock;
  if (name == nullptr) return 0;
  try {
    const Descriptor* d = velmo::catalogue::Cat().ByNumber(number);
    if (d == nullptr) return 0;
    CopyName(d->name, name);
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t GetStdVarName_Velmo(const char* name, char* stdName) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || stdName == nullptr) return 0;
  try {
    const Descriptor* d = velmo::catalogue::Cat().FindVar(name);
    if (d == nullptr || !d->Has(Flag::standard)) return 0;
    CopyName(d->name, stdName);
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t StatVar_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  return QueryFlag(name, value, Flag::statusVar);
}

VELMO_API uint8_t TQKSelect_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  return QueryFlag(name, value, Flag::tqkSelectable);
}

VELMO_API uint8_t EnabledUnchange_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  return QueryFlag(name, value, Flag::enabledUnchangeable);
}
