// The object's identity and lifetime (QueryInterface, aggregation, the class
// factory, DllCanUnloadNow, resources) and late-bound calls through
// IDispatch with by-reference VARIANT outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_client.h"

namespace velmocom::testing {
namespace {

// Drives the server's object as a script client would, through IDispatch alone, then checks the
// COM identity, aggregation and unloading rules behind it. IdOf turns a name into a dispatch
// identifier and Call packs the arguments for Invoke, taking VARIANTs built by Int, Text and
// ByRef. The fixture holds one object in dispatch_, which the identity test queries for its other
// interfaces. The aggregation test makes a second object inside an Outer. The last test has to
// drop dispatch_ before the server can report that it may unload.
class LateBound : public RegisteredServer {
 protected:
  void SetUp() override {
    RegisteredServer::SetUp();
    ASSERT_HRESULT_SUCCEEDED(CreateByProgId(L"VelmoCom.Velmo", IID_IDispatch, dispatch_.OutVoid()));
  }

  // A failed lookup is recorded without ending the test, so the caller still gets an identifier
  // back and goes on to use it.
  DISPID IdOf(const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name";
    return id;
  }
  // Calls a method with arguments in their natural order; result is the
  // method's value (its stat, where it has one).
  HRESULT Call(const wchar_t* name, std::vector<VARIANT> arguments, VARIANT* result) {
    // DISPPARAMS holds arguments last to first, so {Int(5), ByRef(&name)} is sent as the reference
    // followed by 5. Without the reversal each value would reach the wrong parameter.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // The result is initialised, not cleared, so a caller that passes the same VARIANT again must
    // first free any text it owns.
    VariantInit(result);
    return dispatch_->Invoke(IdOf(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr,
                             nullptr);
  }
  static VARIANT Int(INT value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
  }
  // The VARIANT only borrows the string. Nothing here clears it, so the caller's Bstr stays the
  // owner and must outlive the call.
  static VARIANT Text(BSTR value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = value;
    return v;
  }
  // The callee writes through this pointer, so the target must be initialised beforehand and stay
  // in place until Invoke returns.
  static VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = target;
    return v;
  }

  Ref<IDispatch> dispatch_;
};

TEST_F(LateBound, NamesGiveTheTableDispatchIdentifiers) {
  const struct {
    const wchar_t* name;
    DISPID id;
  } cases[] = {{L"GetDLLVersion", 1},     {L"GetVarName", 4},     {L"ErrorMessage", 45},
               {L"GetMaxQuorixNodes", 68}, {L"GetFaultHistory", 79}, {L"UseComPort2", 69},
               {L"UseComPort3", 70},       {L"HandleISCFile", 71}, {L"ConfigFlash", 74},
               {L"HandleI00File", 80},     {L"IsFileBiqCoef", 81}, {L"getvarname", 4}};
  // The last row repeats identifier 4 in lower case, which shows that names are matched without
  // regard to case.
  for (const auto& c : cases) EXPECT_EQ(IdOf(c.name), c.id);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMethod")};
  DISPID id = 0;
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  LPOLESTR known[] = {const_cast<LPOLESTR>(L"GetVarName")};
  // The name is a valid one here, so the refusal can only come from the interface argument, which
  // must be IID_NULL.
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_IVelmo, known, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNINTERFACE);

  UINT count = 0;
  ASSERT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  Ref<ITypeInfo> info;
  ASSERT_EQ(dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out()), S_OK);
  // With a count of 1 the only valid index is 0, so 1 is the first one out of range.
  EXPECT_EQ(dispatch_->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.Out()), DISP_E_BADINDEX);
}

