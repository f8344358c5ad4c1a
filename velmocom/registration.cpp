/*
 * Writes and removes the registry entries through which COM finds the server: two ProgIDs, the
 * class key and the type library. Registering loads the type library first, clears the class key,
 * writes the keys from one table and registers the library last, stopping at the first failure.
 * Unregistering goes on past failures and returns the first one. Registry statuses become HRESULTs
 * in FromStatus, and exceptions end as E_OUTOFMEMORY in the two public functions.
 */
#include "registration.h"

#include <ole2.h>
#include <olectl.h>
#include <oleauto.h>

#include <cwchar>
#include <string>

#include "VelmoCom.h"
#include "module.h"

namespace velmocom {
namespace {

constexpr wchar_t kClassName[] = L"Velmo Class";
constexpr wchar_t kProgId[] = L"VelmoCom.Velmo.1";
constexpr wchar_t kIndependentProgId[] = L"VelmoCom.Velmo";

std::wstring GuidText(REFGUID guid) {
  // A GUID in braces takes 38 characters, 39 with the NUL, so 40 are enough.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, ARRAYSIZE(text));
  return text;
}

std::wstring ClassKey() { return L"CLSID\\" + GuidText(CLSID_Velmo); }

// Creates HKCR\key (and the keys above it) and sets one string value of it:
// its default value when name is null.
LSTATUS SetString(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The size is in bytes and counts the NUL: the 14 characters of VelmoCom.Velmo give (14 + 1) x 2
  // = 30.
  status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return status;
}

LSTATUS CreateEmptyKey(const std::wstring& key) {
  HKEY handle = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  return status;
}

// Deletes HKCR\key with everything beneath it; a key that is not there is no failure.
LSTATUS DeleteTree(const std::wstring& key) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  if (status == ERROR_FILE_NOT_FOUND) {
    return ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) return status;
  // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
  const LSTATUS removed = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
  // A key already gone at this point counts as deleted.
  return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}

HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

HRESULT LoadOwnTypeLibrary(ITypeLib** library, std::wstring* path) {
  wchar_t module[MAX_PATH * 4];
  if (!ModulePath(module, ARRAYSIZE(module))) return SELFREG_E_CLASS;
  *path = module;
  // REGKIND_NONE only loads the library; registering it is left to RegisterServer, so that
  // UnregisterServer can read its attributes without writing to the registry.
  return LoadTypeLibEx(module, REGKIND_NONE, library);
}

HRESULT WriteKeys(const std::wstring& server) {
  const std::wstring clsid = GuidText(CLSID_Velmo);
  const std::wstring key = ClassKey();
  // A null name stands for the key's default value. InprocServer32 appears twice because it
  // carries both the server path and the ThreadingModel value.
  const struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {kProgId, nullptr, kClassName},
      {std::wstring(kProgId) + L"\\CLSID", nullptr, clsid},
      {kIndependentProgId, nullptr, kClassName},
      {std::wstring(kIndependentProgId) + L"\\CLSID", nullptr, clsid},
      {std::wstring(kIndependentProgId) + L"\\CurVer", nullptr, kProgId},
      {key, nullptr, kClassName},
      {key + L"\\ProgID", nullptr, kProgId},
      {key + L"\\VersionIndependentProgID", nullptr, kIndependentProgId},
      {key + L"\\InprocServer32", nullptr, server},
      {key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {key + L"\\TypeLib", nullptr, GuidText(LIBID_VELMOCOMLib)},
  };
  for (const auto& value : values) {
    const HRESULT hr = FromStatus(SetString(value.key, value.name, value.value));
    // Entries written before a failure stay in the registry.
    if (FAILED(hr)) return hr;
  }
  return FromStatus(CreateEmptyKey(key + L"\\Programmable"));
}

}  // namespace

HRESULT RegisterServer() {
  try {
    ITypeLib* library = nullptr;
    std::wstring path;
    // Loaded before anything is deleted: if the library cannot be read, the existing registration
    // stays as it was.
    HRESULT hr = LoadOwnTypeLibrary(&library, &path);
    if (FAILED(hr)) return hr;
    // Clears whatever an earlier registration left under the class key; the ProgID values are
    // overwritten in place.
    hr = FromStatus(DeleteTree(ClassKey()));
    if (SUCCEEDED(hr)) hr = WriteKeys(path);
    if (SUCCEEDED(hr)) hr = RegisterTypeLib(library, path.data(), nullptr);
    library->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterServer() {
  try {
    HRESULT result = S_OK;
    for (const std::wstring& key : {std::wstring(kProgId), std::wstring(kIndependentProgId), ClassKey()}) {
      const HRESULT hr = FromStatus(DeleteTree(key));
      // Only the first failure is kept, and the remaining keys are still tried.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    ITypeLib* library = nullptr;
    std::wstring path;
    // Without a loadable library there are no attributes to unregister by, and the step is skipped
    // without a failure.
    if (SUCCEEDED(LoadOwnTypeLibrary(&library, &path))) {
      TLIBATTR* attributes = nullptr;
      if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        // A type library that is not registered is no failure of unregistration.
        BSTR registered = nullptr;
        if (SUCCEEDED(QueryPathOfRegTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                            attributes->lcid, &registered))) {
          SysFreeString(registered);
          const HRESULT hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum,
                                               attributes->wMinorVerNum, attributes->lcid, attributes->syskind);
          if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
        library->ReleaseTLibAttr(attributes);
      }
      library->Release();
    }
    return result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace velmocom
