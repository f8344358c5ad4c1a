// The automation object: one CVelmo serves IUnknown, IDispatch and IVelmo to
// IVelmo4 from one table of methods, each forwarding to one Velmo export.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace velmocom {

// Creates an object, aggregated when outer is not null (riid must then be
// IUnknown), and asks it for riid.
HRESULT CreateVelmo(IUnknown* outer, REFIID riid, void** object);

}  // namespace velmocom
