// Tool seam: the tool's local web server draws its access token here and
// starts the user's browser on its address.
#pragma once

#include <cstddef>
#include <string>

namespace velmo::platform {

// Fills size bytes at data from the operating system's random source (fit
// for secrets). False when the source fails; the bytes are then unusable.
bool RandomBytes(void* data, std::size_t size);

// Starts the user's web browser on url without waiting for it (xdg-open, or
// the Windows shell). False when it could not be started.
bool OpenInBrowser(const std::string& url);

}  // namespace velmo::platform
