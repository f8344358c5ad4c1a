/*
 * Forwards late-bound calls to ITypeInfo::Invoke and steps in only when an argument is a reference
 * to a VARIANT. The parameter types are then looked up in the type information, and each such
 * argument whose parameter points to an adaptable type is redirected to a temporary value of that
 * type. After the call the temporaries move into the caller's VARIANTs, or are cleared if the call
 * failed. The caller's argument array itself is copied, not changed.
 */
#include "dispatch.h"

#include <vector>

namespace velmocom {
namespace {

// The vtable interface of a dual interface's type information.
HRESULT InterfaceOf(ITypeInfo* info, ITypeInfo** out) {
  *out = nullptr;
  TYPEATTR* attributes = nullptr;
  HRESULT hr = info->GetTypeAttr(&attributes);
  if (FAILED(hr)) return hr;
  const TYPEKIND kind = attributes->typekind;
  info->ReleaseTypeAttr(attributes);
  if (kind == TKIND_INTERFACE) {
    info->AddRef();
    *out = info;
    return S_OK;
  }
  HREFTYPE reference = 0;
  // Index -1 asks a dual interface's dispatch description for its vtable counterpart, whose
  // parameters show the real pointer types.
  hr = info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference);
  if (FAILED(hr)) return hr;
  return info->GetRefTypeInfo(reference, out);
}

// The parameter types of method id, searched in the interface and those it
// derives from; false when none has it.
bool ParameterTypes(ITypeInfo* info, DISPID id, std::vector<VARTYPE>* pointee, std::vector<USHORT>* param_flags) {
  ITypeInfo* current = nullptr;
  if (FAILED(InterfaceOf(info, &current))) return false;
  bool found = false;
  while (current && !found) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(current->GetTypeAttr(&attributes))) break;
    const WORD functions = attributes->cFuncs;
    const WORD bases = attributes->cImplTypes;
    const bool is_dispatch = IsEqualGUID(attributes->guid, IID_IDispatch);
    current->ReleaseTypeAttr(attributes);
    // IDispatch's own methods are not searched; reaching it ends the walk with found still false.
    if (is_dispatch) break;
    for (UINT i = 0; i < functions && !found; ++i) {
      FUNCDESC* function = nullptr;
      if (FAILED(current->GetFuncDesc(i, &function))) continue;
      if (function->memid == id) {
        found = true;
        for (SHORT p = 0; p < function->cParams; ++p) {
          const ELEMDESC& element = function->lprgelemdescParam[p];
          const TYPEDESC& type = element.tdesc;
          // One entry per parameter keeps both lists aligned with the positions; VT_EMPTY marks a
          // parameter that is no pointer, which Adaptable then refuses.
          pointee->push_back(type.vt == VT_PTR && type.lptdesc ? type.lptdesc->vt : static_cast<VARTYPE>(VT_EMPTY));
          param_flags->push_back(element.paramdesc.wParamFlags);
        }
      }
      current->ReleaseFuncDesc(function);
    }
    ITypeInfo* base = nullptr;
    HREFTYPE reference = 0;
    if (!found && bases > 0 && SUCCEEDED(current->GetRefTypeOfImplType(0, &reference))) {
      current->GetRefTypeInfo(reference, &base);
    }
    current->Release();
    current = base;
  }
  if (current) current->Release();
  return found;
}

bool Adaptable(VARTYPE type) {
  return type == VT_INT || type == VT_I4 || type == VT_R8 || type == VT_BSTR || type == VT_UI1;
}

}  // namespace

HRESULT InvokeFromTypeInfo(ITypeInfo* info, void* instance, DISPID id, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* bad_argument) {
  bool by_variant = false;
  if (params && params->rgvarg) {
    for (UINT j = 0; j < params->cArgs; ++j) {
      by_variant = by_variant || V_VT(&params->rgvarg[j]) == (VT_BYREF | VT_VARIANT);
    }
  }
  if (!by_variant) return info->Invoke(instance, id, flags, params, result, exception, bad_argument);

  std::vector<VARTYPE> pointee;
  std::vector<USHORT> param_flags;
  try {
    if (!ParameterTypes(info, id, &pointee, &param_flags)) {
      return info->Invoke(instance, id, flags, params, result, exception, bad_argument);
    }
    std::vector<VARIANTARG> arguments(params->rgvarg, params->rgvarg + params->cArgs);
    std::vector<VARIANT> values(params->cArgs);
    std::vector<bool> adapted(params->cArgs, false);
    HRESULT hr = S_OK;
    for (UINT j = 0; j < params->cArgs && SUCCEEDED(hr); ++j) {
      VariantInit(&values[j]);
      if (V_VT(&arguments[j]) != (VT_BYREF | VT_VARIANT)) continue;
      // rgvarg holds the named arguments first, then the positional ones last to first.
      const LONG position = j < params->cNamedArgs ? params->rgdispidNamedArgs[j]
                                                  : static_cast<LONG>(params->cArgs - 1 - j);
      // With three positional arguments, j = 0 is position 2 and j = 2 is position 0. A named
      // argument's DISPID is its position; a negative one, such as DISPID_PROPERTYPUT, has no
      // entry in the lists.
      if (position < 0 || static_cast<size_t>(position) >= pointee.size()) continue;
      VARTYPE type = pointee[static_cast<size_t>(position)];
      if (!Adaptable(type)) continue;
      if (type == VT_INT) type = VT_I4;  // the same 32 bits, in the form the call expects
      VARIANT* given = V_VARIANTREF(&arguments[j]);
      if (!given) continue;
      // An input is converted up front, so a value that cannot become the parameter's type ends
      // the call before the method runs.
      if (param_flags[static_cast<size_t>(position)] & PARAMFLAG_FIN) {
        hr = VariantChangeType(&values[j], given, 0, type);
        if (FAILED(hr)) {
          if (bad_argument) *bad_argument = j;
          break;
        }
      } else {
        // An output starts as zero: all eight bytes are cleared, which makes a BSTR null and a
        // DOUBLE 0.
        V_VT(&values[j]) = type;
        V_I8(&values[j]) = 0;
      }
      V_VT(&arguments[j]) = static_cast<VARTYPE>(VT_BYREF | type);
      // The VARIANT's value members share one address, so this pointer fits each of the adaptable
      // types. The vector is not resized afterwards, which keeps the pointer valid through the
      // call.
      V_BYREF(&arguments[j]) = &V_I8(&values[j]);
      adapted[j] = true;
    }
    if (SUCCEEDED(hr)) {
      DISPPARAMS call = *params;
      call.rgvarg = arguments.data();
      hr = info->Invoke(instance, id, flags, &call, result, exception, bad_argument);
    }
    for (UINT j = 0; j < params->cArgs; ++j) {
      if (!adapted[j]) continue;
      VARIANT* given = V_VARIANTREF(&params->rgvarg[j]);
      if (SUCCEEDED(hr)) {
        // The value moves into the caller's VARIANT, which owns it from now on.
        VariantClear(given);
        *given = values[j];
      } else {
        VariantClear(&values[j]);
      }
    }
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace velmocom
