// Setting environment variables of this process.

#include <stdlib.h>

#include "platform/environment.h"

namespace velmo::platform {

bool SetEnvironment(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  if (value.empty()) return unsetenv(name.c_str()) == 0;
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace velmo::platform
