/*
 * Reads and writes drive variables by name, in engineering units or as text. The catalogue
 * datatype decides whether a value is one raw register, one scaled register or something composed
 * from several. The Get and Put functions stand in front and sort out names kept in EEPROM cells
 * or motor memory. Current limits change datatype with the drive's logic version, so that is
 * refreshed before the descriptor is looked up. Sequences stop at the first failing access and
 * return its code.
 */
#include "velmo/online/online_access.h"

#include <cmath>

#include "commvelmo.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/online/register_map.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/node_state.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::online {

namespace {

using namespace velmo::status;

constexpr int32_t kDriveNode = 0;

// EEPROM cells of the final-test counters and the serial number text.
constexpr int32_t kCellFTPass = 42;
constexpr int32_t kCellFTFail = 43;
constexpr int32_t kCellSerialFirst = 255;
constexpr int32_t kSerialCells = 24;  // cells 255 down to 232
constexpr int32_t kSerialTag = 127;

// Motor memory bytes of the firmware version, read from the top down.
constexpr int32_t kFirmwareMajor = 511;
constexpr int32_t kFirmwareMinor = 510;
constexpr int32_t kFirmwareLetter = 509;


// The stored node state is used, so conversions depend on it having been set for the connected
// drive.
int32_t ControlMode() { return state::Nodes().onlineControlMode; }
int32_t Model() { return state::Nodes().onlineModel; }

// The current limits change their encoding at logic version 3: below it a
// 2-bit code (datatype 1), from it a scaled percentage. A failed LogicVer
// read leaves the datatype and layout as they are.
void CurrentLimitsForRead(std::string_view name) {
  const bool plus = name == "ILmtPlus";
  if (!plus && name != "ILmtMinus") return;
  int32_t lv = 0;
  // Read raw, with no conversion. Any other route through ReadVariableOnline would call this
  // function again for the new name.
  if (ReadLiveRaw("LogicVer", &lv) != kSuccess) return;
  catalogue::Cat().SetDatatype(name, lv < 3 ? 1 : (plus ? 44 : 43));
  if (plus) {
    SetILmtPlusLayout(lv);
  } else {
    SetILmtMinusLayout(lv);
  }
}

void CurrentLimitsForWrite(std::string_view name) {
  const bool plus = name == "ILmtPlus";
  if (!plus && name != "ILmtMinus") return;
  double lv = 0;
  // This enters ReadVariableOnline, whose own current-limit step returns at once for "LogicVer",
  // so there is no endless recursion.
  if (ReadVariableOnline("LogicVer", &lv) != kSuccess) return;
  // From logic version 3 the scaled datatype and layout are put back as
  // well, so that a drive of logic version 2 seen earlier cannot leave its
  // 2-bit encoding and limits behind.
  const int32_t version = static_cast<int32_t>(lv);
  catalogue::Cat().SetDatatype(name, version < 3 ? 1 : (plus ? 44 : 43));
  // Below version 3 only the datatype changes here; the layout is left alone, unlike in
  // CurrentLimitsForRead.
  if (version < 3) return;
  if (plus) {
    SetILmtPlusLayout(version);
  } else {
    SetILmtMinusLayout(version);
  }
}

// Gain and offset both depend on the two levels and the command source, so all three are read
// together.
int32_t ReadLevels(int32_t* plus, int32_t* minus, int32_t* cmdSrc) {
  if (int32_t st = ReadLiveRaw("PWMMinus", minus); st != kSuccess) return st;
  if (int32_t st = ReadLiveRaw("PWMPlus", plus); st != kSuccess) return st;
  return ReadLiveRaw("CmdSrc", cmdSrc);
}

// Both levels are computed before either is written, so a gain or offset that cannot be converted
// leaves the registers as they were.
int32_t WriteLevels(double gain, double offset, int32_t cmdSrc) {
  const int32_t c = ControlMode();
  int32_t plus = 0;
  int32_t minus = 0;
  if (int32_t st = PlusLevelFromGainOffset(gain, offset, cmdSrc, c, Model(), &plus);
      st != kSuccess) {
    return st;
  }
  if (int32_t st = MinusLevelFromGainOffset(gain, offset, cmdSrc, c, Model(), &minus);
      st != kSuccess) {
    return st;
  }
  if (int32_t st = WriteLiveChecked("PWMMinus", minus, c); st != kSuccess) return st;
  return WriteLiveChecked("PWMPlus", plus, c);
}

int32_t LogicVersionAtLeast3() {
  double lv = 0;
  if (int32_t st = ReadVariableOnline("LOGICVER", &lv); st != kSuccess) return st;
  return lv < 3 ? kWrongLogicVersion : kSuccess;
}

int32_t ReadSerialNumber(std::string* text) {
  for (int32_t k = 0; k < kSerialCells; ++k) {
    int32_t tag = 0;
    int32_t data = 0;
    if (int32_t st = GetVarFromEEPROM(kCellSerialFirst - k, &tag, &data); st != kSuccess) return st;
    // Either value ends the text: PutStringOnline fills unused cells with 255. "AB" sits in cells
    // 255 and 254, and cell 253 stops the loop.
    if (data == 0 || data == 255) break;
    text->push_back(static_cast<char>(data));
  }
  return kSuccess;
}

int32_t ReadFirmwareVersion(std::string* text) {
  double address = 0;
  // Saved here and written back at the end, so that reading the version leaves this register as it
  // was found.
  if (int32_t st = ReadVariableOnline("MTRAddress", &address); st != kSuccess) return st;
  int32_t major = 0;
  int32_t minor = 0;
  int32_t letter = 0;
  if (int32_t st = ReadMotorByteExt(kFirmwareMajor, &major); st != kSuccess) return st;
  if (int32_t st = ReadMotorByteExt(kFirmwareMinor, &minor); st != kSuccess) return st;
  if (int32_t st = ReadMotorByteExt(kFirmwareLetter, &letter); st != kSuccess) return st;

  // A reference into the shared access state, so the assignment below is remembered between calls.
  // The dead band width is set again only when the major byte has changed.
  int32_t& last = AccessState().lastFirmwareByte;
  if (major >= 128 && major <= 254) {
    // Special firmware: "S", then the character major - 80.
    text->push_back('S');
    // Major 145 gives the character 65, so the text begins "SA.".
    text->push_back(static_cast<char>(major - 80));
    text->push_back('.');
    if (major != last) SetDeadBandWidth(1);
  } else {
    // Majors 3 to 127 select width 2; 0 to 2 and 255 select width 1.
    if (major != last) SetDeadBandWidth(major >= 3 && major <= 127 ? 2 : 1);
    *text += std::to_string(major);
    text->push_back('.');
  }
  last = major;
  // Minor and letter take one character each: major 3, minor 2 and letter 13 give "3.2N". A minor
  // of 10 would show as ":", the character after "9".
  text->push_back(static_cast<char>(static_cast<uint8_t>('0' + minor)));
  text->push_back(static_cast<char>(static_cast<uint8_t>('A' + letter)));
  return WriteVariableOnline("MTRAddress", address);
}

}  // namespace

