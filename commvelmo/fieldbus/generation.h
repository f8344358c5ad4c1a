// Which generation of the motion library to use, chosen afresh on every
// call from whether the two environment variables are empty.
#pragma once

#include <cstdint>

namespace velmo::comm {

class CBaseUnitQuorix;

inline constexpr int32_t kNoGeneration = 0;

// 3, 4 or kNoGeneration. With both variables set, 3 only when quorixVersion
// is given and holds 3.
int32_t ChooseGeneration(bool installDirSet, bool mdkDirSet, const int32_t* quorixVersion);
// The same, reading the environment.
int32_t ChooseGeneration(const int32_t* quorixVersion);

// The process-wide adaptor of a generation, or null.
CBaseUnitQuorix* AdaptorForGeneration(int32_t generation);

}  // namespace velmo::comm
