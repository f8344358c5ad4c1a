#include "commvelmo/fieldbus_seam.h"

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "commvelmo/serial/serial_link.h"  // kLinkFieldbus
#include "commvelmo/state.h"
#include "platform/environment.h"

namespace velmo::comm {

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
