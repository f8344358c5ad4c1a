// Catalogue queries that depend on the link or on the connected drive.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/link_queries.h"
#include "velmo/library.h"

namespace {

using velmo::catalogue::Descriptor;
using velmo::catalogue::Flag;

// The flags a non-volatile parameter of a set needs, user or manufacturing.
bool NvFlagsMatch(const Descriptor& d, bool user) {
  if (!d.Has(Flag::paramSet) || !d.Has(Flag::nonVolatile)) return false;
  if (user) return d.Has(Flag::standard) && d.Has(Flag::userParam);
  return !d.Has(Flag::userParam);
}

}  // namespace

VELMO_API uint8_t ReadOnly_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || value == nullptr) return 0;
  try {
    velmo::catalogue::FlagAnswer a = velmo::catalogue::ReadOnlyOf(name);
    if (!a.known) return 0;
    *value = a.value ? 1 : 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t ForUser_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  if (value == nullptr) return 0;
  *value = 0;
  if (name == nullptr) return 0;
  try {
    velmo::catalogue::FlagAnswer a = velmo::catalogue::ForUserOf(name);
    *value = a.value ? 1 : 0;
    return a.known ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t UserNVPara_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  if (value == nullptr) return 0;
  *value = 0;
  if (name == nullptr) return 0;
  try {
    const Descriptor* d = velmo::catalogue::Cat().FindVar(name);
    if (d == nullptr) return 0;
    bool supported = false;
    // The drive is asked only about a variable that could be a user NV parameter.
    if (NvFlagsMatch(*d, true) && velmo::catalogue::SupportedByLogic(name, &supported)) {
      *value = supported ? 1 : 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

VELMO_API uint8_t MfgNVPara_Velmo(const char* name, uint8_t* value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || value == nullptr) return 0;
  try {
    const Descriptor* d = velmo::catalogue::Cat().FindVar(name);
    if (d == nullptr) return 0;
    // The drive is asked whatever the flags say: without its logic version
    // there is no answer, and the byte is left as it was.
    const bool flags = NvFlagsMatch(*d, false);
    bool supported = false;
    if (!velmo::catalogue::SupportedByLogic(name, &supported)) return 0;
    *value = flags && supported ? 1 : 0;
    return 1;
  } catch (...) {
    return 0;
  }
}
