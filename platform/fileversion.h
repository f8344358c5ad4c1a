// Version information of the library file that contains the caller.
#pragma once

#include <string>

namespace velmo::platform {

// Product version of the library's own file (on Windows from its version
// resource). False when the file carries none.
bool OwnProductVersion(std::string* version);

// Build time text "Mmm d yyyy hh:mm:ss" from the compiler's __DATE__ and __TIME__ texts.
std::string BuildTimeText(const char* date, const char* time);

}  // namespace velmo::platform
