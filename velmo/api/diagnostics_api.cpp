// Fault history, sampling and raw service access to the drive on the link.
#include <algorithm>
#include <cstring>
#include <string>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/diagnostics/diagnostics.h"
#include "velmo/status/status_codes.h"

namespace {

namespace diag = velmo::diagnostics;
namespace st = velmo::status;

// The unit area holds 16 bytes.
constexpr std::size_t kUnitArea = 16;

// Serves both mean and RMS exports; digits is passed to the sampling, and a null unit means the
// caller wants numbers only.
int32_t Sample(const char* name, int32_t count, int32_t digits, double* mean, double* spread,
               char* unit) {
  diag::Sampled s;
  const int32_t c = diag::SampleVariable(name, count, digits, &s);
  // On a sampling failure mean, spread and unit are all left untouched.
  if (c != st::kSuccess) return c;
  *mean = s.mean;
  *spread = s.spread;
  // Ends here for GetParmMeanRMS_VelmoT, so the drive is not asked for a unit.
  if (unit == nullptr) return c;
  std::string text;
  if (!diag::DriveUnit(name, &text)) {
    // The numbers stand; the unit is not known.
    unit[0] = '\0';
    // This status comes after mean and spread were stored, so here a code other than success does
    // not mean the numbers are missing.
    return st::kUnhandledCase;
  }
  // Leaves room for the NUL: a unit text of 20 characters is cut to 15.
  const std::size_t n = std::min(text.size(), kUnitArea - 1);
  std::memcpy(unit, text.data(), n);
  unit[n] = '\0';
  return c;
}

}  // namespace

VELMO_API int32_t GetFaultHistory_Velmo(int32_t historyEntry, int32_t index, uint8_t* fault) {
  const velmo::api::ExportLock lock;
  if (fault == nullptr) return st::kInvalidParameter;
  // The byte is zeroed before the lookup, so if that throws, the caller gets 99 and a fault of 0,
  // not an old value.
  return velmo::api::Guard([&] {
    *fault = 0;
    *fault = diag::FaultHistoryByte(historyEntry, index);
    return st::kSuccess;
  });
}

VELMO_API int32_t GetParmMeanRMS_Velmo(const char* varname, int32_t ct, double* mval,
                                       double* rval, char* unit) {
  const velmo::api::ExportLock lock;
  // A null unit is refused here, although Sample accepts one; GetParmMeanRMS_VelmoT is the form
  // without a unit.
  if (varname == nullptr || mval == nullptr || rval == nullptr || unit == nullptr) {
    return st::kInvalidParameter;
  }
  return velmo::api::Guard(
      [&] { return Sample(varname, ct, diag::kFullDigits, mval, rval, unit); });
}

VELMO_API int32_t GetParmMeanRMS_VelmoT(const char* varname, int32_t ct, double* mval,
                                        double* rval) {
  const velmo::api::ExportLock lock;
  if (varname == nullptr || mval == nullptr || rval == nullptr) return st::kInvalidParameter;
  // Besides leaving out the unit, this form samples with kShortDigits instead of kFullDigits, so
  // the two exports may report slightly different numbers.
  return velmo::api::Guard(
      [&] { return Sample(varname, ct, diag::kShortDigits, mval, rval, nullptr); });
}

VELMO_API int32_t ReadUnitFPGA_Velmo(int32_t addr, int32_t* val) {
  const velmo::api::ExportLock lock;
  if (val == nullptr) return st::kInvalidParameter;
  return velmo::api::Guard([&] { return diag::ReadUnitFpga(addr, val); });
}

// Has no pointer to check, so the lock that Guard takes is enough.
VELMO_API int32_t WriteUnitFPGA_Velmo(int32_t addr, int32_t val) {
  return velmo::api::Guard([&] { return diag::WriteUnitFpga(addr, val); });
}

// addrFPGA is an output here, while WriteUnitEEPROM_Velmo takes it as an input value.
VELMO_API int32_t ReadUnitEEPROM_Velmo(int32_t addr, int32_t* addrFPGA, int32_t* val) {
  const velmo::api::ExportLock lock;
  if (addrFPGA == nullptr || val == nullptr) return st::kInvalidParameter;
  return velmo::api::Guard([&] { return diag::ReadUnitEeprom(addr, addrFPGA, val); });
}

VELMO_API int32_t WriteUnitEEPROM_Velmo(int32_t addr, int32_t addrFPGA, int32_t val) {
  return velmo::api::Guard([&] { return diag::WriteUnitEeprom(addr, addrFPGA, val); });
}

VELMO_API int32_t Reset_Drive(void) { return st::kSuccess; }
