// Status messages.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/library.h"
#include "velmo/status/message.h"

VELMO_API void ErrorMessage_Velmo(int32_t code, char* text) {
  const velmo::api::ExportLock lock;
  if (text == nullptr) return;
  try {
    velmo::status::ComposeMessage(code, velmo::catalogue::Cat(), text);
  } catch (...) {
    // Composition does not allocate; nothing to recover.
  }
}
