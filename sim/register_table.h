// The drive's FPGA register file: what each register is, its value at power-up
// (before the EEPROM is loaded into it) and which of its bits the host can
// write. Bits outside the write mask belong to the drive: a host write leaves
// them alone. Live registers (mask 0) are refreshed by the drive itself.
#pragma once

#include <array>
#include <cstdint>

namespace velmo::sim {

// A compile-time table with one row for each of the 128 addresses a request can name: a request
// byte keeps its low bit for the write flag, which leaves seven bits for the register. It holds
// constant data and no run-time state, so code takes a row by using the register number as the
// array index. That works only while row i describes register i. A constexpr walk over the rows
// therefore feeds a static_assert, and a row that is swapped, repeated or left out stops the
// build.
struct RegisterRow {
  // Repeats the row's own index, so it adds nothing to a lookup; it is there for the order check,
  // which needs the row for register 77 to sit at index 77.
  uint8_t address;
  // The whole byte at power-up, with the fields named in the role packed into it. Register 20
  // starts at 0xA0, binary 1010 0000: HallInp reads 101 and PWMLo, Enabled and SixStep are 0.
  // Register 51 starts at 0x60, which sets TQKRdy and DriveOK and leaves FaultCode at 0.
  uint8_t powerUp;
  // A set bit is one the host may change, so a write combines as (old & ~mask) | (value & mask).
  // Register 54 has mask 0x3F: with 0xC5 in it, a write of 0x12 gives 0xC0 | 0x12 = 0xD2, and the
  // two VBus bits survive. Register 58 has mask 0x3B, which keeps bits 7, 6 and 2 (TQKRcv,
  // TQKDiagEnb, EEFuncDone) out of the host's reach.
  uint8_t writeMask;
  // Not the opposite of writable, so neither field can be worked out from the other. Register 54
  // is live and still has six host bits, while register 24 has mask 0 and is not live.
  bool live;          // the drive moves the value by itself
  // Points to a string literal, so nothing owns or frees it. Numbers after a field name are its
  // bit positions: in register 1 a value of 0x90 means OpMode 2 (bits 7-6), CmdSrc 1 (bits 5-4)
  // and zero in the rest. Wider values run from the low byte up, as PosFB does over registers 45,
  // 46 and 47.
  const char* role;
};

// clang-format off
inline constexpr std::array<RegisterRow, 128> kRegisterTable{{
  {  0, 0x09, 0x00, true,  "MTemp (motor thermistor)"},
  {  1, 0x00, 0xFF, false, "OpMode 7-6, CmdSrc 5-4, CommMode 3-2, EMUFunc 1-0"},
  {  2, 0x00, 0xFF, false, "KII 7, BatFDis 6, KIP 5-0"},
  {  3, 0x00, 0xFF, false, "DPoles 7-3, DM1Map 2-0"},
  {  4, 0x00, 0xFF, false, "Model 7-3, DM2Map 2-0"},
  {  5, 0x00, 0xFF, false, "PWMMinus low"},
  {  6, 0x00, 0xFF, false, "PWMMinus high"},
  {  7, 0x00, 0xFF, false, "PWMPlus low"},
  {  8, 0x00, 0xFF, false, "PWMPlus high"},
  {  9, 0x00, 0xFF, false, "Command low"},
  { 10, 0x00, 0xFF, false, "Command high"},
  { 11, 0x00, 0xFF, false, "IdCmd low (bits 7-4)"},
  { 12, 0x00, 0xFF, false, "IdCmd high"},
  { 13, 0x00, 0xFF, false, "PosCmdSrc 7, FltDiag 6, current limits 3-0 below logic 3"},
  { 14, 0x00, 0xFF, false, "CommOff low (bits 7-4), EncOut 3-0"},
  { 15, 0x00, 0xFF, false, "CommOff high"},
  { 16, 0x00, 0xFF, false, "KVP"},
  { 17, 0x00, 0xFF, false, "EEPROM write data"},
  { 18, 0x00, 0xFF, false, "EEPROM write tag (address x 2 + 1)"},
  { 19, 0x00, 0xFF, false, "EEPROM command argument"},
  { 20, 0xA0, 0x00, true,  "write: EEPROM operation; read: HallInp 7-5, PWMLo 4, Enabled 3, SixStep 2"},
  { 21, 0x00, 0xFF, false, "KVFF"},
  { 22, 0x00, 0xFF, false, "feedback device port bits / bridge data"},
  { 23, 0x00, 0xFF, false, "feedback device port select / bridge function"},
  { 24, 0x00, 0x00, false, "feedback device read-back"},
  { 25, 0x00, 0x00, false, "SetupS1 7-4, SetupS2 3-0"},
  { 26, 0x00, 0x00, false, "EEPROM read data"},
  { 27, 0x00, 0x00, false, "EEPROM read tag (address x 2 + 1)"},
  { 28, 0x00, 0x00, true,  "VelFB low"},
  { 29, 0x00, 0x00, true,  "VelFB high"},
  { 30, 0x00, 0x00, true,  "TQKPosMT low (bits 7-4), LogicVer 3-0"},
  { 31, 0x00, 0x00, true,  "TQKPosMT high"},
  { 32, 0x00, 0xFF, false, "VBusOV low (bits 7-6), DeadBand 4-0 (5-0)"},
  { 33, 0x00, 0xFF, false, "VBusOV high"},
  { 34, 0x00, 0xFF, false, "VBusUV low (bits 7-6), PWMFreq 4-0"},
  { 35, 0x00, 0xFF, false, "VBusUV high"},
  { 36, 0x00, 0xFF, false, "VBusRG low (bits 7-6)"},
  { 37, 0x00, 0xFF, false, "VBusRG high"},
  { 38, 0x39, 0x00, true,  "HSTemp (heat sink)"},
  { 39, 0x00, 0xFF, false, "HstSet"},
  { 40, 0x00, 0xFF, false, "IUOffset"},
  { 41, 0x00, 0xFF, false, "IVOffset"},
  { 42, 0x00, 0xFF, false, "motor memory address low / coefficient select"},
  { 43, 0x00, 0xFF, false, "motor memory address high bit"},
  { 44, 0x00, 0x00, false, "motor memory data"},
  { 45, 0x00, 0x00, true,  "PosFB low"},
  { 46, 0x00, 0x00, true,  "PosFB middle"},
  { 47, 0x00, 0x00, true,  "PosFB high"},
  { 48, 0x00, 0xFF, false, "MTempLimitPol 7, MTempLimit 6-0"},
  { 49, 0xF2, 0x00, true,  "inputs: DInp2 7, DInp3 6, HSInp1 5, DInp4 4, EMUBI 3, EMUAI 2, DInp1 1"},
  { 50, 0x00, 0xFF, false, "ARF1"},
  { 51, 0x60, 0x00, false, "FoldBack 7, TQKRdy 6, DriveOK 5, FaultCode 4-0"},
  { 52, 0x00, 0xFF, false, "KVI"},
  { 53, 0x00, 0xFF, false, "ARF0"},
  { 54, 0x00, 0x3F, true,  "VBus low (bits 7-6), FAULTHISPNTR 5-0"},
  { 55, 0x00, 0x00, true,  "VBus high"},
  { 56, 0x00, 0x00, true,  "CmdIn low"},
  { 57, 0x00, 0x00, true,  "CmdIn high"},
  { 58, 0x80, 0x3B, false, "TQKRcv 7, TQKDiagEnb 6, EnInhibitCW 5, EnInhibitCCW 4, CmdInNullEnb 3, EEFuncDone 2, TQKDiag 1, SWEnable 0"},
  { 59, 0x00, 0xFF, false, "TQKSpan 7, SelTQKParam 6, FltRstMode 1, ITMode 0"},
  { 60, 0x00, 0xFF, false, "CmdF0"},
  { 61, 0x00, 0xFF, false, "KPP"},
  { 62, 0x00, 0xFF, false, "fault history data"},
  { 63, 0x00, 0x00, false, "ExtFaults1"},
  { 64, 0x00, 0xFF, false, "ITF0"},
  { 65, 0x00, 0xFF, false, "I2TF0"},
  { 66, 0x00, 0xFF, false, "I2TTrip"},
  { 67, 0x00, 0x00, false, "ExtFaults2"},
  { 68, 0x00, 0x00, true,  "IFB low (bits 7-4), TQKExtFaults 2-0"},
  { 69, 0x00, 0x00, true,  "IFB high"},
  { 70, 0x00, 0x00, true,  "IdFB low (bits 7-4)"},
  { 71, 0x00, 0x00, true,  "IdFB high"},
  { 72, 0x00, 0x00, true,  "Velocity low"},
  { 73, 0x00, 0x00, true,  "Velocity high"},
  { 74, 0x00, 0xFF, false, "HSInp1Pol 4, DInp4Pol 3, DInp3Pol 2, DInp2Pol 1, DInp1Pol 0"},
  { 75, 0x00, 0xFF, false, "SWClrFlt 0"},
  { 76, 0x00, 0xFF, false, "FBSrc 0"},
  { 77, 0x00, 0xFF, false, "ISP register"},
  { 78, 0x00, 0xFF, false, "unused"},
  { 79, 0x00, 0xFF, false, "unused"},
  { 80, 0x00, 0xFF, false, "GearIn low / AuxFBDivisor byte 0"},
  { 81, 0x00, 0xFF, false, "GearIn high / AuxFBDivisor byte 1"},
  { 82, 0x00, 0xFF, false, "GearOut low / AuxFBDivisor byte 2"},
  { 83, 0x00, 0xFF, false, "GearOut high / AuxFBDivisor byte 3"},
  { 84, 0x00, 0xFF, false, "ILmtMinus (logic 3 and above)"},
  { 85, 0x00, 0xFF, false, "ILmtPlus (logic 3 and above)"},
  { 86, 0x00, 0x00, true,  "PosFBMTrn low"},
  { 87, 0x00, 0x00, true,  "PosFBMTrn high"},
  { 88, 0x00, 0xFF, false, "PosErrorMax low"},
  { 89, 0x00, 0xFF, false, "PosErrorMax high"},
  { 90, 0x00, 0xFF, false, "unused"},
  { 91, 0x00, 0xFF, false, "EncOutPPR low"},
  { 92, 0x00, 0xFF, false, "EncOutPPR high"},
  { 93, 0x00, 0xFF, false, "unused"},
  { 94, 0x00, 0xFF, false, "EncOutZOffset low"},
  { 95, 0x00, 0xFF, false, "EncOutZOffset high"},
  { 96, 0x00, 0xFF, false, "unused"},
  { 97, 0x00, 0xFF, false, "unused"},
  { 98, 0x00, 0xFF, false, "unused"},
  { 99, 0x00, 0xFF, false, "FBDivisor byte 0"},
  {100, 0x00, 0xFF, false, "FBDivisor byte 1"},
  {101, 0x00, 0xFF, false, "FBDivisor byte 2"},
  {102, 0x00, 0xFF, false, "FBDivisor byte 3"},
  {103, 0x00, 0xFF, false, "unused"},
  {104, 0x00, 0xFF, false, "unused"},
  {105, 0x00, 0xFF, false, "unused"},
  {106, 0x00, 0xFF, false, "unused"},
  {107, 0x00, 0xFF, false, "unused"},
  {108, 0x00, 0xFF, false, "coefficient memory data"},
  {109, 0x00, 0xFF, false, "FilterType 5-4, FbType 3-0"},
  {110, 0x00, 0xFF, false, "unused"},
  {111, 0x00, 0xFF, false, "SPI_EN 7"},
  {112, 0x00, 0xFF, false, "EnDatNumClks 5-0"},
  {113, 0x00, 0xFF, false, "EnDatDistMT low"},
  {114, 0x00, 0xFF, false, "EnDatDistMT high"},
  {115, 0x00, 0xFF, false, "EnDatPPR byte 0"},
  {116, 0x00, 0xFF, false, "EnDatPPR byte 1"},
  {117, 0x00, 0xFF, false, "EnDatPPR byte 2"},
  {118, 0x00, 0xFF, false, "EnDatPPR byte 3"},
  {119, 0x00, 0x00, true,  "AuxFBComAng low (bits 7-4), AuxFB faults 3-0"},
  {120, 0x00, 0x00, true,  "AuxFBComAng high"},
  {121, 0x00, 0xFF, false, "AFBMitEn 7, AFBHallsDis 3, AFBEnDatEnb 2, AFBDivisorSrc 1, AFBSrc 0"},
  {122, 0x00, 0xFF, false, "unused"},
  {123, 0x00, 0xFF, false, "unused"},
  {124, 0x00, 0xFF, false, "unused"},
  {125, 0x00, 0xFF, false, "unused"},
  {126, 0x00, 0xFF, false, "unused"},
  {127, 0x00, 0xFF, false, "unused"},
}};
// clang-format on

constexpr bool RegisterTableInOrder() {
  // The bound is the array's fixed size, not the number of rows written out. With one row missing
  // the array would still have 128 elements, the last of them zero-filled, and its address 0 would
  // fail against index 127.
  for (std::size_t i = 0; i < kRegisterTable.size(); ++i) {
    // Equality with the index also rules out duplicates, since two rows cannot both match one
    // position. If rows 84 and 85 were swapped, the walk would stop at i = 84 on finding 85.
    if (kRegisterTable[i].address != i) return false;
  }
  return true;
}
// Evaluated by the compiler wherever this header is included, at no run-time cost. It proves the
// order only: a wrong mask, start value or role still builds.
static_assert(RegisterTableInOrder(), "register table rows must be in address order");

}  // namespace velmo::sim
