// The constant table of drive variables, in catalogue order, ending with the
// marker entry. The library works on a copy of it (see Catalogue).
#pragma once

#include <array>
#include <cstddef>

#include "velmo/catalogue/descriptor.h"

namespace velmo::catalogue {

// 159 variables and the end marker.
inline constexpr std::size_t kDescriptorTableSize = 160;

extern const std::array<Descriptor, kDescriptorTableSize> kDescriptorTable;

}  // namespace velmo::catalogue
