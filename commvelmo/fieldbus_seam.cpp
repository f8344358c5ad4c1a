#include "commvelmo/fieldbus_seam.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/brelo_functions_v3.h"
#include "commvelmo/fieldbus/brelo_functions_v4.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "commvelmo/serial/serial_link.h"  // kLinkFieldbus
#include "commvelmo/state.h"
#include "platform/environment.h"

namespace velmo::comm {

namespace {

// One generation's part of MotionLibraryTrouble.
std::string GenerationTrouble(const char* variable, CBaseUnitQuorix* adaptor,
                              const std::vector<std::string>& tried, const char* const* names,
                              int count) {
  const std::string folder = EnvironmentText(variable);
  if (folder.empty()) return "";
  std::string text = std::string(variable) + " names " + folder + ": ";
  if (adaptor != nullptr && adaptor->ModuleLoaded()) {
    uint32_t found = 0;
    adaptor->LibraryReady(&found);
    std::string missing;
    for (int i = 0; i < count; ++i) {
      if ((found & (1u << i)) == 0) missing += (missing.empty() ? "" : ", ") + std::string(names[i]);
    }
    return missing.empty() ? "" : text + "its motion library lacks " + missing;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return text + "no such folder";
  std::string files;
  for (const std::string& path : tried) files += (files.empty() ? "" : ", ") + path;
  return text + "no motion library loads from " + files;
}

}  // namespace

std::string MotionLibraryTrouble() {
  const CommState& state = Comm();
  const std::string v3 =
      GenerationTrouble(kInstallDirVariable, state.quorixV3.get(),
                        {V3LibraryPath(EnvironmentText(kInstallDirVariable))}, kV3FunctionNames,
                        kV3FunctionCount);
  const std::string v4 =
      GenerationTrouble(kMdkDirVariable, state.quorixV4.get(),
                        V4LibraryPaths(EnvironmentText(kMdkDirVariable)), kV4FunctionNames,
                        kV4FunctionCount);
  return v3.empty() ? v4 : v4.empty() ? v3 : v3 + "; " + v4;
}

bool UseGeneration4MotionLibrary(const std::string& folder) {
  std::string install;
  std::string mdk;
  const bool hadInstall = platform::GetEnvironment(kInstallDirVariable, &install);
  const bool hadMdk = platform::GetEnvironment(kMdkDirVariable, &mdk);
  if (!platform::SetEnvironment(kInstallDirVariable, "") ||
      !platform::SetEnvironment(kMdkDirVariable, folder)) {
    platform::SetEnvironment(kInstallDirVariable, hadInstall ? install : "");
    platform::SetEnvironment(kMdkDirVariable, hadMdk ? mdk : "");
    return false;
  }
  // The state made afresh closes the serial port and the adaptors of the old
  // one as it goes; the new adaptors load what the environment names now.
  ResetCommState();
  return true;
}

bool FieldbusNodeAnswered() {
  const CommState& state = Comm();
  return state.linkType == kLinkFieldbus && state.fieldbusAdaptor != nullptr &&
         state.fieldbusAdaptor->Connected();
}

int32_t TakeFieldbusRefusal(std::string* text) {
  text->clear();
  CommState& state = Comm();
  if (state.linkType != kLinkFieldbus || state.fieldbusAdaptor == nullptr) return 0;
  CBaseUnitQuorix& adaptor = *state.fieldbusAdaptor;
  const int32_t code = adaptor.LastLibraryError();
  adaptor.ForgetLibraryError();
  char message[CBaseUnitQuorix::kMessageTextSize] = {};
  if (code != 0 && adaptor.LibraryMessage(code, message)) *text = message;
  return code;
}

}  // namespace velmo::comm
