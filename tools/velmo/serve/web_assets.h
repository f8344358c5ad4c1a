// The commissioning page's files (tools/velmo/web/), built into the tool by
// cmake/EmbedWebFiles.cmake, so that the page needs no files at run time.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmo::tool::serve {

struct WebAsset {
  const char* path;  // as requested: "/", "/app.js"
  const char* type;  // its Content-Type
  const unsigned char* data;
  std::size_t size;
};

// The file served at path, or null.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace velmo::tool::serve
