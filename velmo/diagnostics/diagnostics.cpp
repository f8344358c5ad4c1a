#include "velmo/diagnostics/diagnostics.h"

#include <cmath>

#include "commvelmo.h"
#include "platform/messages.h"
#include "velmo/image/link_queries.h"
#include "velmo/online/online_access.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::diagnostics {

namespace {

namespace st = velmo::status;

constexpr int32_t kVarianceDigits = 6;

}  // namespace

uint8_t FaultHistoryByte(int32_t entry, int32_t index) {
  // In floating point, so that no entry number overflows; MTRAddress's limit
  // test refuses what lies outside 0 to 511.
  const double address = static_cast<double>(index) + static_cast<double>(entry) * 8.0;
  double value = 0;
  if (online::WriteVariableOnline("MTRAddress", address) == st::kSuccess) {
    double read = 0;
    if (online::ReadVariableOnline("FaultHistory", &read) == st::kSuccess) value = read;
  }
  if (!(value > 0 && value < 256)) return 0;
  return static_cast<uint8_t>(value);
}

Sampled MeanAndSpread(double sum, double sumOfSquares, int32_t count, int32_t digits) {
  const double n = count;
  double variance = RoundTo(sumOfSquares / n - (sum * sum / n) / n, kVarianceDigits);
  // Rounding in the two sums can leave a constant value's variance a hair
  // below 0; its square root would not be a number.
  if (!(variance > 0)) variance = 0;
  Sampled s;
  s.mean = RoundTo(sum / n, digits);
  s.spread = RoundTo(std::sqrt(variance), digits);
  if (s.mean == 0) s.mean = 0;  // no negative zero
  return s;
}

int32_t SampleVariable(std::string_view name, int32_t count, int32_t digits, Sampled* out) {
  if (count < 1) return st::kOutOfRange;
  double sum = 0;
  double sumOfSquares = 0;
  for (int32_t k = 0; k < count; ++k) {
    double x = 0;
    const int32_t c = online::ReadVariableOnline(name, &x);
    if (c != st::kSuccess) return c;
    // Never average what is not a number (a conversion at a pole).
    if (!std::isfinite(x)) return st::kOutOfRange;
    sum += x;
    sumOfSquares += x * x;
    // Keeps the caller's windows responding during a long sampling.
    platform::PumpOneMessage();
  }
  const Sampled s = MeanAndSpread(sum, sumOfSquares, count, digits);
  if (!std::isfinite(s.mean) || !std::isfinite(s.spread)) return st::kOutOfRange;
  *out = s;
  return st::kSuccess;
}

bool DriveUnit(std::string_view name, std::string* unit) {
  const char* text = catalogue::UnitFor(name, 0);
  if (text == nullptr) return false;
  *unit = text;
  return true;
}

int32_t ReadUnitFpga(int32_t address, int32_t* value) {
  int32_t v = 0;
  int32_t second = 0;
  const int32_t c = GetVarFromFPGA(address, &v, &second);
  if (c == st::kSuccess) *value = v;
  return c;
}

int32_t WriteUnitFpga(int32_t address, int32_t value) { return PutVarToFPGA(address, value); }

int32_t ReadUnitEeprom(int32_t cell, int32_t* tag, int32_t* data) {
  int32_t t = 0;
  int32_t d = 0;
  const int32_t c = GetVarFromEEPROM(cell, &t, &d);
  if (c == st::kSuccess) {
    *tag = t;
    *data = d;
  }
  return c;
}

int32_t WriteUnitEeprom(int32_t cell, int32_t tag, int32_t data) {
  return PutVarToEEPROM(cell, tag, data);
}

}  // namespace velmo::diagnostics
