// Where each generation of the motion library is looked for, Windows-style
// (the platform layer translates the paths when it loads them).
#pragma once

#include <string>
#include <vector>

namespace velmo::comm {

inline constexpr const char* kInstallDirVariable = "ZEK_INSTALL_DIR";  // generation 3
inline constexpr const char* kMdkDirVariable = "ZEK_MDK_DIR";          // generation 4

// The value of an environment variable; a missing one reads as empty.
std::string EnvironmentText(const char* name);

// Generation 3: the install folder's value with the library's relative path
// appended as it is, no separator added.
std::string V3LibraryPath(const std::string& installDir);
// Generation 4: the candidates in the order they are tried.
std::vector<std::string> V4LibraryPaths(const std::string& mdkDir);

}  // namespace velmo::comm
