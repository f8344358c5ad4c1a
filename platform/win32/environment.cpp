// Environment lookup; Windows compares variable names without regard to case.

#include <windows.h>

#include <vector>

#include "platform/environment.h"

namespace velmo::platform {

bool GetEnvironment(const std::string& name, std::string* value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::vector<char> buf(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (GetLastError() != ERROR_SUCCESS) return false;  // not set
      value->clear();                                      // set, empty
      return true;
    }
    if (n < buf.size()) {
      value->assign(buf.data(), n);
      return true;
    }
    buf.resize(n);  // n counts the terminating NUL
  }
}

}  // namespace velmo::platform
