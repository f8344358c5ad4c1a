// Firmware and FPGA programming.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/programming/programming.h"
#include "velmo/status/status_codes.h"

namespace {

// The window handle is the low 32 bits of the argument.
velmo::platform::WindowHandle WindowOf(int64_t window) {
  // The casts go through unsigned types so that the upper half is dropped and no sign is extended:
  // 0x100000010 becomes 0x10, and -1 becomes 0xFFFFFFFF.
  return static_cast<velmo::platform::WindowHandle>(static_cast<uint32_t>(static_cast<uint64_t>(window)));
}

}  // namespace

VELMO_API int32_t HandleISCFile_Velmo(const char* fileName, int32_t operation, int64_t window) {
  const velmo::api::ExportLock lock;
  // A null name is reported as a file that cannot be opened, not as an invalid parameter as
  // elsewhere in the API. The test comes first, so no programming starts.
  if (fileName == nullptr) return velmo::status::kCannotOpenFile;
  return velmo::api::Guard([&] { return velmo::programming::HandleIscFile(fileName, operation, WindowOf(window)); });
}

VELMO_API int32_t HandleI00File_Velmo(const char* fileName, int32_t operation, int64_t window) {
  const velmo::api::ExportLock lock;
  // Same null rule and code as HandleISCFile_Velmo.
  if (fileName == nullptr) return velmo::status::kCannotOpenFile;
  return velmo::api::Guard([&] { return velmo::programming::HandleI00File(fileName, operation, WindowOf(window)); });
}

VELMO_API int32_t EraseFlash_Velmo(void) {
  return velmo::api::Guard([] { return velmo::programming::EraseFlash(); });
}

VELMO_API int32_t ConfigFlash_Velmo(void) {
  return velmo::api::Guard([] { return velmo::programming::ConfigFlash(); });
}
