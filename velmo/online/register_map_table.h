// The drive's register map, one row per variable in the drive:
//   name, register, EEPROM cell, byte count, bit field, live or setting,
//   conversion code, raw limits (control mode not 0), raw limits (torque mode),
//   initial image slots of nodes 0 to 6 (one value: the same for all).
// kNone: no register or no cell. Bit(b): the single bit b; Bits(h, l): bits h
// down to l of a one-byte value; Total(n): n significant bits of a multi-byte
// value, left-aligned from the top register. The ILmtMinus and ILmtPlus rows
// hold the layout of logic version 3 and above. For the BiQuad coefficients
// (code 752) the register column is the coefficient's index in the
// coefficient memory. The upper limit -1 of EnDatPPR and FBDivisor is the
// all-ones 32-bit value.
#pragma once

#include <array>
#include <cstdint>

#include "velmo/online/register_map.h"

namespace velmo::online::table {

// Position of a value inside its top byte, as the two numbers R copies into highBit and bitWidth
// of the RegEntry. Rows often share a register: register 1 holds OpMode in bits 7-6, CmdSrc in
// 5-4, CommMode in 3-2 and EMUFunc in 1-0. A field made one bit too wide would let a write to one
// variable change its neighbour.
struct Field {
  // Counted 0 to 7 from the least significant bit. The lowest bit of a one-byte field is highBit -
  // bitWidth + 1, which must not fall below 0: CmdSrc has highBit 5 and bitWidth 2, so its lowest
  // bit is 4.
  int32_t highBit;
  // For a two-byte value this is the part beyond the first 8 bits. Total(12) gives 12 % 8 = 4, so
  // 8 + 4 = 12 bits; Total(16) has remainder 0 and must take 8, or half the value would be lost.
  // Left alignment leaves the low end of the lower register to other rows: CommOff uses register
  // 15 and bits 7-4 of register 14, whose bits 3-0 belong to EncOut.
  int32_t bitWidth;
};
// Several names can stand for the same bit: bit 1 of register 49 is DInp1, "DInp1 (EnbHWInp)" and
// EnbHWInp. A change of that bit's position has to be made in all three rows, or the names would
// report different inputs.
constexpr Field Bit(int32_t b) { return {b, 1}; }
// Both ends are included, hence the + 1: Bits(7, 3) for DPoles gives 7 - 3 + 1 = 5 bits. The
// higher bit comes first; swapped arguments still compile, and Bits(3, 7) would give a width of
// -3. The DeadBand row starts as Bits(4, 0), but SetDeadBandWidth can widen the entry to bits 5-0,
// which still stays clear of VBusOV in bits 7-6 of register 32.
constexpr Field Bits(int32_t high, int32_t low) { return {high, high - low + 1}; }
// Two-byte values keep 8 + bitWidth bits; wider values use whole bytes.
constexpr Field Total(int32_t bits) { return {7, bits % 8 == 0 ? 8 : bits % 8}; }
// Same numbers as Bits(7, 0), kept under its own name for SerialNum, the one row that uses it.
// That row's byte count of 24 is the marker kBytesText, not a length the numeric codec could use,
// so the field only fills the column.
constexpr Field Text() { return {7, 8}; }

// One limit pair of a raw value. A row carries two, and they can differ: Command allows -32767 to
// 32767 in the first pair but -19336 to 19336 in the second, so a raw 20000 is in range for
// control mode 1 and out of range for control mode 0.
struct Limits {
  // First number of the pair as stored, not necessarily the smaller one: ILmtMinus has 256 here
  // and 105 as upper, the reversed order that conversion code 43 stands for. Code that compares
  // against the pair must look at the code first.
  int32_t lower;
  // Not derived from the field width, so the two have to be kept in step by hand. FaultCode has 5
  // bits, enough for 31, but stops at 19. With the -1 of EnDatPPR, a plain signed comparison
  // against 0 to -1 would accept no value at all; the pair has to be read as unsigned.
  int32_t upper;
};
// Keeps the two numbers in the order given. Sorting or checking them here would break ILmtMinus,
// whose pair is stored largest first, and the rows whose upper limit is -1.
constexpr Limits L(int32_t lower, int32_t upper) { return {lower, upper}; }

// Starting value shared by all nodes. It is a raw value, not an engineering one, so it is subject
// to the row's raw limits and conversion code. RegisterMap works on a mutable copy of the table,
// so later changes to a slot leave these constants as they are.
constexpr std::array<int32_t, kSlotCount> S(int32_t all) {
  // Spelled out once per slot, so it depends on kSlotCount being 7. A smaller count would stop the
  // build, but a larger one would compile and leave the added slots at 0 instead of the shared
  // value.
  return {all, all, all, all, all, all, all};
}
// For rows whose nodes start with different values; the argument's position is the node number.
// VBusOV gives nodes 0 to 2 the value -274 and nodes 3 to 6 the value -245. There are no default
// arguments, so a list of any length other than one or seven does not compile.
constexpr std::array<int32_t, kSlotCount> S(int32_t n0, int32_t n1, int32_t n2, int32_t n3,
                                            int32_t n4, int32_t n5, int32_t n6) {
  // Node 0 must stay first, because the slots array of RegEntry is indexed by node number.
  return {n0, n1, n2, n3, n4, n5, n6};
}

// For values the drive changes by itself. Two readings of such a value may rightly differ, so
// marking it as a setting would make reads fail with 10 whenever it moved in between. The flag
// says nothing about the EEPROM: EEFuncDone is live and still names cell 30.
inline constexpr uint8_t kLive = 1;
// Chosen for values that hold still between two readings, so that a disagreement points to a bad
// read. A setting need not have an EEPROM cell: LogicVer and MTRAddress are settings with kNone in
// that column.
inline constexpr uint8_t kSetting = 0;

// Builds one row at compile time, so the table needs no start-up code and is ready before any
// constructor runs. The name must be a string literal or equally long-lived, since the entry keeps
// only a view of it. Nothing is checked here, neither overlapping fields nor limits. Row order
// matters for the BiQuad coefficients: the sixteen rows from BQ0B2 on have to stay together, as
// FirstBiQuad gives only the position of the first.
constexpr RegEntry R(const char* name, int32_t reg, int32_t cell, int32_t byteCount, Field field,
                     uint8_t live, int32_t convCode, Limits other, Limits torque,
                     std::array<int32_t, kSlotCount> slots) {
  // Filled by position, so this list must follow the member order of RegEntry; swapping two
  // int32_t members there would still compile and exchange their values. The DeadBand row ends up
  // with reg 32, cell 15, highBit 4, bitWidth 5, both limit pairs 0 to 31 and 9 in each slot.
  return RegEntry{name,        reg,         cell,          byteCount,     field.highBit,
                  field.bitWidth, live,     convCode,      other.lower,   other.upper,
                  torque.lower, torque.upper, slots};
}

// clang-format off
inline constexpr std::array<RegEntry, 158> kRegisterMap = {{
    R("AFBDivisorSrc", 121, 48, 1, Bit(1), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("AFBEnDatEnb", 121, 48, 1, Bit(2), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("AFBHallsDis", 121, 48, 1, Bit(3), kSetting, 0, L(0, 1), L(0, 1), S(0, 1, 1, 1, 1, 1, 1)),
    R("AFBMitEn", 121, 48, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("AFBSrc", 121, 48, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("ARF0", 53, 29, 1, Bits(7, 0), kSetting, 28, L(0, 255), L(0, 255), S(112)),
    R("ARF1", 50, 27, 1, Bits(7, 0), kSetting, 28, L(0, 255), L(0, 255), S(148)),
    R("AuxFBComAng", 120, kNone, 2, Total(12), kLive, 22, L(-2048, 2048), L(-2048, 2048), S(0)),
    R("AuxFBDivisor", 83, 41, 4, Total(32), kSetting, 243, L(0, 2147483647), L(0, 2147483647), S(0, 16777216, 16777216, 16777216, 16777216, 16777216, 16777216)),
    R("AuxFBEnDatFlt", 119, kNone, 1, Bit(2), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("AuxFBHallFlt", 119, kNone, 1, Bit(1), kSetting, 0, L(0, 1), L(0, 0), S(0)),
    R("AuxFBMitAlrm", 143, kNone, 1, Bits(7, 0), kSetting, 9, L(0, 255), L(0, 0), S(0)),
    R("AuxFBMitFlt", 140, kNone, 1, Bits(7, 0), kSetting, 0, L(0, 255), L(0, 0), S(0)),
    R("AuxFBPTCFlt", 119, kNone, 1, Bit(3), kSetting, 0, L(0, 1), L(0, 0), S(0)),
    R("AuxFBSCDFlt", 119, kNone, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 0), S(0)),
    R("BatFDis", 2, 1, 1, Bit(6), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("BQ0B2", 0, 73, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(852)),
    R("BQ0K1", 2, 77, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(10989)),
    R("BQ0B1", 4, 81, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(128)),
    R("BQ0K2", 6, 85, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(132)),
    R("BQ1B2", 8, 89, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(852)),
    R("BQ1K1", 10, 93, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(10989)),
    R("BQ1B1", 12, 97, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(128)),
    R("BQ1K2", 14, 101, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(132)),
    R("BQ2B2", 16, 105, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(852)),
    R("BQ2K1", 18, 109, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(10989)),
    R("BQ2B1", 20, 113, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(128)),
    R("BQ2K2", 22, 117, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(132)),
    R("BQ3B2", 24, 121, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(0)),
    R("BQ3K1", 26, 125, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(1549)),
    R("BQ3B1", 28, 129, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(0)),
    R("BQ3K2", 30, 133, 2, Total(16), kSetting, 752, L(0, 65535), L(0, 65535), S(219)),
    R("CmdF0", 60, 32, 1, Bits(7, 0), kSetting, 32, L(0, 254), L(0, 254), S(158)),
    R("CmdIn", 57, kNone, 2, Total(16), kLive, 11, L(-32767, 32767), L(-32767, 32767), S(0)),
    R("CmdInNullEnb", 58, 30, 1, Bit(3), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("CmdSrc", 1, 0, 1, Bits(5, 4), kSetting, 1, L(0, 2), L(0, 2), S(0)),
    R("Command", 10, 9, 2, Total(16), kSetting, 11, L(-32767, 32767), L(-19336, 19336), S(0)),
    R("CommMode", 1, 0, 1, Bits(3, 2), kSetting, 1, L(0, 3), L(0, 3), S(0)),
    R("CommOff", 15, 14, 2, Total(12), kSetting, 12, L(-2047, 2047), L(-2047, 2047), S(0)),
    R("DeadBand", 32, 15, 1, Bits(4, 0), kSetting, 14, L(0, 31), L(0, 31), S(9)),
    R("DInp1", 49, kNone, 1, Bit(1), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp1 (EnbHWInp)", 49, kNone, 1, Bit(1), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp1Pol", 74, 46, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp2", 49, kNone, 1, Bit(7), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp2 (InhibitCW)", 49, kNone, 1, Bit(7), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp2Pol", 74, 46, 1, Bit(1), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp3", 49, kNone, 1, Bit(6), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp3 (InhibitCCW)", 49, kNone, 1, Bit(6), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp3Pol", 74, 46, 1, Bit(2), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp4", 49, kNone, 1, Bit(4), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp4 (MSInp1)", 49, kNone, 1, Bit(4), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("DInp4Pol", 74, 46, 1, Bit(3), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("DM1Map", 3, 2, 1, Bits(2, 0), kSetting, 1, L(0, 7), L(0, 7), S(3)),
    R("DM2Map", 4, 3, 1, Bits(2, 0), kSetting, 1, L(0, 7), L(0, 7), S(2)),
    R("DPoles", 3, 2, 1, Bits(7, 3), kSetting, 1, L(0, 31), L(0, 31), S(3)),
    R("DriveOK", 51, kNone, 1, Bit(5), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EEData", 27, kNone, 2, Total(16), kLive, 24, L(0, 65535), L(0, 65535), S(0)),
    R("EEFuncDone", 58, 30, 1, Bit(2), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EMUAI", 49, kNone, 1, Bit(2), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EMUBI", 49, kNone, 1, Bit(3), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EMUFunc", 1, 0, 1, Bits(1, 0), kSetting, 1, L(0, 3), L(0, 3), S(3)),
    R("Enabled", 20, kNone, 1, Bit(3), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EnbHWInp", 49, kNone, 1, Bit(1), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("EncOut", 14, 13, 1, Bits(3, 0), kSetting, 1, L(0, 15), L(0, 15), S(0)),
    R("EncOutPPR", 92, 57, 2, Total(16), kSetting, 242, L(0, 65535), L(0, 65535), S(32768)),
    R("EncOutZOffset", 95, 59, 2, Total(16), kSetting, 242, L(0, 65535), L(0, 65535), S(0)),
    R("EnDatDistMT", 114, kNone, 2, Total(16), kSetting, 32, L(0, 65535), L(0, 65535), S(0)),
    R("EnDatNumClks", 112, kNone, 1, Bits(5, 0), kSetting, 13, L(0, 63), L(0, 63), S(0)),
    R("EnDatPPR", 118, kNone, 4, Total(32), kSetting, 243, L(0, -1), L(0, -1), S(0)),
    R("EnInhibitCCW", 58, 30, 1, Bit(4), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("EnInhibitCW", 58, 30, 1, Bit(5), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("ExtFaults1", 63, kNone, 1, Bits(7, 0), kLive, 1, L(0, 255), L(0, 255), S(0)),
    R("ExtFaults2", 67, kNone, 1, Bits(7, 0), kLive, 1, L(0, 255), L(0, 255), S(0)),
    R("FaultCode", 51, kNone, 1, Bits(4, 0), kLive, 1, L(0, 19), L(0, 19), S(0)),
    R("FAULTHISPNTR", 54, kNone, 1, Bits(5, 0), kSetting, 0, L(0, 63), L(0, 63), S(0)),
    R("FaultHistory", 62, 34, 1, Bits(7, 0), kSetting, 0, L(0, 255), L(0, 255), S(0)),
    R("FBDivisor", 102, 66, 4, Total(32), kSetting, 243, L(1, -1), L(1, -1), S(0)),
    R("FBSrc", 76, 47, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("FltDiag", 13, 12, 1, Bit(6), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("FltRstMode", 59, 31, 1, Bit(1), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("FoldBack", 51, kNone, 1, Bit(7), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("FTFail", 127, 43, 1, Bits(7, 0), kSetting, 24, L(0, 255), L(0, 255), S(255)),
    R("FTPass", 127, 42, 1, Bits(7, 0), kSetting, 24, L(0, 255), L(0, 255), S(255)),
    R("GearIn", 81, 39, 2, Total(16), kSetting, 242, L(0, 65535), L(0, 65535), S(5000)),
    R("GearOut", 83, 41, 2, Total(16), kSetting, 34, L(-32768, 32767), L(-32768, 32767), S(256)),
    R("HallInp", 20, kNone, 1, Bits(7, 5), kLive, 241, L(0, 7), L(0, 7), S(0)),
    R("HSInp1", 49, kNone, 1, Bit(5), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("HSInp1Pol", 74, 46, 1, Bit(4), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("HSTemp", 38, kNone, 1, Bits(7, 0), kLive, 54, L(6, 119), L(6, 119), S(0)),
    R("HstSet", 39, 21, 1, Bits(7, 0), kSetting, 51, L(-127, 0), L(-127, 0), S(-88)),
    R("I2TF0", 65, 36, 1, Bits(7, 0), kSetting, 29, L(0, 255), L(0, 255), S(113)),
    R("I2TTrip", 66, 37, 1, Bits(7, 0), kSetting, 21, L(0, 255), L(0, 255), S(20)),
    R("IdCmd", 12, 11, 2, Total(12), kSetting, 13, L(-2047, 2047), L(-2047, 2047), S(0)),
    R("IdFB", 71, kNone, 2, Total(12), kLive, 22, L(-2047, 2047), L(-2047, 2047), S(0)),
    R("IFB", 69, kNone, 2, Total(12), kLive, 22, L(-2047, 2047), L(-2047, 2047), S(0)),
    R("ILmtMinus", 84, 44, 1, Bits(7, 0), kSetting, 43, L(256, 105), L(256, 105), S(105)),
    R("ILmtPlus", 85, 45, 1, Bits(7, 0), kSetting, 44, L(0, 151), L(0, 151), S(151)),
    R("InhibitCCW", 49, kNone, 1, Bit(6), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("InhibitCW", 49, kNone, 1, Bit(7), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("ISPConfig", 77, kNone, 1, Bit(4), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("ISPEnable", 77, kNone, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("ISPErase", 77, kNone, 1, Bit(3), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("ISPProgram", 77, kNone, 1, Bit(1), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("ISPRegister", 77, kNone, 1, Bits(7, 0), kLive, 21, L(0, 255), L(0, 255), S(0)),
    R("ISPVerify", 77, kNone, 1, Bit(2), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("ITF0", 64, 35, 1, Bits(7, 0), kSetting, 30, L(0, 255), L(0, 255), S(4)),
    R("ITMode", 59, 31, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("IUOffset", 40, 24, 1, Bits(7, 0), kSetting, 52, L(-127, 127), L(-127, 127), S(0)),
    R("IVOffset", 41, 25, 1, Bits(7, 0), kSetting, 52, L(-127, 127), L(-127, 127), S(0)),
    R("KII", 2, 1, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("KIP", 2, 1, 1, Bits(5, 0), kSetting, 25, L(0, 63), L(0, 63), S(19)),
    R("KPP", 61, 33, 1, Bits(7, 0), kSetting, 31, L(0, 127), L(0, 127), S(64)),
    R("KVFF", 21, 22, 1, Bits(7, 0), kSetting, 19, L(0, 255), L(0, 255), S(0)),
    R("KVI", 52, 28, 1, Bits(7, 0), kSetting, 26, L(0, 255), L(0, 255), S(138)),
    R("KVP", 16, 23, 1, Bits(7, 0), kSetting, 27, L(0, 255), L(0, 255), S(64)),
    R("LogicVer", 30, kNone, 1, Bits(3, 0), kSetting, 17, L(0, 15), L(0, 15), S(0)),
    R("Model", 4, 3, 1, Bits(7, 3), kSetting, 2, L(0, 7), L(0, 7), S(0)),
    R("MSInp1", 49, kNone, 1, Bit(4), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("MTemp", 0, kNone, 1, Bits(7, 0), kLive, 53, L(0, 127), L(0, 127), S(0)),
    R("MTempLimit", 48, 26, 1, Bits(6, 0), kSetting, 53, L(0, 127), L(0, 127), S(32)),
    R("MTempLimitPol", 48, 26, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("MTRAddress", 43, kNone, 2, Total(16), kSetting, 24, L(0, 511), L(0, 511), S(0)),
    R("MTRData", 44, kNone, 1, Bits(7, 0), kSetting, 24, L(0, 255), L(0, 255), S(0)),
    R("OpMode", 1, 0, 1, Bits(7, 6), kSetting, 1, L(0, 3), L(0, 3), S(2)),
    R("PosCmdSrc", 13, 12, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("PosErrorMax", 89, 55, 2, Total(16), kSetting, 242, L(0, 65535), L(0, 65535), S(32768)),
    R("PosFB", 47, kNone, 3, Total(24), kLive, 20, L(0, 16777215), L(0, 16777215), S(0)),
    R("PosFBMTrn", 87, kNone, 2, Total(16), kLive, 24, L(-32768, 32767), L(-32768, 32767), S(0)),
    R("PWMFreq", 34, 17, 1, Bits(4, 0), kSetting, 15, L(0, 31), L(0, 31), S(17)),
    R("PWMLo", 20, kNone, 1, Bit(4), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("PWMMinus", 6, 5, 12, Total(16), kSetting, 24, L(-32767, 32767), L(-32767, 32767), S(-5174)),
    R("PWMPlus", 8, 7, 2, Total(16), kSetting, 24, L(-32767, 32767), L(-32767, 32767), S(5174)),
    R("SelTQKParam", 59, 31, 1, Bit(6), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("SerialNum", 127, 255, 24, Text(), kSetting, 33, L(0, 255), L(0, 255), S(0)),
    R("SetupS1", 25, kNone, 1, Bits(7, 4), kLive, 24, L(0, 9), L(0, 9), S(0)),
    R("SetupS2", 25, kNone, 1, Bits(3, 0), kLive, 24, L(0, 15), L(0, 15), S(0)),
    R("SetupS2-1", 25, kNone, 1, Bit(0), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("SetupS2-2", 25, kNone, 1, Bit(1), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("TQKDiag", 58, 30, 1, Bit(1), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("TQKDiagEnb", 58, 30, 1, Bit(6), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("TQKExtFaults", 68, kNone, 1, Bits(2, 0), kLive, 1, L(0, 7), L(0, 7), S(0)),
    R("TQKPosMT", 31, kNone, 2, Total(12), kLive, 24, L(-2047, 2047), L(-2047, 2047), S(0)),
    R("TQKRcv", 58, 30, 1, Bit(7), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("TQKRdy", 51, kNone, 1, Bit(6), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("TQKSpan", 59, 31, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("SixStep", 20, kNone, 1, Bit(2), kLive, 0, L(0, 1), L(0, 1), S(0)),
    R("SWClrFlt", 75, kNone, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(0)),
    R("SWEnable", 58, 30, 1, Bit(0), kSetting, 0, L(0, 1), L(0, 1), S(1)),
    R("VBus", 55, kNone, 2, Total(10), kLive, 42, L(0, 352), L(0, 352), S(0)),
    R("VBusOV", 33, 16, 2, Total(10), kSetting, 18, L(-512, 0), L(-512, 0), S(-274, -274, -274, -245, -245, -245, -245)),
    R("VBusRG", 37, 20, 2, Total(10), kSetting, 18, L(-512, 0), L(-512, 0), S(-267, -267, -267, -245, -245, -245, -245)),
    R("VBusUV", 35, 18, 2, Total(10), kSetting, 18, L(-512, 5), L(-512, 5), S(5, 5, 5, -46, -46, -46, -46)),
    R("VelFB", 29, kNone, 2, Total(16), kLive, 16, L(-32767, 32767), L(-32767, 32767), S(0)),
    R("Velocity", 73, kNone, 2, Total(16), kLive, 16, L(-32767, 32767), L(-32767, 32767), S(0)),
    R("VerLW", kNone, kNone, 1, Bit(1), kSetting, 33, L(0, 255), L(0, 255), S(0)),
    R("FbType", 109, 43, 1, Bits(3, 0), kSetting, 1, L(0, 15), L(0, 15), S(15)),
    R("FilterType", 109, 43, 1, Bits(5, 4), kSetting, 1, L(0, 3), L(0, 3), S(3)),
    R("SPI_EN", 111, kNone, 1, Bit(7), kSetting, 0, L(0, 1), L(0, 1), S(0)),
}};
// clang-format on

}  // namespace velmo::online::table
