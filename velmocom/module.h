// Module state of the server: its instance, the count of live objects and
// locks that DllCanUnloadNow answers from, and the type information that
// IDispatch is built on.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace velmocom {

HINSTANCE ModuleInstance();
// Full path of the server file; false when it cannot be read.
bool ModulePath(wchar_t* path, DWORD size);

void ObjectCreated();
void ObjectDestroyed();
void LockModule();
void UnlockModule();
bool ModuleInUse();

// The type information of IVelmo4 from the type library resource 1 of the
// server file, loaded once; the caller gets its own reference.
HRESULT VelmoTypeInfo(ITypeInfo** info);

}  // namespace velmocom
