// Loading of shared libraries at run time.
#pragma once

#include <string>

namespace velmo::platform {

using ModuleHandle = void*;

// Loads the library at path. Paths are given Windows-style; on POSIX they are
// translated by NativeModulePath first. Null on failure.
ModuleHandle LoadModule(const std::string& path);
// The function exported under name, or null. On POSIX a decorated name such as
// "_breloControlCreate@8" is looked up as "breloControlCreate".
void* FindFunction(ModuleHandle module, const char* name);
void FreeModule(ModuleHandle module);

// Windows-style library path to this platform's form: on POSIX backslashes
// become slashes, a ".dll" name becomes ".so" and a folder name's trailing dot
// is dropped; on Windows the path is returned as it is.
std::string NativeModulePath(const std::string& path);
// Decorated export name to the name looked up on this platform.
std::string NativeFunctionName(const char* name);

}  // namespace velmo::platform