int32_t ExtendedFaultCode(int32_t high, int32_t low) {
  // Joins the two bytes into 16 fault bits. Zero must return before the loop, which would
  // otherwise find no set bit to stop at.
  const uint32_t c = (static_cast<uint32_t>(high) * 256u + static_cast<uint32_t>(low)) & 0xFFFFu;
  if (c == 0) return 0;
  int32_t lowest = 0;
  while (((c >> lowest) & 1u) == 0) ++lowest;
  // Clearing the lowest set bit leaves zero only when it was the single one. High 1 and low 0 set
  // bit 8 alone, which gives 9.
  if ((c & (c - 1)) == 0) return lowest + 1;  // one bit
  return 16 + lowest;
}

// The datatype picks one branch, and the output is stored only when that branch has succeeded. The
// current-limit refresh comes before FindVar because it can change the datatype used below.
int32_t ReadVariableOnline(std::string_view name, double* value) {
  CurrentLimitsForRead(name);
  const catalogue::Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return kInvalidParameter;
  const int32_t dt = d->datatype;
  const int32_t c = ControlMode();

  if (dt >= 0 && dt <= 2) {
    int32_t raw = 0;
    if (int32_t st = ReadLiveRaw(name, &raw); st != kSuccess) return st;
    *value = raw;
    return kSuccess;
  }
  if (dt == 3) {
    // The type is not a register of its own: five separate flags are read and combined into one
    // number.
    int32_t hallsDis = 0, divisorSrc = 0, enDatEnb = 0, src = 0, mitEn = 0;
    if (int32_t st = ReadLiveRaw("AFBHallsDis", &hallsDis); st != kSuccess) return st;
    if (int32_t st = ReadLiveRaw("AFBDivisorSrc", &divisorSrc); st != kSuccess) return st;
    if (int32_t st = ReadLiveRaw("AFBEnDatEnb", &enDatEnb); st != kSuccess) return st;
    if (int32_t st = ReadLiveRaw("AFBSrc", &src); st != kSuccess) return st;
    if (int32_t st = ReadLiveRaw("AFBMitEn", &mitEn); st != kSuccess) return st;
    int32_t type = -1;
    AuxFBTypeFromFlags(mitEn, hallsDis, divisorSrc, enDatEnb, src, &type);
    *value = type;
    return kSuccess;
  }
  // Types 603 and 604 are read like ordinary scaled registers, though WriteVariableOnline has to
  // treat them as a pair.
  if ((dt >= 10 && dt <= 599) || dt == 603 || dt == 604 || dt == 752) {
    const RegEntry* entry = FindRegEntry(name);
    // Noted before the first read. The entry points to the live register description, so a later
    // look at it shows a width set by the conversion.
    const int32_t widthBefore = entry != nullptr ? entry->bitWidth : 0;
    int32_t raw = 0;
    if (int32_t st = ReadLiveRaw(name, &raw); st != kSuccess) return st;
    double v = 0;
    if (int32_t st = RawToEngineering(dt, c, Model(), raw, kDriveNode, &v); st != kSuccess) {
      return st;
    }
    // The DeadBand conversion learns the register's width from the motor
    // memory; a read made at the width it had before would give a wrong
    // value, so when the width changed the register is read again.
    if (dt == 14 && entry != nullptr && entry->bitWidth != widthBefore) {
      if (int32_t st = ReadLiveRaw(name, &raw); st != kSuccess) return st;
      if (int32_t st = RawToEngineering(dt, c, Model(), raw, kDriveNode, &v); st != kSuccess) {
        return st;
      }
    }
    *value = v;
    return kSuccess;
  }
  // Gain and offset come from the same readings; only the final formula differs.
  if (dt == 601 || dt == 602) {
    int32_t plus = 0, minus = 0, cmdSrc = 0;
    if (int32_t st = ReadLevels(&plus, &minus, &cmdSrc); st != kSuccess) return st;
    double v = 0;
    const int32_t st = dt == 601 ? CmdGainFromLevels(plus, minus, cmdSrc, c, Model(), &v)
                                 : CmdOffsetFromLevels(plus, minus, cmdSrc, c, Model(), &v);
    if (st != kSuccess) return st;
    *value = v;
    return kSuccess;
  }
  if (dt == 701) {
    int32_t high = 0, low = 0;
    if (int32_t st = ReadLiveRaw("ExtFaults1", &high); st != kSuccess) return st;
    if (int32_t st = ReadLiveRaw("ExtFaults2", &low); st != kSuccess) return st;
    *value = ExtendedFaultCode(high, low);
    return kSuccess;
  }
  if (dt == 751) {
    int32_t raw = 0;
    // The register is fixed, whatever name was asked for, and its raw value is converted with the
    // rules of datatype 51.
    if (int32_t st = ReadLiveRaw("HstSet", &raw); st != kSuccess) return st;
    double v = 0;
    if (int32_t st = RawToEngineering(51, c, Model(), raw, kDriveNode, &v); st != kSuccess) {
      return st;
    }
    *value = v;
    return kSuccess;
  }
  return kWrongDataType;
}

