// Process environment.
#pragma once

#include <string>

namespace velmo::platform {

// Value of the environment variable whose name equals name without regard to
// letter case. False when there is none.
bool GetEnvironment(const std::string& name, std::string* value);

}  // namespace velmo::platform
