// Parameter files: the text form of a node's user or manufacturing parameter
// set, with a header that names the set, the logic version, the drive model
// and edition, and the active command units.
#pragma once

#include <cstdint>

#include "velmo/catalogue/catalogue.h"

namespace velmo::files {

// Internal results. Failures are ordinary codes below 10000.
inline constexpr int32_t kReadSuccess = 10099;
// Write success is kWriteSuccessBase + the number of listed variables.
inline constexpr int32_t kWriteSuccessBase = 10000;

// A parameter file holds at most this many parameter lines.
inline constexpr int32_t kMaxParamLines = 150;

// What a successful read gives back from the header.
struct FileHeader {
  int32_t model = 0;
  int32_t controlMode = 0;
  int32_t fileVersion = 0;  // 1 when the version was not interpreted
};

// Reads a user (isMfg false) or manufacturing file into the node's image and
// state (model, drive type, control mode, and without keepVersion the logic
// version). kReadSuccess, or: 31 cannot open, 32 wrong format, 9 unknown
// model, 22 unknown command units, 12 more than 150 parameter lines,
// n x 100 + c for parameter line n refused with code c (n capped at 99, so
// lines 99 to 150 all report 9900 + c and no failure reaches the success
// range), 9900 + c for a failed end-of-set step.
// Values applied before a failure stay applied. header may be null.
int32_t ReadParamFile(const char* fileName, bool isMfg, bool keepVersion, int32_t node,
                      FileHeader* header);

// Writes the header and one line per listed variable from the node's image.
// kWriteSuccessBase + variables.size(), or: 31 cannot create, 22 a control
// mode other than 0 and 1, 21 a variable whose type has no file form. The
// file is written beside the target and renamed over it only on success, so
// a failed write leaves what stood there before.
int32_t WriteParamFile(const char* fileName, catalogue::Selection variables, bool isMfg,
                       int32_t model, int32_t controlMode, int32_t driveType,
                       int32_t commandSource, int32_t node);

// The user set of a node (for node 0 filtered by what the drive's logic
// version supports) and the manufacturing set, in catalogue order.
catalogue::Selection UserFileSet(int32_t node);
catalogue::Selection MfgFileSet();

}  // namespace velmo::files
