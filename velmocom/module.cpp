// Entry points of the in-process server: DllMain, the class factory,
// DllGetClassObject, DllCanUnloadNow and the registration pair.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <new>

#include "VelmoCom.h"
#include "module.h"
#include "registration.h"
#include "velmo_object.h"

namespace velmocom {
namespace {

HINSTANCE g_instance = nullptr;
// Live CVelmo objects; together with g_locks it decides whether the DLL may be unloaded.
LONG g_objects = 0;
LONG g_locks = 0;
// Shared cache filled by the first successful VelmoTypeInfo; it holds one reference until DllMain
// releases it on unload.
ITypeInfo* g_type_info = nullptr;

// The one class factory of the server; it lives as long as the module, and a
// reference to it keeps the module loaded.
class ClassFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    // The factory is a static object, so it keeps no count of its own: each reference is a module
    // lock, and the returned numbers are fixed values that never reach zero.
    LockModule();
    return 2;
  }
  STDMETHODIMP_(ULONG) Release() override {
    UnlockModule();
    return 1;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    return CreateVelmo(outer, riid, object);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }
};

ClassFactory g_factory;

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }

bool ModulePath(wchar_t* path, DWORD size) {
  const DWORD length = GetModuleFileNameW(g_instance, path, size);
  // GetModuleFileNameW returns size when the path was cut off, so only a smaller length is a
  // complete path.
  return length > 0 && length < size;
}

void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }
void LockModule() { InterlockedIncrement(&g_locks); }
void UnlockModule() { InterlockedDecrement(&g_locks); }
bool ModuleInUse() { return g_objects != 0 || g_locks != 0; }

HRESULT VelmoTypeInfo(ITypeInfo** info) {
  *info = nullptr;
  // Exchanging null for null changes nothing; it serves as an atomic read of the pointer.
  ITypeInfo* cached = static_cast<ITypeInfo*>(InterlockedCompareExchangePointer(
      reinterpret_cast<void**>(&g_type_info), nullptr, nullptr));
  if (!cached) {
    wchar_t path[MAX_PATH * 4];
    if (!ModulePath(path, ARRAYSIZE(path))) return E_UNEXPECTED;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* loaded = nullptr;
    hr = library->GetTypeInfoOfGuid(IID_IVelmo4, &loaded);
    library->Release();
    if (FAILED(hr)) return hr;
    // Publishes the loaded pointer only if the cache is still empty. The return value is what was
    // there before: null means that this thread's pointer is now cached and its reference belongs
    // to the cache.
    cached = static_cast<ITypeInfo*>(InterlockedCompareExchangePointer(
        reinterpret_cast<void**>(&g_type_info), loaded, nullptr));
    if (cached) {
      loaded->Release();  // another apartment was first
    } else {
      cached = loaded;
    }
  }
  // The cache keeps its own reference; this one is the caller's to release.
  cached->AddRef();
  *info = cached;
  return S_OK;
}

}  // namespace velmocom

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The instance handle is needed by ModulePath, which locates the file whose resource holds the
  // type library.
  if (reason == DLL_PROCESS_ATTACH) {
    velmocom::g_instance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Unloaded by FreeLibrary (not at process exit): give back the type information.
    if (velmocom::g_type_info) {
      velmocom::g_type_info->Release();
      velmocom::g_type_info = nullptr;
    }
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_Velmo)) return CLASS_E_CLASSNOTAVAILABLE;
  // The AddRef inside QueryInterface counts as a lock, so the DLL stays in use while a client
  // holds the factory.
  return velmocom::g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return velmocom::ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() { return velmocom::RegisterServer(); }

STDAPI DllUnregisterServer() { return velmocom::UnregisterServer(); }
