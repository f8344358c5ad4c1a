// Tool seam: tools/velmo points VELMO_COMn at its virtual drive with it.
// Process environment.
#pragma once

#include <string>

namespace velmo::platform {

// Value of the environment variable whose name equals name without regard to
// letter case. On POSIX, where two variables can differ only in case, the one
// spelled exactly as name wins, else the first in the environment. False when
// there is none (an empty name or one holding '=' names none).
bool GetEnvironment(const std::string& name, std::string* value);

// Sets an environment variable of this process (an empty value clears it).
// Used to point a port number's VELMO_COMn at a device. False on failure.
bool SetEnvironment(const std::string& name, const std::string& value);

}  // namespace velmo::platform
