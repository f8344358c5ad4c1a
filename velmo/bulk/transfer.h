// Whole-set transfers between the current node's image and the drive on the
// link: its live registers and its EEPROM cells.
//
// The loops follow the inner convention of the status codes: a failure below
// 10000 as the failing step gave it, or 10000 plus a count on success. The
// set operations add their context to a failure and give 1 for success.
#pragma once

#include <cstdint>
#include <string>

#include "velmo/catalogue/catalogue.h"

namespace velmo::bulk {

using catalogue::Selection;

// Loops for node n (1 to 6 selects that node's slots, anything else node 0's).
// Read loops: the drive's model and control mode become node n's (and the
// online ones), the live read also takes switch S2-1; then every variable
// that the drive's LogicVer has is loaded into its slot. 10000 + the number
// of variables walked.
int32_t LiveReadLoop(const Selection& selection, int32_t node);
int32_t NvReadLoop(const Selection& selection, int32_t node);
// Live write: only the variables the drive's version rules support, each
// re-encoded for the drive's logic version around its write; a read-back
// mismatch of a motor parameter the drive may take from the feedback device
// does not stop it. 10000 + the number written. An offline node's DeadBand
// that cannot be re-encoded for the drive (23, or 80000 + c for the node's
// state) stops both write loops.
int32_t LiveWriteLoop(const Selection& selection, int32_t node);
// EEPROM write of every variable the drive's LogicVer has. 10000 + the
// number walked, or the failure of the last logic re-encoding undone (which
// may be a composed 80000 + c when the node's state could not be read).
int32_t NvWriteLoop(const Selection& selection, int32_t node);
// What a set operation returns for an EEPROM write loop's result: 1 for its
// success, 40000 + r for a plain failure r, and a composed failure (80000 +
// c) as it is, never as a success.
int32_t NvWriteResult(int32_t loop);

// The highest EEPROM cell any register map entry uses (a BiQuad coefficient
// takes four cells from its own upward), or -1 for none.
int32_t HighestUsedCell();
// Erases every cell above the highest used one up to 230, asking again once
// when the drive answers 2. 1, or the first other answer.
inline constexpr int32_t kLastErasableCell = 230;
int32_t EraseUnusedNV();

enum class ParamSet { kUser, kMfg };

// The selections of the set operations.
Selection ReadSelection(ParamSet set);   // all drive parameters, or the manufacturing ones
Selection WriteSelection(ParamSet set);  // user (fieldbus variant on the fieldbus) or manufacturing

// The eight set operations on the current node: 1 or the loop's failure with
// the context of the operation (10000 live read, 20000 live write, 30000
// EEPROM read, 40000 EEPROM write; 80000 + c when the model read before a live
// read fails, or from a write when the node's state could not be read).
int32_t ReadFromDrive(ParamSet set);
int32_t WriteToDrive(ParamSet set);
int32_t ReadFromNV(ParamSet set);
int32_t WriteToNV(ParamSet set);

}  // namespace velmo::bulk
