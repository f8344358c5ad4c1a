// Fuzz target: the I00 reader and its header reader. The first input byte
// picks the file name (which can give the logic version); the rest is the
// file. An accepted file written out again reads back to the same image and
// logic version, and the header reader agrees with the full reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/velmo/flash_files.h"
#include "velmo/programming/i00_file.h"

namespace {

constexpr const char* kNames[] = {"fuzz.i00", "ABC-DEF004-GH.i00", "ABC-DEF003-GH.I00", "a/b.isc",
                                  "", "ABC-DEFxyz-GH.i00", "ABC-DEF999-GH.i00", "x.i00.i00"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace pg = velmo::programming;
  if (size == 0) return 0;
  const std::string_view name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  int32_t headerVersion = -2;
  const int32_t header = pg::ReadI00Header(text, name, &headerVersion);
  VELMO_FUZZ_CHECK(header == 1 || header == 32);

  pg::I00File file;
  const int32_t rc = pg::ReadI00File(text, name, &file);
  VELMO_FUZZ_CHECK(rc == 1 || rc == 32 || rc == 43);
  if (rc != 1) return 0;
  VELMO_FUZZ_CHECK(header == 1);
  VELMO_FUZZ_CHECK(headerVersion == file.logicVersion);
  VELMO_FUZZ_CHECK(file.image.size() == pg::kI00ImageSize);

  // Written with its version in line 3 when it has one, under a neutral name.
  const std::string again = velmo::tool::flash::MakeI00File(file.image, file.logicVersion);
  pg::I00File reread;
  VELMO_FUZZ_CHECK(pg::ReadI00File(again, "fuzz.i00", &reread) == 1);
  VELMO_FUZZ_CHECK(reread.image == file.image);
  VELMO_FUZZ_CHECK(reread.logicVersion == file.logicVersion);
  return 0;
}
