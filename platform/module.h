// Loading of shared libraries at run time.
//
// Library paths and export names are written as on Windows (they come from
// the fieldbus motion library's install folder). On Windows they are used as
// given. On POSIX, NativeModulePath and NativeFunctionName translate them,
// here and nowhere else:
//   - every backslash becomes a slash;
//   - a name's trailing dots are dropped, as Windows path rules drop them
//     ("x.\LIB" is the folder "x/LIB"); the components "." and ".." keep
//     their meaning;
//   - a final name ending in ".dll" (any letter case) ends in ".so" instead:
//     "/opt/x.\YLT\LIB\brelovc60.dll" -> "/opt/x/YLT/LIB/brelovc60.so";
//   - a decorated export name "_name@8" or "name@8" is looked up as "name":
//     one leading underscore and the "@<digits>" suffix are removed only when
//     the suffix is there; other names are looked up unchanged.
#pragma once

#include <string>

namespace velmo::platform {

using ModuleHandle = void*;

// Loads the library at path (translated by NativeModulePath). Null on failure.
ModuleHandle LoadModule(const std::string& path);
// The function exported under name (translated by NativeFunctionName), or null.
void* FindFunction(ModuleHandle module, const char* name);
// Releases a handle of LoadModule; null is ignored.
void FreeModule(ModuleHandle module);

// Windows-style library path to this platform's form (see above).
std::string NativeModulePath(const std::string& path);
// Export name as looked up on this platform (see above).
std::string NativeFunctionName(const char* name);

}  // namespace velmo::platform
