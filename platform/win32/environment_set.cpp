// Setting environment variables of this process.

#include <windows.h>

#include "platform/environment.h"

namespace velmo::platform {

bool SetEnvironment(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  return SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str()) != 0;
}

}  // namespace velmo::platform