// Mirrors ReadVariableOnline, with converted values going out through WriteLiveChecked. Composed
// values are worked out in full before the first register is written.
int32_t WriteVariableOnline(std::string_view name, double value) {
  CurrentLimitsForWrite(name);
  const catalogue::Descriptor* d = catalogue::Cat().FindVar(name);
  if (d == nullptr) return kInvalidParameter;
  const int32_t dt = d->datatype;
  const int32_t c = ControlMode();

  if (dt >= 0 && dt <= 2) return WriteLiveChecked(name, TruncToRegister(value), c);
  if (dt == 3) {
    AuxFBFlags f;
    // A type with no matching flags is refused here, before any of the five registers changes.
    if (int32_t st = AuxFBTypeToFlags(value, &f); st != kSuccess) return st;
    if (int32_t st = WriteLiveChecked("AFBMitEn", f.mitEn, c); st != kSuccess) return st;
    if (int32_t st = WriteLiveChecked("AFBHallsDis", f.hallsDis, c); st != kSuccess) return st;
    if (int32_t st = WriteLiveChecked("AFBDivisorSrc", f.divisorSrc, c); st != kSuccess) return st;
    if (int32_t st = WriteLiveChecked("AFBEnDatEnb", f.enDatEnb, c); st != kSuccess) return st;
    return WriteLiveChecked("AFBSrc", f.src, c);
  }
  if ((dt >= 10 && dt <= 599) || dt == 752) {
    int32_t raw = 0;
    if (int32_t st = EngineeringToRaw(dt, c, Model(), value, kDriveNode, &raw); st != kSuccess) {
      return st;
    }
    return WriteLiveChecked(name, raw, c);
  }
  // Gain and offset share both level registers, so changing one means rewriting both. The present
  // value of the other is derived from the current levels first and passed on, which keeps it in
  // place.
  if (dt == 601 || dt == 602) {
    int32_t plus = 0, minus = 0, cmdSrc = 0;
    if (int32_t st = ReadLevels(&plus, &minus, &cmdSrc); st != kSuccess) return st;
    double kept = 0;
    const int32_t st = dt == 601 ? CmdOffsetFromLevels(plus, minus, cmdSrc, c, Model(), &kept)
                                 : CmdGainFromLevels(plus, minus, cmdSrc, c, Model(), &kept);
    if (st != kSuccess) return st;
    return dt == 601 ? WriteLevels(value, kept, cmdSrc) : WriteLevels(kept, value, cmdSrc);
  }
  if (dt == 603 || dt == 604) {
    // The two levels are written as a pair, PWMMinus first.
    int32_t raw = 0;
    if (int32_t st = EngineeringToRaw(dt, c, Model(), value, kDriveNode, &raw); st != kSuccess) {
      return st;
    }
    int32_t other = 0;
    // The partner level is read raw and written back unconverted, so it suffers no rounding. Type
    // 603 carries the minus level and 604 the plus level.
    if (int32_t st = ReadLiveRaw(dt == 603 ? "PWMPlus" : "PWMMinus", &other); st != kSuccess) {
      return st;
    }
    const int32_t minus = dt == 603 ? raw : other;
    const int32_t plus = dt == 603 ? other : raw;
    if (int32_t st = WriteLiveChecked("PWMMinus", minus, c); st != kSuccess) return st;
    return WriteLiveChecked("PWMPlus", plus, c);
  }
  // Types 701 and 751 end up here, so extended faults and the "HstSet" value can be read but not
  // written.
  return kWrongDataType;
}

