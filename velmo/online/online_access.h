// Single variables of the drive on the link (node 0) in engineering units:
// the generic register path with the value scaling, and the values that do
// not fit it (composed feedback type, command gain and offset from the two
// command levels, the extended fault code, the heat-sink trip point read back,
// the current limits whose encoding follows the logic version, and the
// serial number and firmware version texts).
//
// Conversions use node 0 with the online control mode and online model of
// the node state as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::online {

// Library-wide state of the online access.
struct OnlineAccessState {
  // Motor memory byte 511 as the last firmware version read saw it; decides
  // whether that read sets the DeadBand width again.
  int32_t lastFirmwareByte = 0;
};
// The library's online access state.
OnlineAccessState& AccessState();

// Texts are at most this long; their areas need one byte more.
inline constexpr std::size_t kTextMax = 24;

// The variable's engineering value read from the drive. The name is found in
// any letter case.
int32_t ReadVariableOnline(std::string_view name, double* value);
// Converts the value and writes it to the drive after the register's limit test.
int32_t WriteVariableOnline(std::string_view name, double value);

// The numeric exports: "SerialNum" and "VerLW" (exact spelling) are texts
// and give 8; "FTPass"/"FTFail" come straight from their EEPROM cells.
// PutVariable's exact "OpMode" also refreshes the online control mode: the
// export sends it to the online model (state::SetOpModeOnline) instead.
int32_t GetVariableOnline(std::string_view name, double* value);
int32_t PutVariableOnline(std::string_view name, double value);

// The text values "SerialNum" and "VerLW" (exact spelling; another name gives
// an empty text). The text read is also kept as the library's firmware
// version text. 11 below logic version 3.
int32_t GetStringOnline(std::string_view name, std::string* text);
// Writes "SerialNum" (exact spelling; another name writes nothing). 12 for a
// text longer than 24 characters, 11 below logic version 3.
int32_t PutStringOnline(std::string_view name, std::string_view text);

// A value truncated toward zero as a register number; -2147483648 when it
// has none, which every limit test refuses.
int32_t TruncToRegister(double v);

// Whether the drive's logic version (read live) is 2 or more.
int32_t CheckLogicVersion(uint8_t* yesno);

// The extended fault code of ExtFaults1 (high byte) and ExtFaults2: 0 for no
// bit, k + 1 for bit k alone, 16 + the lowest bit's position for several.
int32_t ExtendedFaultCode(int32_t high, int32_t low);

}  // namespace velmo::online
