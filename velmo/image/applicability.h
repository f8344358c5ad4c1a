// Whether a variable applies to a node's configuration, and whether it is a
// live value. A setup client shows a variable as editable (enabled), greyed
// out (disabled) or not at all (not applicable) by these answers.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::image {

inline constexpr int32_t kEnabled = 1;
inline constexpr int32_t kDisabled = 0;
inline constexpr int32_t kNotApplicable = -1;

// The answer for a node 0 to 6 by the rule that names `name` exactly. Node 0
// reads its link type, OpMode and configuration from the drive, nodes 1 to 6
// from their record and image. Each configuration value is read only when the
// rule gets to it. 23 for a node outside 0 to 6 (*flag untouched); a failing
// OpMode read returns its status with *flag untouched, a later failing read
// its status with *flag of no use.
int32_t ParamEnabled(std::string_view name, int32_t node, int32_t* flag);

inline constexpr int32_t kStatic = 0;
inline constexpr int32_t kDynamic = 1;

// Static (0) or dynamic (1) by exact name and the link type. 25 for a link
// type other than serial or fieldbus (*type untouched).
int32_t ParamStaticOrDynamic(std::string_view name, int32_t* type);

}  // namespace velmo::image
