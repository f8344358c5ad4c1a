// Factory contents of the parameter EEPROM common to every model: cell number,
// the tag (FPGA register the byte is loaded into) and the data byte, for the
// logic versions and edition the row applies to. Model-dependent cells come
// from the model table, the BiQuad cells from the coefficient table, the serial
// number cells (255 down to 232, tag 127) from the drive's configuration.
// Cells no row names are erased (data 0xFF, tag 127).
#pragma once

#include <array>
#include <cstdint>

namespace velmo::sim {

// Holds the model-independent part of the factory EEPROM as constant rows, each filtered by logic
// version range and edition. The rows that fit a drive's configuration give cells their byte and
// tag, and a power-up then carries the byte on to the register the tag names. Rows for one cell
// never overlap in both version and edition, so at most one fits a given drive and table order
// does not decide the result. This scope puts Any first, so its numeric values differ from those
// of Edition (Analog is 1 here, 0 there) and a plain cast between the two picks the wrong scope.
enum class EditionScope : uint8_t { Any, Analog, Fieldbus };

// One candidate byte for one cell. A cell whose content depends on version or edition gets several
// rows with disjoint conditions: cell 43 is tag 127 with 0x00 for logic 2 to 3, but tag 109 with
// 0x3F for logic 4. A new row must keep that separation, and the array size of 60 must grow with
// it.
struct FactoryCell {
  // EEPROM position, 0 to 255. It also sets the load order at power-up, and it is not the register
  // number: cell 4 loads register 5, cell 22 loads register 21.
  uint8_t cell;
  // 127 marks a byte that stays in the EEPROM and reaches no register, as with cell 42, which
  // still holds 0x01.
  uint8_t tag;
  // The byte exactly as stored, after any packing or exchange. KVP 48 is 0x30, so with nibbles
  // exchanged it is 0x03; PWMMinus -6212 is 0xE7BC in two's complement, so cell 4 holds 0xBC and
  // cell 5 holds 0xE7.
  uint8_t data;
  // Both bounds are inclusive, so 2, 2 means logic 2 alone. Cell 12 shows why rows split: logic 2
  // packs both ILmt values into 0x8F, while from logic 3 it is 0x80 and the limits take cells 44
  // and 45.
  uint8_t logicFrom;  // first logic version the row applies to
  uint8_t logicTo;    // last logic version
  // Cells 38 and 39 differ by edition (0x1388 is 5000, against two zero bytes), while 40 and 41
  // are shared because 0x00, 0x01 serves both as 256 and as the upper half of 16777216.
  EditionScope edition;
  // Descriptive text only; data is written out separately, so a changed value needs both edited
  // together.
  const char* fields;  // raw field values packed into the byte
};

// clang-format off
inline constexpr std::array<FactoryCell, 60> kFactoryCells{{
  {  0,   1, 0x83, 2, 4, EditionScope::Analog,   "OpMode 2, CmdSrc 0 (analog input), CommMode 0, EMUFunc 3"},
  {  0,   1, 0xA3, 2, 4, EditionScope::Fieldbus, "OpMode 2, CmdSrc 2 (command variable), CommMode 0, EMUFunc 3"},
  {  1,   2, 0x5A, 2, 4, EditionScope::Any,      "KII 0, BatFDis 1, KIP 19 (halves exchanged: 26)"},
  {  2,   3, 0x1B, 2, 4, EditionScope::Any,      "DPoles 3, DM1Map 3"},
  {  4,   5, 0xBC, 2, 4, EditionScope::Any,      "PWMMinus -6212 low byte"},
  {  5,   6, 0xE7, 2, 4, EditionScope::Any,      "PWMMinus -6212 high byte"},
  {  6,   7, 0x44, 2, 4, EditionScope::Any,      "PWMPlus 6212 low byte"},
  {  7,   8, 0x18, 2, 4, EditionScope::Any,      "PWMPlus 6212 high byte"},
  {  8,   9, 0x00, 2, 4, EditionScope::Any,      "Command 0 low byte"},
  {  9,  10, 0x00, 2, 4, EditionScope::Any,      "Command 0 high byte"},
  { 10,  11, 0x00, 2, 4, EditionScope::Any,      "IdCmd 0 low bits"},
  { 11,  12, 0x00, 2, 4, EditionScope::Any,      "IdCmd 0 high byte"},
  { 12,  13, 0x8F, 2, 2, EditionScope::Any,      "PosCmdSrc 1, FltDiag 0, ILmtPlus 3, ILmtMinus 3"},
  { 12,  13, 0x80, 3, 4, EditionScope::Any,      "PosCmdSrc 1, FltDiag 0"},
  { 13,  14, 0x00, 2, 4, EditionScope::Any,      "CommOff 0 low bits, EncOut 0"},
  { 14,  15, 0x00, 2, 4, EditionScope::Any,      "CommOff 0 high byte"},
  { 22,  21, 0x00, 2, 4, EditionScope::Any,      "KVFF 0"},
  { 23,  16, 0x03, 2, 2, EditionScope::Any,      "KVP 48 (nibbles exchanged)"},
  { 23,  16, 0x04, 3, 4, EditionScope::Any,      "KVP 64 (nibbles exchanged)"},
  { 24,  40, 0x03, 2, 4, EditionScope::Any,      "IUOffset 3"},
  { 25,  41, 0xFE, 2, 4, EditionScope::Any,      "IVOffset -2"},
  { 26,  48, 0x20, 2, 4, EditionScope::Any,      "MTempLimitPol 0, MTempLimit 32"},
  { 27,  50, 0x45, 2, 2, EditionScope::Any,      "ARF1 84 (nibbles exchanged)"},
  { 27,  50, 0x49, 3, 4, EditionScope::Any,      "ARF1 148 (nibbles exchanged)"},
  { 28,  52, 0xA5, 2, 2, EditionScope::Any,      "KVI 90 (nibbles exchanged)"},
  { 28,  52, 0xA8, 3, 4, EditionScope::Any,      "KVI 138 (nibbles exchanged)"},
  { 29,  53, 0x03, 2, 2, EditionScope::Any,      "ARF0 48 (nibbles exchanged)"},
  { 29,  53, 0x07, 3, 4, EditionScope::Any,      "ARF0 112 (nibbles exchanged)"},
  { 30,  58, 0x39, 2, 4, EditionScope::Any,      "EnInhibitCW 1, EnInhibitCCW 1, CmdInNullEnb 1, TQKDiag 0, SWEnable 1"},
  { 31,  59, 0xC2, 2, 4, EditionScope::Any,      "TQKSpan 1, SelTQKParam 1, FltRstMode 1, ITMode 0"},
  { 32,  60, 0xE5, 2, 2, EditionScope::Any,      "CmdF0 94 (nibbles exchanged)"},
  { 32,  60, 0xE9, 3, 4, EditionScope::Any,      "CmdF0 158 (nibbles exchanged)"},
  { 33,  61, 0x04, 2, 4, EditionScope::Any,      "KPP 64 (nibbles exchanged)"},
  { 34,  62, 0x00, 2, 4, EditionScope::Any,      "FaultHistory 0"},
  { 35,  64, 0x04, 2, 4, EditionScope::Any,      "ITF0 64 (nibbles exchanged)"},
  { 36,  65, 0xC3, 2, 4, EditionScope::Any,      "I2TF0 60 (nibbles exchanged)"},
  { 38,  80, 0x88, 2, 4, EditionScope::Analog,   "GearIn 5000 low byte"},
  { 38,  80, 0x00, 2, 4, EditionScope::Fieldbus, "AuxFBDivisor 16777216 byte 0"},
  { 39,  81, 0x13, 2, 4, EditionScope::Analog,   "GearIn 5000 high byte"},
  { 39,  81, 0x00, 2, 4, EditionScope::Fieldbus, "AuxFBDivisor 16777216 byte 1"},
  { 40,  82, 0x00, 2, 4, EditionScope::Any,      "GearOut 256 low byte / AuxFBDivisor byte 2"},
  { 41,  83, 0x01, 2, 4, EditionScope::Any,      "GearOut 256 high byte / AuxFBDivisor byte 3"},
  { 42, 127, 0x01, 2, 4, EditionScope::Any,      "FTPass 1"},
  { 43, 127, 0x00, 2, 3, EditionScope::Any,      "FTFail 0"},
  { 43, 109, 0x3F, 4, 4, EditionScope::Any,      "FilterType 3, FbType 15"},
  { 44,  84, 0x69, 3, 4, EditionScope::Any,      "ILmtMinus 105"},
  { 45,  85, 0x97, 3, 4, EditionScope::Any,      "ILmtPlus 151"},
  { 46,  74, 0x00, 3, 4, EditionScope::Any,      "all input polarities normal"},
  { 47,  76, 0x00, 3, 4, EditionScope::Any,      "FBSrc 0"},
  { 48, 121, 0x88, 3, 4, EditionScope::Any,      "AFBMitEn 1, AFBHallsDis 1 (AuxFBType 0)"},
  { 54,  88, 0x00, 2, 4, EditionScope::Any,      "PosErrorMax 32768 low byte"},
  { 55,  89, 0x80, 2, 4, EditionScope::Any,      "PosErrorMax 32768 high byte"},
  { 56,  91, 0x00, 2, 4, EditionScope::Any,      "EncOutPPR 32768 low byte"},
  { 57,  92, 0x80, 2, 4, EditionScope::Any,      "EncOutPPR 32768 high byte"},
  { 58,  94, 0x00, 2, 4, EditionScope::Any,      "EncOutZOffset 0 low byte"},
  { 59,  95, 0x00, 2, 4, EditionScope::Any,      "EncOutZOffset 0 high byte"},
  { 63,  99, 0x01, 3, 4, EditionScope::Any,      "FBDivisor 1 byte 0"},
  { 64, 100, 0x00, 3, 4, EditionScope::Any,      "FBDivisor 1 byte 1"},
  { 65, 101, 0x00, 3, 4, EditionScope::Any,      "FBDivisor 1 byte 2"},
  { 66, 102, 0x00, 3, 4, EditionScope::Any,      "FBDivisor 1 byte 3"},
}};
// clang-format on

}  // namespace velmo::sim