int32_t TruncToRegister(double v) {
  const double t = std::trunc(v);
  // The negated test also catches NaN, which fails both comparisons. Casting such a value would be
  // undefined, so the lowest 32-bit number is returned. In range, 12.9 becomes 12 and -12.9
  // becomes -12.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return -2147483647 - 1;
  return static_cast<int32_t>(t);
}

int32_t GetVariableOnline(std::string_view name, double* value) {
  // These two are texts with no numeric value; GetStringOnline reads them.
  if (name == "SerialNum" || name == "VerLW") return kInvalidParameter;
  if (name == "FTPass" || name == "FTFail") {
    int32_t tag = 0;
    int32_t data = 0;
    // The final-test counters lie in EEPROM cells and not in registers, so they bypass the
    // catalogue and its scaling.
    const int32_t st = GetVarFromEEPROM(name == "FTPass" ? kCellFTPass : kCellFTFail, &tag, &data);
    if (st != kSuccess) return st;
    *value = data;
    return kSuccess;
  }
  return ReadVariableOnline(name, value);
}

int32_t PutVariableOnline(std::string_view name, double value) {
  if (name == "SerialNum" || name == "VerLW") return kInvalidParameter;
  return WriteVariableOnline(name, value);
}

int32_t GetStringOnline(std::string_view name, std::string* text) {
  if (int32_t st = LogicVersionAtLeast3(); st != kSuccess) return st;
  // Built apart from the caller's string, which stays unchanged when a read fails halfway.
  std::string result;
  if (name == "SerialNum") {
    if (int32_t st = ReadSerialNumber(&result); st != kSuccess) return st;
  } else if (name == "VerLW") {
    if (int32_t st = ReadFirmwareVersion(&result); st != kSuccess) return st;
  }
  // A firmware byte can compose a NUL ('0' + 208, 'A' + 191): the text ends
  // there, for the caller and for the stored firmware version text alike.
  if (const std::size_t end = result.find('\0'); end != std::string::npos) result.resize(end);
  state::Nodes().firmwareVersionText = result;
  *text = std::move(result);
  return kSuccess;
}

