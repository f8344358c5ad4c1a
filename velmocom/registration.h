// The server's registry entries under HKEY_CLASSES_ROOT and its type library.
#pragma once

#include <windows.h>

namespace velmocom {

// The ProgIDs and the class key (deleted and written afresh), then the type
// library from resource 1 of the server file.
HRESULT RegisterServer();
// Removes the ProgIDs, the class key (the CLSID key itself stays) and the
// type library's registration.
HRESULT UnregisterServer();

}  // namespace velmocom