TEST_F(LateBound, OutputsByReferenceVariants) {
  // A VARIANT reference, as script clients pass their variables.
  VARIANT name;
  VariantInit(&name);
  VARIANT result;
  ASSERT_EQ(Call(L"GetVarName", {Int(5), ByRef(&name)}, &result), S_OK);
  EXPECT_EQ(V_VT(&result), VT_I4);
  EXPECT_EQ(V_I4(&result), 1) << "stat is the method's value";
  ASSERT_EQ(V_VT(&name), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&name), L"AFBSrc");
  // A variable that held a number before takes the text.
  VariantClear(&name);
  // The text from the first call is freed before this plain assignment, which would otherwise leak
  // it.
  name = Int(42);
  ASSERT_EQ(Call(L"GetVarName", {Int(1), ByRef(&name)}, &result), S_OK);
  ASSERT_EQ(V_VT(&name), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&name), L"AFBDivisorSrc");
  VariantClear(&name);

  // A typed reference goes straight through.
  BSTR message = nullptr;
  VARIANT typed;
  VariantInit(&typed);
  V_VT(&typed) = VT_BYREF | VT_BSTR;
  // The reference points at the BSTR itself, so the server's string lands in message and is this
  // test's to free.
  V_BSTRREF(&typed) = &message;
  ASSERT_EQ(Call(L"ErrorMessage", {Int(80009), typed}, &result), S_OK);
  EXPECT_STREQ(message, L"Wrong model when geting drive mode or model");
  SysFreeString(message);

  VARIANT count;
  VariantInit(&count);
  ASSERT_EQ(Call(L"GetVarNum", {ByRef(&count)}, &result), S_OK);
  ASSERT_EQ(V_VT(&count), VT_I4);
  EXPECT_EQ(V_I4(&count), 159);

  // Numbers and an in-out reference on an offline node.
  ASSERT_EQ(Call(L"SetupOfflineNode", {Int(6)}, &result), S_OK);
  ASSERT_EQ(Call(L"SetNode", {Int(6)}, &result), S_OK);
  ASSERT_EQ(V_I4(&result), 1);
  ASSERT_EQ(Call(L"SetModel", {Int(28)}, &result), S_OK);
  ASSERT_EQ(Call(L"SetParamsArray", {}, &result), S_OK);
  Bstr kvp(L"KVP");
  // PutVariable takes a double, for which the fixture has no helper, so a lambda builds the VT_R8
  // argument in place.
  ASSERT_EQ(Call(L"PutVariable", {Text(kvp), [] {
                                    VARIANT v;
                                    VariantInit(&v);
                                    V_VT(&v) = VT_R8;
                                    V_R8(&v) = 0.07;
                                    return v;
                                  }()},
                 &result),
            S_OK);
  ASSERT_EQ(V_I4(&result), 1);
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(Call(L"GetVariable", {Text(kvp), ByRef(&value)}, &result), S_OK);
  EXPECT_EQ(V_I4(&result), 1);
  ASSERT_EQ(V_VT(&value), VT_R8);
  // Readings from 0.065 to 0.075 pass, so the stored value need not come back bit for bit.
  EXPECT_NEAR(V_R8(&value), 0.07, 0.005);

  VARIANT datatype, minimum, maximum, def, unit;
  for (VARIANT* v : {&datatype, &minimum, &maximum, &def, &unit}) VariantInit(v);
  ASSERT_EQ(Call(L"GetVarProperty",
                 {Text(kvp), ByRef(&datatype), ByRef(&minimum), ByRef(&maximum), ByRef(&def), ByRef(&unit)}, &result),
            S_OK);
  EXPECT_EQ(V_VT(&datatype), VT_I4);
  EXPECT_EQ(V_VT(&minimum), VT_R8);
  EXPECT_EQ(V_VT(&unit), VT_BSTR);
  EXPECT_LT(V_R8(&minimum), V_R8(&maximum));
  // Of the outputs checked above, the unit is the one that is a BSTR and owns memory; the numeric
  // ones need no clearing.
  VariantClear(&unit);

  // The status as the value of a status-as-HRESULT method (the call itself
  // succeeds whatever the status).
  Bstr arf0(L"ARF0");
  VARIANT enabled;
  VariantInit(&enabled);
  ASSERT_TRUE(SUCCEEDED(Call(L"GetParamEnabled", {Text(arf0), Int(7), ByRef(&enabled)}, &result)));
  EXPECT_EQ(V_I4(&result), 23);
  ASSERT_TRUE(SUCCEEDED(Call(L"EraseFlash", {}, &result)));
  // Only the type is checked, so the test holds for any status the call reports.
  EXPECT_EQ(V_VT(&result), VT_I4);
}

