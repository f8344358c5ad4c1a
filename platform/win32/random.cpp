// Random bytes from the system's cryptographic provider, and the shell's URL opener.

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/random.h"

namespace velmo::platform {

bool RandomBytes(void* data, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    // BCryptGenRandom takes a 32-bit count, so a large request is split into pieces. If a later
    // piece fails, the result is false although the earlier ones are already filled in.
    const ULONG chunk = size > 0x10000000u ? 0x10000000u : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    out += chunk;
    size -= chunk;
  }
  return true;
}

bool OpenInBrowser(const std::string& url) {
  const HINSTANCE result =
      ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32; the others are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace velmo::platform
