// Late-bound calls through the type library, with the outputs that script
// clients pass as references to VARIANTs.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace velmocom {

// ITypeInfo::Invoke on instance. An argument given as VT_BYREF|VT_VARIANT
// for a typed pointer parameter (INT*, LONG*, DOUBLE*, BSTR*, BYTE*) is
// passed as a reference to a value of the parameter's own type, which is
// written back into the caller's VARIANT after the call: the type library
// call does not coerce such references itself on every system.
HRESULT InvokeFromTypeInfo(ITypeInfo* info, void* instance, DISPID id, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* bad_argument);

}  // namespace velmocom