int32_t PutStringOnline(std::string_view name, std::string_view text) {
  if (int32_t st = LogicVersionAtLeast3(); st != kSuccess) return st;
  if (text.size() > kTextMax) return kLimitExceeded;
  // Other names are accepted without writing anything, but only after the version and length
  // checks.
  if (name != "SerialNum") return kSuccess;
  // The counter is shared by both loops, so the filling starts right after the last character.
  int32_t k = 0;
  for (; k < static_cast<int32_t>(text.size()); ++k) {
    // Taken as a signed byte: a character above 127 is refused by the cell write.
    const int32_t ch = static_cast<signed char>(text[static_cast<std::size_t>(k)]);
    if (int32_t st = PutVarToEEPROM(kCellSerialFirst - k, kSerialTag, ch); st != kSuccess) {
      return st;
    }
  }
  // Unused cells are overwritten so that the tail of a longer old number cannot show through. For
  // "AB12" the characters take cells 255 to 252, and 251 down to 232 receive 255.
  for (; k < kSerialCells; ++k) {
    if (int32_t st = PutVarToEEPROM(kCellSerialFirst - k, kSerialTag, 255); st != kSuccess) {
      return st;
    }
  }
  return kSuccess;
}

// The threshold is 2 here, while the text functions ask for 3. A failed read answers 0 as well, so
// the result code must be checked to tell it from an old drive.
int32_t CheckLogicVersion(uint8_t* yesno) {
  double lv = 0;
  if (int32_t st = ReadVariableOnline("LogicVer", &lv); st != kSuccess) {
    *yesno = 0;
    return st;
  }
  *yesno = lv >= 2 ? 1 : 0;
  return kSuccess;
}

}  // namespace velmo::online
