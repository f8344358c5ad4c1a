// Register map of the drive's variables and the register codec over it.
//
// Every variable that lives in the drive has an entry: the FPGA register that
// holds it (the most significant byte of a wider value; lower bytes are in the
// registers below), its bit field, the EEPROM cell that keeps it, how its sign
// and bit order are encoded, its raw limits, and the seven image slots of the
// offline parameter image (one per node). All drive access goes through the
// CommVelmo register primitives, so the codec works on either link.
//
// The map is part of the library's state (Map()). Names are looked up ignoring letter
// case; the special names the codec tests ("ILmtMinus", "ILmtPlus",
// "AFBMitEn", "Command", "FBDivisor") are compared exactly as spelled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmo::online {

inline constexpr int32_t kNone = -1;     // no register or no EEPROM cell
inline constexpr int32_t kSlotCount = 7;  // nodes 0 to 6

// Byte counts beside 1 to 4.
inline constexpr int32_t kBytesUnverified = 12;  // two bytes, live write not read back (PWMMinus)
inline constexpr int32_t kBytesText = 24;        // SerialNum: handled by the text operations only

// Conversion codes the codec treats specially.
inline constexpr int32_t kCodeBiQuad = 752;          // BiQuad coefficient: register = index
inline constexpr int32_t kCodeReversedLimits = 43;   // limit pair stored largest first

// Registers of the coefficient and motor memories.
inline constexpr int32_t kRegBiQuadSelect = 42;
inline constexpr int32_t kRegBiQuadData = 108;

struct RegEntry {
  std::string_view name;   // as the catalogue writes it
  int32_t reg;             // FPGA register (most significant byte), kNone, or BiQuad index
  int32_t cell;            // EEPROM cell (most significant byte), or kNone
  int32_t byteCount;       // 1 to 4, kBytesUnverified or kBytesText
  int32_t highBit;         // most significant bit of the field in its (top) byte
  int32_t bitWidth;        // bits of the field in that byte
  uint8_t live;            // 1: the drive changes it itself, read once; 0: setting, read twice
  int32_t convCode;
  int32_t minOther, maxOther;    // raw limits, control mode not 0
  int32_t minTorque, maxTorque;  // raw limits, control mode 0 (torque)
  std::array<int32_t, kSlotCount> slots;  // image slots of nodes 0 to 6
};

// Number of register (or cell) bytes a value spans: 1 to 4, or 0 when the
// codec does not handle the entry's byte count.
int32_t ByteSpan(const RegEntry& entry);

// Raw value from the bytes read, most significant first (bytes[0] from the
// entry's register or cell). Returns 1, or 99 for a byte count the codec does
// not handle. bytes must hold ByteSpan(entry) values.
int32_t DecodeRaw(const RegEntry& entry, std::span<const uint8_t> bytes, int32_t* raw);

// Bytes to write for raw value x, most significant first. old holds the bytes
// as they are now, in the same order (a partial field keeps the rest of its
// byte). Returns 1, or 99 for a byte count the codec does not handle. Both
// spans must hold ByteSpan(entry) values.
int32_t EncodeRaw(const RegEntry& entry, int32_t x, std::span<const uint8_t> old,
                  std::span<uint8_t> out);

// The map object: the entries (a mutable copy of the constant table), the
// upper-cased name index and the position of the first BiQuad coefficient.
class RegisterMap {
 public:
  RegisterMap();

  RegEntry* Find(std::string_view name);
  std::vector<RegEntry>& Entries() { return entries_; }
  // Table position of "BQ0B2"; the sixteen coefficients follow it.
  std::size_t FirstBiQuad() const { return firstBiQuad_; }

 private:
  std::vector<RegEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t firstBiQuad_ = 0;
};

// The library's register map.
RegisterMap& Map();

// The entry of that name in any letter case, or null.
RegEntry* FindRegEntry(std::string_view name);
// As FindRegEntry; for the exact names "ILmtMinus" and "ILmtPlus" the entry's
// layout is first refreshed from LogicVer read from the drive (kept as it is
// when that read fails).
RegEntry* RegLayoutOf(std::string_view name);

// The limit pair for the control mode (torque pair for 0) and slot 0, as
// stored, without a layout refresh. False when the name has no entry.
bool GetRawLimits(std::string_view name, int32_t controlMode, int32_t* lower, int32_t* upper,
                  int32_t* slot0);

// Current-limit layouts: below logic version 3 a 2-bit code in register 13,
// from 3 a whole scaled byte (registers 85 and 84).
void SetILmtPlusLayout(int32_t logicVersion);
void SetILmtMinusLayout(int32_t logicVersion);
// Both current limits for that logic version.
void SetCurrentLimitLayouts(int32_t logicVersion);

// DeadBand width: kind 1 bits 4-0 (up to 31), kind 2 bits 5-0 (up to 63).
// False for another kind or a missing entry.
bool SetDeadBandWidth(int32_t kind);

// Live registers. Settings are read twice and must agree (10 otherwise;
// "Command" takes the second reading); writes are read back and retried once.
int32_t ReadLiveRaw(std::string_view name, int32_t* raw);
int32_t WriteLiveRaw(std::string_view name, int32_t raw);
// Range test against the limits of the control mode (23 when it fails), then WriteLiveRaw.
int32_t WriteLiveChecked(std::string_view name, int32_t raw, int32_t controlMode);

// EEPROM cells. The first cell's tag must be the entry's register (7 otherwise).
int32_t ReadNVRaw(std::string_view name, int32_t* raw);
int32_t WriteNVRaw(std::string_view name, int32_t raw);

// BiQuad coefficients (entries of code 752). A failing primitive gives 99,
// except in the live set write, which returns the failing write's status.
// The writes refuse a value outside 0 to 65535 with 23 before any traffic.
int32_t ReadBiQuadLive(const RegEntry& entry, int32_t* raw);
// Writes the whole set of sixteen: this coefficient's new value, the others
// from slot 0; then stores the new value in slot 0.
int32_t WriteBiQuadSetLive(const RegEntry& entry, int32_t raw);
int32_t ReadBiQuadNV(const RegEntry& entry, int32_t* raw);
int32_t WriteBiQuadNV(const RegEntry& entry, int32_t raw);

// Slot transfers between a node's image slot and the drive (node 1 to 6
// selects that slot, anything else slot 0).
int32_t LoadSlotFromDrive(std::string_view name, int32_t node);
int32_t LoadSlotFromNV(std::string_view name, int32_t node);
int32_t StoreSlotToDrive(std::string_view name, int32_t node);
int32_t StoreSlotToNV(std::string_view name, int32_t node);

// Motor memory, through MTRAddress (registers 43, 42) and MTRData (44).
// ReadMotorByte: 0 to 383. ReadMotorByteExt: 0 to 511, and puts register 43
// back as it was. 5 outside the range.
int32_t ReadMotorByte(int32_t address, int32_t* byte);
int32_t ReadMotorByteExt(int32_t address, int32_t* byte);

// Whether the fieldbus FPGA supports the Mitutoyo auxiliary feedback. False on
// the serial link.
bool MitutoyoSupported();

// Image slots. 8 for an unknown name, 23 for a node outside 0 to 6. WriteSlot
// stores the value after the limit test of the control mode (23 when it fails).
int32_t ReadSlot(std::string_view name, int32_t node, int32_t* raw);
int32_t WriteSlot(std::string_view name, int32_t raw, int32_t controlMode, int32_t node);

}  // namespace velmo::online
