/*
 * Reads the folder settings and builds library paths by plain text joining, without checking that
 * a folder or file exists.
 */
#include "commvelmo/fieldbus/library_paths.h"

#include "platform/environment.h"

namespace velmo::comm {

std::string EnvironmentText(const char* name) {
  std::string value;
  if (!platform::GetEnvironment(name, &value)) value.clear();
  return value;
}

std::string V3LibraryPath(const std::string& installDir) {
  return installDir + ".\\YLT\\LIB\\WINNT\\MSVC\\RELEASE\\brelovc60.dll";
}

std::vector<std::string> V4LibraryPaths(const std::string& mdkDir) {
  std::string folder = mdkDir;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += "Win32\\";
  return {folder + "brelovc100.dll", folder + "brelovc80.dll"};
}

}  // namespace velmo::comm
