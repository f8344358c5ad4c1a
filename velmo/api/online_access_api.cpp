// Single variables of the drive on the link.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/online_model.h"
#include "velmo/online/online_access.h"
#include "velmo/status/status_codes.h"

namespace {

using ::velmo::status::kInvalidParameter;

}  // namespace

VELMO_API int32_t GetVariableOnline_Velmo(const char* name, double* value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || value == nullptr) return kInvalidParameter;
  return velmo::api::Guard([&] { return velmo::online::GetVariableOnline(name, value); });
}

VELMO_API int32_t PutVariableOnline_Velmo(const char* name, double value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr) return kInvalidParameter;
  return velmo::api::Guard([&] {
    // OpMode written by its exact name also refreshes the online control mode.
    if (std::string_view(name) == "OpMode") {
      return velmo::state::SetOpModeOnline(velmo::online::TruncToRegister(value));
    }
    return velmo::online::PutVariableOnline(name, value);
  });
}

VELMO_API int32_t GetStringOnline_Velmo(const char* name, const char* /*unused*/, char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return kInvalidParameter;
  return velmo::api::Guard([&] {
    std::string result;
    const int32_t status = velmo::online::GetStringOnline(name, &result);
    if (status != 1) return status;
    // The texts the drive holds fit 24 characters; never write past 25 bytes.
    const std::size_t n = std::min(result.size(), velmo::online::kTextMax);
    std::memcpy(text, result.data(), n);
    text[n] = '\0';
    return status;
  });
}

VELMO_API int32_t PutStringOnline_Velmo(const char* name, const char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return kInvalidParameter;
  return velmo::api::Guard([&] {
    // Look no further than one character past the longest text: 25 tell
    // that it is too long.
    std::size_t n = 0;
    while (n <= velmo::online::kTextMax && text[n] != '\0') ++n;
    return velmo::online::PutStringOnline(name, std::string_view(text, n));
  });
}

VELMO_API int32_t CKLogicVersion_Velmo(uint8_t* yesno) {
  const velmo::api::ExportLock lock;
  if (yesno == nullptr) return kInvalidParameter;
  return velmo::api::Guard([&] { return velmo::online::CheckLogicVersion(yesno); });
}
