/*
 * Moves a variable's raw integer between the drive's registers, its EEPROM cells and the image
 * slots held for each node. A name leads to an entry of one shared map, whose register, cell, bit
 * field and conversion code steer the codec; single-pass helpers join the codec to the link calls,
 * and the raw read and write functions add repeat readings, read-backs and a retry. Entries are
 * changed at run time, because the current limits and DeadBand have more than one layout, so the
 * right layout must be in place before a value is decoded, encoded or tested against its limits.
 * BiQuad coefficients take a path of their own through a select and a data register.
 */
#include "velmo/online/register_map.h"

#include <array>

#include "commvelmo.h"
#include "velmo/online/register_map_table.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace velmo::online {

namespace {

using namespace ::velmo::status;

constexpr int32_t kLinkFieldbus = 2;
constexpr uint32_t kMitutoyoMinFpga = 0x0400020Du;  // FPGA versions above this have it
// The coefficients in one set; WriteBiQuadSetLive sends the whole set for a change to one of them.
constexpr int32_t kBiQuadCount = 16;
constexpr int32_t kMaxBytes = 4;

// Folds ASCII letters without the locale, so building the index and looking a name up give the
// same key.
std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// Compares the exact spelling, although the map lookup ignores letter case: a name typed in
// another case finds its entry but gets no layout change.
bool IsCurrentLimit(std::string_view name) { return name == "ILmtMinus" || name == "ILmtPlus"; }

void SetCurrentLimitLayout(std::string_view name, int32_t logicVersion) {
  if (name == "ILmtPlus") {
    SetILmtPlusLayout(logicVersion);
  } else {
    SetILmtMinusLayout(logicVersion);
  }
}

// Before ReadLiveRaw and WriteLiveChecked: a drive below logic version 3
// forces the enumerated layout on the current limit named exactly.
void ForceOldLayoutBelow3(std::string_view name) {
  // This exit also ends the recursion: the ReadLiveRaw call below comes back here with "LogicVer",
  // which is no current limit.
  if (!IsCurrentLimit(name)) return;
  int32_t version = 0;
  // Any version below 3 selects the old layout, so the 2 passed here stands for them all. If the
  // version cannot be read, the layout stays as it was.
  if (ReadLiveRaw("LogicVer", &version) == kSuccess && version < 3) SetCurrentLimitLayout(name, 2);
}

// Node numbers without a slot of their own fall back to slot 0, unlike in ReadSlot and WriteSlot,
// which refuse them.
int32_t SlotIndex(int32_t node) { return node >= 1 && node < kSlotCount ? node : 0; }

// The field must lie within one byte. This keeps the shift highBit - bitWidth + 1 from going
// negative: bits 3 to 2 are highBit 3, bitWidth 2, shift 2.
bool ValidField(const RegEntry& e) {
  return e.bitWidth >= 1 && e.bitWidth <= 8 && e.highBit >= e.bitWidth - 1 && e.highBit <= 7;
}

int32_t ReadRegister(int32_t address, uint8_t* byte) {
  int32_t value = 0;
  int32_t second = 0;
  int32_t status = GetVarFromFPGA(address, &value, &second);
  if (status != kSuccess) return status;
  *byte = static_cast<uint8_t>(value);
  return kSuccess;
}

// An EEPROM cell yields two things: the register address it was stored for, returned as the tag,
// and the data byte. The outputs are left alone on failure.
int32_t ReadCell(int32_t cell, int32_t* tag, uint8_t* byte) {
  int32_t address = 0;
  int32_t value = 0;
  int32_t status = GetVarFromEEPROM(cell, &address, &value);
  if (status != kSuccess) return status;
  *tag = address;
  *byte = static_cast<uint8_t>(value);
  return kSuccess;
}

// One reading of the live value. With mitutoyoRule (the exact name
// "AFBMitEn") the FPGA is asked after the bytes arrive; without Mitutoyo
// support the field's bits are set before decoding, so the flag reads as 1.
int32_t ReadLiveOnce(const RegEntry& e, bool mitutoyoRule, int32_t* raw) {
  const int32_t n = ByteSpan(e);
  // A value occupies n consecutive registers ending at e.reg, so the lowest one, e.reg - (n - 1),
  // must not be negative.
  if (n == 0 || e.reg < 0 || e.reg - (n - 1) < 0) return kUnhandledCase;
  std::array<uint8_t, kMaxBytes> bytes{};
  for (int32_t k = 0; k < n; ++k) {
    // Bytes run from the most significant down: bytes[0] comes from e.reg, bytes[1] from the
    // register below it. DecodeRaw relies on this order.
    int32_t status = ReadRegister(e.reg - k, &bytes[k]);
    if (status != kSuccess) return status;
  }
  if (mitutoyoRule && ValidField(e) && !MitutoyoSupported()) {
    // With highBit 3 and bitWidth 1 the shift is 3 and the mask 1, so 0x08 is set in the byte and
    // the field decodes as 1.
    const int32_t shift = e.highBit - e.bitWidth + 1;
    bytes[0] = static_cast<uint8_t>(bytes[0] | (((1 << e.bitWidth) - 1) << shift));
  }
  return DecodeRaw(e, std::span<const uint8_t>(bytes.data(), static_cast<std::size_t>(n)), raw);
}

// Reads the old bytes a partial field keeps, encodes x and writes the bytes,
// the lowest register first. The write results are not examined: the
// read-back decides.
int32_t WriteLiveOnce(const RegEntry& e, int32_t x) {
  const int32_t n = ByteSpan(e);
  if (n == 0 || e.reg < 0 || e.reg - (n - 1) < 0) return kUnhandledCase;
  std::array<uint8_t, kMaxBytes> old{};
  // A one-byte field shares its own register with other bits; a two-byte value shares its lower
  // register, since the upper byte is replaced whole. Longer values fill their registers
  // completely and need no old bytes.
  if (n == 1) {
    int32_t status = ReadRegister(e.reg, &old[0]);
    if (status != kSuccess) return status;
  } else if (n == 2) {
    int32_t status = ReadRegister(e.reg - 1, &old[1]);
    if (status != kSuccess) return status;
  }
  std::array<uint8_t, kMaxBytes> out{};
  const auto size = static_cast<std::size_t>(n);
  int32_t status = EncodeRaw(e, x, std::span<const uint8_t>(old.data(), size),
                             std::span<uint8_t>(out.data(), size));
  if (status != kSuccess) return status;
  // Nothing is sent until encoding has succeeded, so a refused entry leaves the registers
  // untouched.
  for (int32_t k = n - 1; k >= 0; --k) PutVarToFPGA(e.reg - k, out[k]);
  return kSuccess;
}

// One reading of the value from its EEPROM cells; checkTag compares the tag
// of the top cell with the entry's register.
int32_t ReadNVOnce(const RegEntry& e, bool checkTag, int32_t* raw) {
  const int32_t n = ByteSpan(e);
  if (n == 0 || e.cell < 0 || e.cell - (n - 1) < 0) return kUnhandledCase;
  std::array<uint8_t, kMaxBytes> bytes{};
  for (int32_t k = 0; k < n; ++k) {
    int32_t tag = 0;
    int32_t status = ReadCell(e.cell - k, &tag, &bytes[k]);
    if (status != kSuccess) return status;
    // The tag tells whether the cell really belongs to this variable. Without the test, data
    // stored for another register would be decoded as this one's value.
    if (k == 0 && checkTag && tag != e.reg) return kAddressMismatch;
  }
  return DecodeRaw(e, std::span<const uint8_t>(bytes.data(), static_cast<std::size_t>(n)), raw);
}

int32_t WriteNVOnce(const RegEntry& e, int32_t x) {
  const int32_t n = ByteSpan(e);
  if (n == 0 || e.cell < 0 || e.cell - (n - 1) < 0) return kUnhandledCase;
  std::array<uint8_t, kMaxBytes> old{};
  int32_t tag = 0;
  // As in WriteLiveOnce, the byte that holds the partial field is read first so that its other
  // bits survive.
  if (n == 1) {
    int32_t status = ReadCell(e.cell, &tag, &old[0]);
    if (status != kSuccess) return status;
  } else if (n == 2) {
    int32_t status = ReadCell(e.cell - 1, &tag, &old[1]);
    if (status != kSuccess) return status;
  }
  std::array<uint8_t, kMaxBytes> out{};
  const auto size = static_cast<std::size_t>(n);
  int32_t status = EncodeRaw(e, x, std::span<const uint8_t>(old.data(), size),
                             std::span<uint8_t>(out.data(), size));
  if (status != kSuccess) return status;
  for (int32_t k = n - 1; k >= 0; --k) {
    // Each byte is stored with its register address, which is the tag ReadNVOnce checks later. A
    // failure ends a one- or two-byte value at once; longer values go on to the last cell, and the
    // read-back in WriteNVRaw decides.
    status = PutVarToEEPROM(e.cell - k, e.reg - k, out[k]);
    if (status != kSuccess && n <= 2) return status;
  }
  return kSuccess;
}

// A primitive tried a second time when it fails.
template <typename F>
int32_t Twice(F f) {
  // When both tries fail, the caller gets the status of the second.
  int32_t status = f();
  return status == kSuccess ? status : f();
}

// The motor memory byte at 0 to 511 through MTRAddress and MTRData.
int32_t MotorByteAt(int32_t address, int32_t* byte) {
  RegEntry* addr = RegLayoutOf("MTRAddress");
  RegEntry* data = RegLayoutOf("MTRData");
  if (addr == nullptr || data == nullptr) return kUnhandledCase;
  // The address needs nine bits, split over two registers. Address 300 puts 1 in the upper
  // register and 300 - 256 = 44 in the one below; both must be written before the data register is
  // read.
  const int32_t high = address >= 256 ? 1 : 0;
  int32_t status = Twice([&] { return PutVarToFPGA(addr->reg, high); });
  if (status != kSuccess) return status;
  status = Twice([&] { return PutVarToFPGA(addr->reg - 1, address - 256 * high); });
  if (status != kSuccess) return status;
  uint8_t value = 0;
  status = Twice([&] { return ReadRegister(data->reg, &value); });
  if (status != kSuccess) return status;
  *byte = value;
  return kSuccess;
}

bool InRange(const RegEntry& e, int32_t controlMode, int32_t x) {
  // Control mode 0 selects the torque limits, every other mode the second pair.
  const int32_t lower = controlMode == 0 ? e.minTorque : e.minOther;
  const int32_t upper = controlMode == 0 ? e.maxTorque : e.maxOther;
  // Here the minimum is the larger number: limits of 256 and 105 accept 105 to 256, which the
  // ordinary test could not pass for any value.
  if (e.convCode == kCodeReversedLimits) return upper <= x && x <= lower;
  return lower <= x && x <= upper;
}

}  // namespace