TEST_F(LateBound, WrongCallsAreRefusedByTheDispatcher) {
  VARIANT result;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch_->Invoke(9999, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Identifier 4 is GetVarName and exists, so the wrong interface argument is what gets refused.
  EXPECT_EQ(dispatch_->Invoke(4, IID_IVelmo, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  VariantInit(&result);
  EXPECT_EQ(Call(L"GetVarName", {}, &result), DISP_E_BADPARAMCOUNT);
}

TEST_F(LateBound, OneObjectAnswersForSixInterfaces) {
  Ref<IUnknown> identity;
  ASSERT_EQ(dispatch_->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
  for (REFIID iid : {IID_IDispatch, IID_IVelmo, IID_IVelmo2, IID_IVelmo3, IID_IVelmo4}) {
    Ref<IUnknown> other;
    ASSERT_EQ(identity->QueryInterface(iid, other.OutVoid()), S_OK);
    Ref<IUnknown> back;
    ASSERT_EQ(other->QueryInterface(IID_IUnknown, back.OutVoid()), S_OK);
    // COM promises one stable pointer per object only for IUnknown, so each interface is taken
    // back to IUnknown before comparing.
    EXPECT_EQ(back.get(), identity.get());
  }
  Ref<IUnknown> none;
  EXPECT_EQ(identity->QueryInterface(IID_IClassFactory, none.OutVoid()), E_NOINTERFACE);
  EXPECT_EQ(none.get(), nullptr);
}

// An outer object that aggregates the server's object and hands out its
// interfaces as its own.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
  }
  // The count is a plain increment, enough for an object used on the test's thread alone.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  // Reaching zero deletes nothing, because the object lives on the test's stack.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  // The inner object's own IUnknown, which does not forward to the outer one. Its reference is
  // released by hand at the end of the test.
  IUnknown* inner = nullptr;
  LONG refs = 1;
};

TEST_F(LateBound, TheObjectCanBeAggregated) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"VelmoCom.Velmo", &clsid), S_OK);
  Outer outer;
  // An aggregated object may only be created through IID_IUnknown, the one interface that gives
  // the outer object control of the inner one's lifetime.
  ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  IVelmo4* velmo = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IVelmo4, reinterpret_cast<void**>(&velmo)), S_OK);
  // Taken while velmo is already held, so the check below measures one further AddRef and does not
  // depend on the starting count.
  const LONG before = outer.refs;
  IUnknown* identity = nullptr;
  ASSERT_EQ(velmo->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "the inner object's IUnknown is the outer's";
  // Given back before the count is compared, or the outer object would show two extra references
  // instead of one.
  identity->Release();
  velmo->AddRef();
  EXPECT_EQ(outer.refs, before + 1) << "references count on the outer object";
  velmo->Release();
  INT count = 0;
  EXPECT_EQ(velmo->GetVarNum(&count), S_OK);
  EXPECT_EQ(count, 159);
  velmo->Release();
  // Released last, since this reference keeps the inner object alive and velmo points into it.
  outer.inner->Release();

  // Starts as a non-null value so that the check below proves the failed call cleared it.
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IVelmo4, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(LateBound, FactoryLocksResourcesAndUnloading) {
  HMODULE server = LoadLibraryW(ServerPath().c_str());
  ASSERT_NE(server, nullptr);
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  auto get_class_object = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
  auto can_unload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
  ASSERT_NE(get_class_object, nullptr);
  ASSERT_NE(can_unload, nullptr);

  EXPECT_EQ(can_unload(), S_FALSE) << "the test's object is alive";
  dispatch_.Reset();
  EXPECT_EQ(can_unload(), S_OK);

  Ref<IClassFactory> factory;
  void* nothing = nullptr;
  // An interface identifier stands in for a class the server does not offer.
  EXPECT_EQ(get_class_object(IID_IVelmo, IID_IClassFactory, &nothing), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(get_class_object(CLSID_Velmo, IID_IClassFactory, factory.OutVoid()), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE) << "a held factory keeps the server";
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  Ref<IVelmo4> velmo;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVelmo4, velmo.OutVoid()), S_OK);
  factory.Reset();
  // The object and the lock both remain here. Dropping the object next leaves the lock as the only
  // thing holding the server.
  EXPECT_EQ(can_unload(), S_FALSE);
  velmo.Reset();
  EXPECT_EQ(can_unload(), S_FALSE) << "locked";
  // The first factory is gone, so a new one is needed to undo the lock. It counts as a hold itself
  // and must be dropped before the final S_OK.
  ASSERT_EQ(get_class_object(CLSID_Velmo, IID_IClassFactory, factory.OutVoid()), S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(can_unload(), S_OK);

  // The project name, the type library and the version resource.
  wchar_t name[32] = {};
  EXPECT_GT(LoadStringW(server, 100, name, 32), 0);
  EXPECT_STREQ(name, L"VelmoCom");
  EXPECT_NE(FindResourceW(server, MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
  DWORD handle = 0;
  EXPECT_GT(GetFileVersionInfoSizeW(ServerPath().c_str(), &handle), 0u);
  // Balances the LoadLibraryW above, and comes after the last use of the handle and of the two
  // function pointers.
  FreeLibrary(server);
}

}  // namespace
}  // namespace velmocom::testing
