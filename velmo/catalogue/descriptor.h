// One row of the variable catalogue: what the library knows about a drive
// variable without asking the drive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmo::catalogue {

// The sixteen yes/no properties of a variable, by their index in `flags`.
enum class Flag : std::uint8_t {
  readOnly = 0,             // the user cannot set it (Command's is rewritten by the link type)
  userParam = 1,            // 1 user parameter, 0 manufacturing parameter or variable
  paramSet = 2,             // belongs to a stored parameter set
  fieldbusWrite = 3,        // written to the drive also over the fieldbus
  serialVisible = 4,        // shown to the user on the serial link
  fieldbusVisible = 5,      // shown to the user on the fieldbus
  statusVar = 6,            // a read-back status variable
  tqkSelectable = 7,        // motor parameter the drive may take from the feedback device
  tqkSelector = 8,          // the variable that makes that choice (SelTQKParam)
  enabledUnchangeable = 9,  // may not change while the drive is enabled
  flag10 = 10,              // set on most variables; nothing reads it
  standard = 11,            // a standard catalogue name
  nonVolatile = 12,         // kept in the drive's non-volatile memory
  driveTransfer = 13,       // moved when the working registers are read or written as a set
  reserved14 = 14,
  reserved15 = 15,
};

inline constexpr std::size_t kFlagCount = 16;

struct Descriptor {
  const char* name;         // standard spelling; nullptr for the end marker
  std::int32_t refNumber;   // informational only
  std::array<std::uint8_t, kFlagCount> flags;  // 0 or 1, indexed by Flag
  std::int32_t minLogicVersion;                // oldest LogicVer that has it: 2, 3 or 4
  std::int32_t datatype;                       // conversion code
  // Unit text by display context: 0 not torque, 1 torque, 2 not torque with
  // PWM command input (CmdSrc 1), 3 torque with PWM command input.
  std::array<const char*, 4> units;
  const char* description;

  constexpr bool Has(Flag f) const { return flags[static_cast<std::size_t>(f)] != 0; }
  constexpr bool IsEndMarker() const { return name == nullptr; }
};

}  // namespace velmo::catalogue
