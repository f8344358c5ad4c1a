// Exports of the serial link and the register primitives.
#include <cstring>
#include <string>

#include "commvelmo.h"
#include "commvelmo/api/export_lock.h"
#include "commvelmo/serial/serial_link.h"
#include "platform/fileversion.h"
#include "velmo_status.h"

namespace {

// Every export that can fail goes through here: body runs under the library's lock and its status
// comes back unchanged. The lock is taken before the try, so it is still held while an exception
// is turned into a status.
template <typename F>
int32_t Guarded(F&& body) {
  const velmo::comm::ExportLock lock;
  try {
    return body();
  } catch (...) {
    // Nothing is thrown across the library boundary; an unexpected fault
    // reads as a case the operation does not handle.
    return VELMO_UNHANDLED_CASE;
  }
}

// Copies text into an area of size bytes, truncated and NUL-terminated.
void CopyText(const std::string& text, char* area, size_t size) {
  // size must be at least 1, since size - 1 would wrap at 0. With size 64, a text of 10 characters
  // gives n = 10, while one of 64 or more gives 63 and leaves the last byte for the NUL.
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(area, text.data(), n);
  area[n] = '\0';
}

// The version exports receive a bare pointer, so these sizes are what the caller's areas must
// provide.
constexpr size_t kVersionArea = 64;
constexpr size_t kCompileTimeArea = 32;

}  // namespace

COMMVELMO_API int32_t InitComPort(int32_t port, int32_t baud) {
  // The qualified name matters: a plain InitComPort here would find the export itself and recurse
  // without end, as the lock is recursive and would not stop it.
  return Guarded([&] { return velmo::comm::InitComPort(port, baud); });
}

COMMVELMO_API int32_t ChangeBaudRate(int32_t baud) {
  return Guarded([&] { return velmo::comm::ChangeBaudRate(baud); });
}

COMMVELMO_API int32_t ChangeGetSleepTime(int32_t ms) {
  const velmo::comm::ExportLock lock;
  return velmo::comm::ChangeGetSleepTime(ms);
}

COMMVELMO_API int32_t FlushPort(void) {
  return Guarded([&] { return velmo::comm::FlushPort(); });
}

COMMVELMO_API int32_t GetComport(void) {
  const velmo::comm::ExportLock lock;
  return velmo::comm::GetComport();
}

COMMVELMO_API int32_t GetCommType(void) {
  const velmo::comm::ExportLock lock;
  return velmo::comm::GetCommType();
}

COMMVELMO_API int32_t GetVarFromFPGA(int32_t address, int32_t* value, int32_t* second) {
  // Both pointers are passed on unchecked.
  return Guarded([&] { return velmo::comm::ReadRegister(address, value, second); });
}

COMMVELMO_API int32_t PutVarToFPGA(int32_t address, int32_t value) {
  return Guarded([&] { return velmo::comm::WriteRegister(address, value); });
}

COMMVELMO_API int32_t GetVarFromEEPROM(int32_t addr, int32_t* addrFPGA, int32_t* val) {
  return Guarded([&] { return velmo::comm::ReadEepromCell(addr, addrFPGA, val); });
}

COMMVELMO_API int32_t PutVarToEEPROM(int32_t addr, int32_t addrFPGA, int32_t val) {
  return Guarded([&] { return velmo::comm::WriteEepromCell(addr, addrFPGA, val); });
}

COMMVELMO_API int32_t NVErase(void) {
  return Guarded([&] { return velmo::comm::EraseEeprom(); });
}

COMMVELMO_API int32_t NVEraseUnit(int32_t unit) {
  return Guarded([&] { return velmo::comm::EraseEepromCell(unit); });
}

COMMVELMO_API int32_t SendISPByte(int32_t value, int32_t enable) {
  return Guarded([&] { return velmo::comm::SendISPByte(value, enable); });
}

COMMVELMO_API int32_t GetISPStatus(int32_t* status, int32_t timeout) {
  return Guarded([&] { return velmo::comm::GetISPStatus(status, timeout); });
}

COMMVELMO_API void CommVelmoVersion(char* text) {
  const velmo::comm::ExportLock lock;
  if (text == nullptr) return;
  try {
    std::string version;
    // With no product version found, the caller's area stays as it was, so a caller should set it
    // beforehand.
    if (velmo::platform::OwnProductVersion(&version)) CopyText(version, text, kVersionArea);
  } catch (...) {
  }
}

COMMVELMO_API void CommVelmoCompileTime(char* text) {
  const velmo::comm::ExportLock lock;
  if (text == nullptr) return;
  try {
    // The date and time are those of compiling this source file; rebuilding only other files
    // leaves them unchanged.
    CopyText(velmo::platform::BuildTimeText(__DATE__, __TIME__), text, kCompileTimeArea);
  } catch (...) {
  }
}
