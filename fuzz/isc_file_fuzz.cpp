// Fuzz target: the ISC reader. A file it accepts gives a full image; the
// image written as an ISC file again reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/velmo/flash_files.h"
#include "velmo/programming/isc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace pg = velmo::programming;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pg::IscFile file;
  const int32_t rc = pg::ReadIscFile(text, &file);
  VELMO_FUZZ_CHECK(rc == 1 || rc == 32 || rc == 41 || rc == 42);
  if (rc != 1) return 0;
  VELMO_FUZZ_CHECK(file.image.size() == pg::kIscImageSize);
  VELMO_FUZZ_CHECK(file.dataLines == pg::kIscDataLines);
  const std::string again = velmo::tool::flash::MakeIscFile(file.image);
  pg::IscFile reread;
  VELMO_FUZZ_CHECK(pg::ReadIscFile(again, &reread) == 1);
  VELMO_FUZZ_CHECK(reread.image == file.image);
  return 0;
}
