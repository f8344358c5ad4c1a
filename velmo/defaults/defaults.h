// Model defaults: the one operation that turns a default (or parameter-file)
// text into a value of a node's image, and the loaders that apply a model's
// whole user or manufacturing default table to a node.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::defaults {

// Starts a set: forgets the command values of a set that never reached its
// "END" (a file whose reading stopped at a refused line).
void BeginSet();

// Converts one text into the node's image. The exact name "END" closes a set:
// when the set carried CmdGain, CmdOffset or CmdSrc it derives PWMMinus and
// PWMPlus from them, taking any of the three it did not carry from the node
// as it stood before the set; a set that carried none of them leaves the two
// levels as they are. "ILmtMinus"/"ILmtPlus" follow the node's logic
// version, "CmdGain" and "CmdOffset" only note their value for the end of the
// set, "CmdSrc" also notes its value, and "AuxFBType" writes its five flag
// registers.
// Returns 1 when the value is in the image (a value that fails the limit test
// leaves the slot unchanged and still gives 1, except for AuxFBType's flags),
// 8 for an unknown name or a type without a text form, 23 for an enumeration
// text that matches no choice, or the conversion's failure.
int32_t SetFromText(std::string_view name, int32_t controlMode, int32_t model,
                    std::string_view text, int32_t node);

// Apply the user (manufacturing) default table that fits the node's drive
// type and logic version, with the node's model, converted as torque-mode
// values. 1 on success. A failing user row gives 100 x row + code (a model
// that is not one of the eight: 100 x 1 + 9); a failing manufacturing row
// gives its code alone (9 for such a model). A drive type other than 1 or 2
// is returned as it is. Rows applied before a failure stay applied.
int32_t LoadUserDefaults(int32_t node);
int32_t LoadMfgDefaults(int32_t node);

}  // namespace velmo::defaults
