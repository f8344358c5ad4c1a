// Composition of the English message of a status code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velmo/catalogue/catalogue.h"

namespace velmo::status {

// The message area every caller provides, NUL included.
inline constexpr std::size_t kMessageSize = 120;

// Writes the message of `code` with its NUL into `text`, at most
// kMessageSize bytes and nothing past the NUL. Variable items are named from
// `names`.
void ComposeMessage(std::int32_t code, const catalogue::Catalogue& names, char* text);

}  // namespace velmo::status