// --- codec ---

int32_t ByteSpan(const RegEntry& entry) {
  // Zero marks a byte count without a known layout, and callers turn it into kUnhandledCase.
  // kBytesUnverified has the layout of two bytes; the difference is that WriteLiveRaw does not
  // read it back.
  switch (entry.byteCount) {
    case 1: return 1;
    case 2:
    case kBytesUnverified: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
  }
}

int32_t DecodeRaw(const RegEntry& e, std::span<const uint8_t> bytes, int32_t* raw) {
  const int32_t n = ByteSpan(e);
  if (n == 0 || bytes.size() < static_cast<std::size_t>(n) || !ValidField(e)) return kUnhandledCase;
  const int32_t code = e.convCode;
  switch (n) {
    case 1: {
      const int32_t shift = e.highBit - e.bitWidth + 1;
      int32_t f = (bytes[0] >> shift) & ((1 << e.bitWidth) - 1);
      // The tens of the conversion code give the width of a signed field: the 80s five bits, the
      // 70s six, the 60s seven, the 50s eight. In the 80s a field of 31 becomes 31 - 32 = -1,
      // while 15 stays 15.
      if (code >= 80 && code <= 89 && f >= 16) f -= 32;
      else if (code >= 70 && code <= 79 && f >= 32) f -= 64;
      else if (code >= 60 && code <= 69 && f >= 64) f -= 128;
      else if (code >= 50 && code <= 59 && f >= 128) f -= 256;
      // A field of 10 (binary 001 010) becomes 2 * 8 + 1 = 17 (binary 010 001). Under codes 26 to
      // 39 a field of 0x1F becomes 0xF1.
      if (code == 25) f = (f % 8) * 8 + f / 8;                        // 3-bit halves exchanged
      else if (code >= 26 && code <= 39) f = (f % 16) * 16 + f / 16;  // nibbles exchanged
      *raw = f;
      return kSuccess;
    }
    case 2: {
      // 8 + bitWidth significant bits, left-aligned in the two bytes.
      int32_t w = ((bytes[0] << 8) | bytes[1]) >> (8 - e.bitWidth);
      // The top significant bit is the sign. With bitWidth 4, bytes 0xFF and 0xF0 give 0xFFF after
      // the shift; bit 11 is set, so 4096 is subtracted and the result is -1.
      if ((w & (1 << (e.bitWidth + 7))) != 0) w -= 1 << (e.bitWidth + 8);
      // Codes from 201 up are unsigned: 0x8000 with bitWidth 8 was just turned into -32768 and
      // comes back as 32768.
      if (code >= 201 && w < 0) w += 65536;
      *raw = w;
      return kSuccess;
    }
    // Three-byte values carry no sign and run from 0 to 16777215.
    case 3:
      *raw = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
      return kSuccess;
    // Assembled unsigned, because shifting a byte of 128 or more into the top of a signed int
    // could overflow. The final cast makes values with the top bit set negative.
    default: {
      const uint32_t u = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                         (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
      *raw = static_cast<int32_t>(u);
      return kSuccess;
    }
  }
}

int32_t EncodeRaw(const RegEntry& e, int32_t x, std::span<const uint8_t> old,
                  std::span<uint8_t> out) {
  const int32_t n = ByteSpan(e);
  const auto size = static_cast<std::size_t>(n);
  // Both spans need n bytes, even where the layout ignores the old ones.
  if (n == 0 || old.size() < size || out.size() < size || !ValidField(e)) return kUnhandledCase;
  const int32_t code = e.convCode;
  const int32_t mask = (1 << e.bitWidth) - 1;
  const int32_t shift = e.highBit - e.bitWidth + 1;
  switch (n) {
    case 1: {
      // 64 bits leave room for the wrap-around additions on extreme inputs.
      int64_t v = x;
      if (v < 0) {
        if (code >= 80 && code <= 89) v += 32;
        else if (code >= 70 && code <= 79) v += 64;
        else if (code >= 60 && code <= 69) v += 128;
        else if (code >= 50 && code <= 59) v += 256;
      }
      // A value still negative wraps at the field's own width. In any case the mask below drops
      // bits that do not fit, so an oversized value shows up as a mismatch in the caller's
      // read-back.
      if (v < 0) v += int64_t{1} << e.bitWidth;
      const auto field = static_cast<int32_t>(v & mask);
      // The field's bits are cleared in the old byte and replaced, and its neighbours stay as they
      // were.
      int32_t b = (old[0] & ~(mask << shift) & 0xFF) | (field << shift);
      // Undoes the exchange made by DecodeRaw: for a six-bit field at the bottom of the byte, 17
      // goes out as 10, which reads back as 17. Bits 6 and 7 are not moved.
      if (code == 25) b = (b & 0xC0) | ((b & 0x07) << 3) | ((b >> 3) & 0x07);
      else if (code >= 26 && code <= 39) b = ((b << 4) | (b >> 4)) & 0xFF;
      out[0] = static_cast<uint8_t>(b);
      return kSuccess;
    }
    case 2: {
      int64_t v = x;
      // Brings the unsigned form back to the signed one, the reverse of the step in DecodeRaw:
      // 65535 becomes -1.
      if (code >= 201 && v >= 32768) v -= 65536;
      // With bitWidth 4, -1 becomes 4095: the upper byte is then 0xFF and the low four bits go
      // into the partial field.
      if (v < 0) v += int64_t{1} << (e.bitWidth + 8);
      const int32_t low =
          (old[1] & ~(mask << shift) & 0xFF) | (static_cast<int32_t>(v & mask) << shift);
      out[0] = static_cast<uint8_t>((v >> e.bitWidth) & 0xFF);
      out[1] = static_cast<uint8_t>(low);
      return kSuccess;
    }
    default: {
      const auto u = static_cast<uint32_t>(x);
      // Most significant byte first, so out[0] belongs to the entry's own register or cell.
      for (int32_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(u >> (8 * (n - 1 - k)));
      return kSuccess;
    }
  }
}

// --- the map ---

RegisterMap::RegisterMap() : entries_(table::kRegisterMap.begin(), table::kRegisterMap.end()) {
  // The entries are a working copy of the constant table, since layouts and slots change at run
  // time. The index stores positions under the folded name; if two names fold alike, the later one
  // is found.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == "BQ0B2") firstBiQuad_ = i;
    index_[UpperKey(entries_[i].name)] = i;
  }
}

// The pointer leads into the map itself, so a change through it is seen by every later lookup.
// Null means the name is unknown.
RegEntry* RegisterMap::Find(std::string_view name) {
  auto it = index_.find(UpperKey(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

RegEntry* FindRegEntry(std::string_view name) { return Map().Find(name); }

RegEntry* RegLayoutOf(std::string_view name) {
  RegEntry* e = FindRegEntry(name);
  if (e != nullptr && IsCurrentLimit(name)) {
    // Asks the drive for its logic version each time a current limit is used, which costs link
    // traffic. If that read fails, the entry keeps its present layout.
    int32_t version = 0;
    if (ReadLiveRaw("LogicVer", &version) == kSuccess) SetCurrentLimitLayout(name, version);
  }
  return e;
}

bool GetRawLimits(std::string_view name, int32_t controlMode, int32_t* lower, int32_t* upper,
                  int32_t* slot0) {
  // Works on the entry as it stands, without asking the drive, so a current limit reports the
  // limits of the layout last applied. The outputs are not touched for an unknown name.
  const RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return false;
  *lower = controlMode == 0 ? e->minTorque : e->minOther;
  *upper = controlMode == 0 ? e->maxTorque : e->maxOther;
  *slot0 = e->slots[0];
  return true;
}

namespace {

// The two register layouts of each current limit: logic version 3 and above
// keep a percentage in a register of its own, older drives a two-bit code in
// register 13.
struct CurrentLimitLayout {
  int32_t reg, cell, highBit, bitWidth, convCode, lower, upper;
};
//                                            reg cell high width code lower upper
constexpr CurrentLimitLayout kILmtPlusNew  = {85, 45,  7,   8,    44,  0,    151};
// Both old layouts share register 13 and cell 12: ILmtPlus has bits 3 to 2, ILmtMinus bits 1 to 0.
// Writing one therefore depends on keeping the old byte's other bits.
constexpr CurrentLimitLayout kILmtPlusOld  = {13, 12,  3,   2,    1,   0,    3};
// The lower limit is above the upper one, a pair InRange can satisfy only under
// kCodeReversedLimits.
constexpr CurrentLimitLayout kILmtMinusNew = {84, 44,  7,   8,    43,  256,  105};
constexpr CurrentLimitLayout kILmtMinusOld = {13, 12,  1,   2,    1,   0,    3};

// Changes where and how the value is stored and sets the same limits for both control modes. Slot
// values are not converted, so they may still be in the previous layout's encoding.
void ApplyLayout(std::string_view name, const CurrentLimitLayout& l) {
  RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return;
  e->reg = l.reg, e->cell = l.cell, e->highBit = l.highBit, e->bitWidth = l.bitWidth;
  e->convCode = l.convCode;
  e->minOther = e->minTorque = l.lower, e->maxOther = e->maxTorque = l.upper;
}

}  // namespace

void SetILmtPlusLayout(int32_t logicVersion) {
  ApplyLayout("ILmtPlus", logicVersion >= 3 ? kILmtPlusNew : kILmtPlusOld);
}

void SetILmtMinusLayout(int32_t logicVersion) {
  ApplyLayout("ILmtMinus", logicVersion >= 3 ? kILmtMinusNew : kILmtMinusOld);
}

void SetCurrentLimitLayouts(int32_t logicVersion) {
  SetILmtPlusLayout(logicVersion);
  SetILmtMinusLayout(logicVersion);
}

// Kind 1 is a five-bit field with values up to 31, kind 2 a six-bit field up to 63. Another kind
// changes nothing and gives false; the minimum limits stay as they are.
bool SetDeadBandWidth(int32_t kind) {
  RegEntry* e = FindRegEntry("DeadBand");
  if (e == nullptr || (kind != 1 && kind != 2)) return false;
  e->highBit = kind == 1 ? 4 : 5;
  e->bitWidth = kind == 1 ? 5 : 6;
  e->maxOther = e->maxTorque = kind == 1 ? 31 : 63;
  return true;
}

// --- live registers ---

int32_t ReadLiveRaw(std::string_view name, int32_t* raw) {
  // RegLayoutOf reads the version again and sets the layout from it; should that second read fail,
  // the old layout forced here remains.
  ForceOldLayoutBelow3(name);
  RegEntry* e = RegLayoutOf(name);
  if (e == nullptr) return kInvalidParameter;
  if (e->convCode == kCodeBiQuad) return ReadBiQuadLive(*e, raw);
  const bool mitutoyoRule = name == "AFBMitEn";
  int32_t first = 0;
  int32_t status = ReadLiveOnce(*e, mitutoyoRule, &first);
  if (status != kSuccess) return status;
  if (e->live != 0) {
    *raw = first;
    return kSuccess;
  }
  // Two readings must agree, which catches a value changing between its bytes. If 0x01FF turns
  // into 0x0200 after the upper byte was read, the first reading gives 0x0100 and the second
  // 0x0200, and kTransferError results.
  int32_t second = 0;
  status = ReadLiveOnce(*e, mitutoyoRule, &second);
  if (status != kSuccess) return status;
  // The drive updates Command while it runs; the later reading stands.
  if (name != "Command" && first != second) return kTransferError;
  *raw = second;
  return kSuccess;
}

// Writes, reads back and tries once more on a mismatch; ordinary entries get no limit test here.
// The raw value must be in the form DecodeRaw returns: 65535 for a signed two-byte entry reads
// back as -1 and ends in kTransferError.
int32_t WriteLiveRaw(std::string_view name, int32_t raw) {
  RegEntry* e = RegLayoutOf(name);
  if (e == nullptr) return kInvalidParameter;
  if (e->convCode == kCodeBiQuad) return WriteBiQuadSetLive(*e, raw);
  int32_t status = WriteLiveOnce(*e, raw);
  if (status != kSuccess) return status;
  if (e->byteCount == kBytesUnverified) return kSuccess;
  int32_t back = 0;
  status = ReadLiveOnce(*e, false, &back);
  if (status != kSuccess) return status;
  if (back == raw) return kSuccess;
  status = WriteLiveOnce(*e, raw);
  if (status != kSuccess) return status;
  status = ReadLiveOnce(*e, false, &back);
  if (status != kSuccess) return status;
  // Without Mitutoyo support the drive does not keep AFBMitEn: the second
  // read-back is not compared.
  if (name == "AFBMitEn" && !MitutoyoSupported()) return kSuccess;
  return back == raw ? kSuccess : kTransferError;
}

int32_t WriteLiveChecked(std::string_view name, int32_t raw, int32_t controlMode) {
  const RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  // Must precede the limit test: it alters the entry that e points to, so on a drive below version
  // 3 the value is tested against 0 to 3 and not against the percentage limits.
  ForceOldLayoutBelow3(name);
  bool pass = false;
  if (name == "FBDivisor") {
    pass = raw != 0;
  } else if (e->convCode == kCodeReversedLimits) {
    // Zero is accepted besides the reversed range, although limits such as 256 and 105 exclude it.
    // WriteSlot makes no such exception.
    pass = raw == 0 || InRange(*e, controlMode, raw);
  } else {
    pass = InRange(*e, controlMode, raw);
  }
  if (!pass) return kOutOfRange;
  return WriteLiveRaw(name, raw);
}

// --- EEPROM ---

int32_t ReadNVRaw(std::string_view name, int32_t* raw) {
  RegEntry* e = RegLayoutOf(name);
  if (e == nullptr) return kInvalidParameter;
  if (e->convCode == kCodeBiQuad) return ReadBiQuadNV(*e, raw);
  // The tag is compared on the first reading; the second one is there to confirm the value.
  int32_t first = 0;
  int32_t status = ReadNVOnce(*e, true, &first);
  if (status != kSuccess) return status;
  int32_t second = 0;
  status = ReadNVOnce(*e, false, &second);
  if (status != kSuccess) return status;
  if (first != second) return kTransferError;
  *raw = first;
  return kSuccess;
}

int32_t WriteNVRaw(std::string_view name, int32_t raw) {
  RegEntry* e = RegLayoutOf(name);
  if (e == nullptr) return kInvalidParameter;
  if (e->convCode == kCodeBiQuad) return WriteBiQuadNV(*e, raw);
  // A mismatch on read-back earns one more attempt, while a failing link call returns its status
  // at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t status = WriteNVOnce(*e, raw);
    if (status != kSuccess) return status;
    int32_t back = 0;
    status = ReadNVOnce(*e, false, &back);
    if (status != kSuccess) return status;
    if (back == raw) return kSuccess;
  }
  return kTransferError;
}

// --- BiQuad coefficients ---

int32_t ReadBiQuadLive(const RegEntry& e, int32_t* raw) {
  uint8_t low = 0;
  uint8_t high = 0;
  // The select register chooses which coefficient byte the data register shows, so each select
  // must come directly before its read. Low byte 0x34 at e.reg and high byte 0x12 at e.reg + 1
  // give 0x1234.
  if (PutVarToFPGA(kRegBiQuadSelect, e.reg) != kSuccess) return kUnhandledCase;
  if (ReadRegister(kRegBiQuadData, &low) != kSuccess) return kUnhandledCase;
  if (PutVarToFPGA(kRegBiQuadSelect, e.reg + 1) != kSuccess) return kUnhandledCase;
  if (ReadRegister(kRegBiQuadData, &high) != kSuccess) return kUnhandledCase;
  *raw = high * 256 + low;
  return kSuccess;
}

// Rewrites the set, taking the other coefficients from slot 0. Slot 0 must therefore already hold
// the values the drive should keep, or they are overwritten with whatever is there.
int32_t WriteBiQuadSetLive(const RegEntry& e, int32_t raw) {
  if (raw < 0 || raw > 65535) return kOutOfRange;
  std::vector<RegEntry>& entries = Map().Entries();
  const std::size_t first = Map().FirstBiQuad();
  for (std::size_t i = first; i < first + kBiQuadCount && i < entries.size(); ++i) {
    const RegEntry& q = entries[i];
    // Ends the set early if the run of BiQuad entries is shorter than expected.
    if (q.convCode != kCodeBiQuad) break;
    // The entry is recognised by its address, so e must be the map's own entry; with a copy, the
    // new value would not be sent.
    const int32_t value = &q == &e ? raw : q.slots[0];
    // A failing write of the set returns the link's own status.
    const int32_t writes[4][2] = {{kRegBiQuadSelect, q.reg},
                                  {kRegBiQuadData, value & 0xFF},
                                  {kRegBiQuadSelect, q.reg + 1},
                                  {kRegBiQuadData, value >> 8}};
    for (const auto& [reg, data] : writes) {
      const int32_t status = PutVarToFPGA(reg, data);
      if (status != kSuccess) return status;
    }
  }
  // Slot 0 takes the new value after the drive has accepted the set, so that the next set write
  // sends it again.
  return WriteSlot(e.name, raw, 0, 0);
}

int32_t ReadBiQuadNV(const RegEntry& e, int32_t* raw) {
  int32_t tag = 0;
  uint8_t low = 0;
  uint8_t high = 0;
  // A coefficient fills four cells in the order select, low byte, select, high byte. The read also
  // writes: it stores the two select cells before reading the data cell after each.
  if (PutVarToEEPROM(e.cell, kRegBiQuadSelect, e.reg) != kSuccess) return kUnhandledCase;
  if (ReadCell(e.cell + 1, &tag, &low) != kSuccess) return kUnhandledCase;
  if (PutVarToEEPROM(e.cell + 2, kRegBiQuadSelect, e.reg + 1) != kSuccess) return kUnhandledCase;
  if (ReadCell(e.cell + 3, &tag, &high) != kSuccess) return kUnhandledCase;
  *raw = high * 256 + low;
  return kSuccess;
}

int32_t WriteBiQuadNV(const RegEntry& e, int32_t raw) {
  if (raw < 0 || raw > 65535) return kOutOfRange;
  // For 0x1234 the data cells receive 0x34 and 0x12. The chain stops at the first failure, leaving
  // the cells before it already written, and nothing is read back.
  if (PutVarToEEPROM(e.cell, kRegBiQuadSelect, e.reg) != kSuccess ||
      PutVarToEEPROM(e.cell + 1, kRegBiQuadData, raw & 0xFF) != kSuccess ||
      PutVarToEEPROM(e.cell + 2, kRegBiQuadSelect, e.reg + 1) != kSuccess ||
      PutVarToEEPROM(e.cell + 3, kRegBiQuadData, raw >> 8) != kSuccess) {
    return kUnhandledCase;
  }
  return kSuccess;
}

// --- slot transfers ---

namespace {

// A DeadBand slot moves in the width of the drive's own register, whatever
// width an offline node's conversion left the entry at.
void DriveWidthFor(std::string_view name) {
  if (name == "DeadBand") scaling::RefreshDeadBandWidth();
}

// A slot loaded from the drive holds the drive's encoding: an offline node
// takes the drive's DeadBand width with it.
void TakeDriveWidth(const RegEntry& e, int32_t node) {
  // Node 0 is left out: the width is recorded for offline nodes, numbered from 1.
  if (e.name != "DeadBand" || node < 1 || node >= state::kNodeCount) return;
  state::Nodes().At(node)->deadBandWidth = e.bitWidth;
}

}  // namespace

int32_t LoadSlotFromDrive(std::string_view name, int32_t node) {
  RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  // The width has to be settled before the read, because the entry's bit field decides how the
  // byte is decoded.
  DriveWidthFor(name);
  int32_t raw = 0;
  int32_t status = ReadLiveRaw(name, &raw);
  if (status != kSuccess) return status;
  // Reached after a successful read, so a failed transfer leaves the slot's former value in place.
  e->slots[SlotIndex(node)] = raw;
  TakeDriveWidth(*e, node);
  return status;
}

int32_t LoadSlotFromNV(std::string_view name, int32_t node) {
  RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  DriveWidthFor(name);
  int32_t raw = 0;
  int32_t status = e->convCode == kCodeBiQuad ? ReadBiQuadNV(*e, &raw) : ReadNVRaw(name, &raw);
  if (status != kSuccess) return status;
  e->slots[SlotIndex(node)] = raw;
  TakeDriveWidth(*e, node);
  return status;
}

int32_t StoreSlotToDrive(std::string_view name, int32_t node) {
  const RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  DriveWidthFor(name);
  // The slot value goes out without a limit test; WriteLiveRaw checks it by read-back.
  return WriteLiveRaw(name, e->slots[SlotIndex(node)]);
}

int32_t StoreSlotToNV(std::string_view name, int32_t node) {
  const RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  DriveWidthFor(name);
  int32_t raw = e->slots[SlotIndex(node)];
  // Must run before WriteNVRaw, which switches the entry to the drive's layout; until then
  // convCode still tells which encoding the slot value is in.
  if (IsCurrentLimit(name)) {
    int32_t version = 0;
    // The slot still holds a percentage-layout value: store its 2-bit code.
    if (ReadLiveRaw("LogicVer", &version) == kSuccess && version < 3 && e->convCode != 1) {
      if (name == "ILmtMinus") {
        // The reversed scale falls from 255: 200 lies in 180 to 217 and becomes code 1. Values
        // outside the three bands become 3.
        raw = raw >= 218 && raw <= 255 ? 0 : raw >= 180 && raw <= 217 ? 1
            : raw >= 142 && raw <= 179 ? 2 : 3;
      } else {
        // The rising scale: 50 lies in 39 to 77 and becomes code 1, while 115 and above become 3.
        raw = raw >= 0 && raw <= 38 ? 0 : raw >= 39 && raw <= 77 ? 1
            : raw >= 78 && raw <= 114 ? 2 : 3;
      }
    }
  }
  return WriteNVRaw(name, raw);
}

// --- motor memory ---

int32_t ReadMotorByte(int32_t address, int32_t* byte) {
  // Covers the 384 bytes of the motor data block; ReadMotorByteExt reaches on to 511.
  if (address < 0 || address > 383) return kWrongDataToFpga;
  return MotorByteAt(address, byte);
}

int32_t ReadMotorByteExt(int32_t address, int32_t* byte) {
  if (address < 0 || address > 511) return kWrongDataToFpga;
  const RegEntry* addr = FindRegEntry("MTRAddress");
  uint8_t saved = 0;
  // The upper address register is saved because MotorByteAt overwrites it, and it is put back
  // after the byte has been read.
  if (addr == nullptr || ReadRegister(addr->reg, &saved) != kSuccess) return kUnhandledCase;
  int32_t status = MotorByteAt(address, byte);
  if (status != kSuccess) return status;
  // The status returned is that of the restoring write, so *byte may already be filled when a
  // failure is reported.
  return PutVarToFPGA(addr->reg, saved);
}

bool MitutoyoSupported() {
  // On any other link the answer is no, without a version query.
  if (GetCommType() != kLinkFieldbus) return false;
  int32_t first = 0;
  int32_t second = 0;
  CommQuorixFPGAVersion(&first, &second);
  // The first number supplies the upper 16 bits, the second the lower 16: 0x0400 and 0x020E give
  // 0x0400020E, just above the threshold. The mask keeps a negative second number from disturbing
  // the upper half.
  const uint32_t version =
      static_cast<uint32_t>(first) * 65536u + (static_cast<uint32_t>(second) & 0xFFFFu);
  return version > kMitutoyoMinFpga;
}

// --- image slots ---

int32_t ReadSlot(std::string_view name, int32_t node, int32_t* raw) {
  const RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  // The node is checked strictly here, so a wrong number is refused and not redirected to slot 0.
  if (node < 0 || node >= kSlotCount) return kOutOfRange;
  *raw = e->slots[node];
  return kSuccess;
}

int32_t WriteSlot(std::string_view name, int32_t raw, int32_t controlMode, int32_t node) {
  RegEntry* e = FindRegEntry(name);
  if (e == nullptr) return kInvalidParameter;
  if (node < 0 || node >= kSlotCount) return kOutOfRange;
  // FBDivisor's upper limit is the all-ones value, which a signed test never passes.
  const bool pass = e->name == "FBDivisor" ? raw != 0 : InRange(*e, controlMode, raw);
  if (!pass) return kOutOfRange;
  // Changes the image alone; the drive sees the value when a store function sends the slot.
  e->slots[node] = raw;
  return kSuccess;
}

}  // namespace velmo::online
