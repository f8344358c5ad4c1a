// Version information of the library file that contains the caller.
#pragma once

#include <string>

namespace velmo::platform {

// Product version of the library's own file: on Windows the ProductVersion
// string of its version resource (first language and code page of its
// translation table), on POSIX the build setting VELMO_PRODUCT_VERSION
// ("2.10.2.0"). False, leaving *version as it was, when there is none.
bool OwnProductVersion(std::string* version);

// Build time text "Mmm d yyyy hh:mm:ss" from the compiler's __DATE__ and
// __TIME__ texts, single blanks between the fields (__DATE__ pads a day below
// 10 with a second blank, which is dropped).
std::string BuildTimeText(const char* date, const char* time);

}  // namespace velmo::platform
