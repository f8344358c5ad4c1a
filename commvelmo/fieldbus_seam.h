// Tool seam (tools/velmo may include this header): what the velmo tool needs
// of the fieldbus link beyond the exported functions.
#pragma once

#include <string>

namespace velmo::comm {

// Makes the fieldbus adaptors again, as when the library is loaded with
// ZEK_MDK_DIR naming folder and no ZEK_INSTALL_DIR, so that the generation-4
// motion library in folder is used (the tool's --sim --fieldbus points it at
// its own). Closes the link first. False, with nothing changed, when the
// environment cannot be set.
bool UseGeneration4MotionLibrary(const std::string& folder);

// Whether the fieldbus adaptor in use reached its node when the link was
// opened: opening the fieldbus link succeeds whether or not the node answered.
bool FieldbusNodeAnswered();

// The motion library's own code for the last call it refused on the fieldbus
// link since the last time this was asked (0: none, or not on the fieldbus),
// with its text in *text where the library gives one (else empty). Asking
// forgets the code, so asking before an operation and after it tells what the
// library refused during it.
int32_t TakeFieldbusRefusal(std::string* text);

}  // namespace velmo::comm
