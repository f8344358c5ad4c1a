// Run-time loading of DLLs; paths and export names are used as given.

#include "platform/module.h"

#include <windows.h>
#undef FreeModule  // winbase.h's old name for FreeLibrary

namespace velmo::platform {

std::string NativeModulePath(const std::string& path) { return path; }

std::string NativeFunctionName(const char* name) { return name ? name : ""; }

ModuleHandle LoadModule(const std::string& path) {
  if (path.empty()) return nullptr;
  return reinterpret_cast<ModuleHandle>(LoadLibraryA(path.c_str()));
}

void* FindFunction(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace velmo::platform
