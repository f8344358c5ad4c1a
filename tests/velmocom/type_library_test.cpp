// The type library read back from the server file: library, class and
// interfaces, and every method's name, dispatch identifier, parameters and
// help text as the method table gives them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "com_client.h"

namespace velmocom::testing {
namespace {

// Compares the type library embedded in the server file with a hand-written table, one row per
// method. The fixture loads the library from the file, Interface finds the vtable view of an
// interface by name, and Doc reads names and help texts. One test checks the library, its class
// and the chain of interfaces; another walks the methods and the table in step, so the order of
// the rows matters; the last one looks at the parameter types of chosen methods.
struct Method {
  // Rows of one interface stand together, in the order in which the library lists its functions.
  const wchar_t* interface_name;
  const wchar_t* name;
  // Not the row's position: GetFaultHistory has 79 but stands between 68 and 69, as the last
  // method of IVelmo.
  DISPID id;
  // Spelled exactly as in the library, such as "unint" for GetDataUnit, and including a final stat
  // that is the return value.
  const wchar_t* parameters;  // in order, space-separated
  // Set where the library's text departs from the method's name, as in "method ErrorMessge", which
  // the test expects letter for letter.
  const wchar_t* help;        // null: "method " and the name
};

// clang-format off
constexpr Method kMethods[] = {
    {L"IVelmo", L"GetDLLVersion", 1, L"dllversion", nullptr},
    {L"IVelmo", L"UseComPort", 2, L"port baud type nodeNumber controller quorixVersion stat", nullptr},
    {L"IVelmo", L"GetVarNum", 3, L"num", nullptr},
    {L"IVelmo", L"GetVarName", 4, L"idx varname stat", nullptr},
    {L"IVelmo", L"GetStdVarName", 5, L"vname varname stat", nullptr},
    {L"IVelmo", L"CKLogicVersion", 6, L"yesno stat", nullptr},
    {L"IVelmo", L"CKModel", 7, L"stat", nullptr},
    {L"IVelmo", L"GetModel", 8, L"model stat", nullptr},
    {L"IVelmo", L"SetModel", 9, L"model stat", nullptr},
    {L"IVelmo", L"GetModelOnline", 10, L"model stat", nullptr},
    {L"IVelmo", L"GetModeOnline", 11, L"mode stat", nullptr},
    {L"IVelmo", L"SetOpModeOnline", 12, L"opmode stat", nullptr},
    {L"IVelmo", L"GetMode", 13, L"mode stat", nullptr},
    {L"IVelmo", L"SetOpMode", 14, L"opmode stat", nullptr},
    {L"IVelmo", L"GetSetupS21", 15, L"setup1 stat", nullptr},
    {L"IVelmo", L"SetSetupS21", 16, L"setup1 stat", nullptr},
    {L"IVelmo", L"GetVariableOnline", 17, L"varname val stat", nullptr},
    {L"IVelmo", L"PutVariableOnline", 18, L"varname val stat", nullptr},
    {L"IVelmo", L"GetVariable", 19, L"varname val stat", nullptr},
    {L"IVelmo", L"PutVariable", 20, L"varname val stat", nullptr},
    {L"IVelmo", L"GetVarProperty", 21, L"varname datatype min max def unit stat", nullptr},
    {L"IVelmo", L"VarReadOnly", 22, L"varname readonly stat", nullptr},
    {L"IVelmo", L"VarForUser", 23, L"varname foruse stat", nullptr},
    {L"IVelmo", L"VarUserNVPara", 24, L"varname nvpara stat", L"method VarNVPara"},
    {L"IVelmo", L"VarMfgNVPara", 25, L"varname nvpara stat", L"method VarNVPara"},
    {L"IVelmo", L"VarStatVar", 26, L"varname statvar stat", nullptr},
    {L"IVelmo", L"VarTQKSelect", 27, L"varname tqksel stat", nullptr},
    {L"IVelmo", L"VarEnabledUnchange", 28, L"varname enunchange stat", nullptr},
    {L"IVelmo", L"GetValStr", 29, L"varname val valstr stat", nullptr},
    {L"IVelmo", L"GetIdxStr", 30, L"varname idx valstr stat", nullptr},
    {L"IVelmo", L"GetValIdx", 31, L"varname val idx", nullptr},
    {L"IVelmo", L"GetIdxVal", 32, L"varname idx val", nullptr},
    {L"IVelmo", L"RDFromDriveUser", 33, L"stat", nullptr},
    {L"IVelmo", L"RDFromDriveMfg", 34, L"stat", nullptr},
    {L"IVelmo", L"WRToDriveUser", 35, L"stat", nullptr},
    {L"IVelmo", L"WRToDriveMfg", 36, L"stat", nullptr},
    {L"IVelmo", L"RDFromNVUser", 37, L"stat", nullptr},
    {L"IVelmo", L"RDFromNVMfg", 38, L"stat", nullptr},
    {L"IVelmo", L"WRToNVUser", 39, L"stat", nullptr},
    {L"IVelmo", L"WRToNVMfg", 40, L"stat", nullptr},
    {L"IVelmo", L"RDFromFileUser", 41, L"filename stat", nullptr},
    {L"IVelmo", L"RDFromFileMfg", 42, L"filename stat", nullptr},
    {L"IVelmo", L"WRToFileUser", 43, L"filename stat", nullptr},
    {L"IVelmo", L"WRToFileMfg", 44, L"filename stat", nullptr},
    {L"IVelmo", L"ErrorMessage", 45, L"errcode errmsg", L"method ErrorMessge"},
    {L"IVelmo", L"LoadShowData", 46, L"stat", nullptr},
    {L"IVelmo", L"GetMotorData", 47, L"varname strval stat", nullptr},
    {L"IVelmo", L"GetDataUnit", 48, L"varname unint stat", nullptr},
    {L"IVelmo", L"ChangeGetSleepTime", 49, L"tm", nullptr},
    {L"IVelmo", L"ReadUnitFPGA", 50, L"addr val stat", nullptr},
    {L"IVelmo", L"WriteUnitFPGA", 51, L"addr val stat", nullptr},
    {L"IVelmo", L"ReadUnitEEPROM", 52, L"addr addrFPGA val stat", nullptr},
    {L"IVelmo", L"WriteUnitEEPROM", 53, L"addr addrFPGA val stat", nullptr},
    {L"IVelmo", L"GetParmMeanRMS", 54, L"varname ct mval rval unit stat", nullptr},
    {L"IVelmo", L"ReadTQK", 55, L"varname val stat", nullptr},
    {L"IVelmo", L"WriteTQK", 56, L"varname val stat", nullptr},
    {L"IVelmo", L"SetDefaultUser", 57, L"stat", nullptr},
    {L"IVelmo", L"SetDefaultMfg", 58, L"stat", nullptr},
    {L"IVelmo", L"SetNode", 59, L"node stat", nullptr},
    {L"IVelmo", L"GetModeOnline_GUI", 60, L"mode stat", nullptr},
    {L"IVelmo", L"GetStringOnline", 61, L"varname stringname stat", nullptr},
    {L"IVelmo", L"PutStringOnline", 62, L"varname stringname stat", nullptr},
    {L"IVelmo", L"SetupOfflineNode", 63, L"node stat", nullptr},
    {L"IVelmo", L"CloseComPort", 64, L"stat", nullptr},
    {L"IVelmo", L"GetBreloVersion", 65, L"breloversion", nullptr},
    {L"IVelmo", L"SetDriveType", 66, L"drivetype stat", nullptr},
    {L"IVelmo", L"GetDriveType", 67, L"drivetype stat", nullptr},
    {L"IVelmo", L"GetMaxQuorixNodes", 68, L"maxnodes stat", nullptr},
    {L"IVelmo", L"GetFaultHistory", 79, L"historyEntry index fault stat", nullptr},
    {L"IVelmo2", L"UseComPort2", 69, L"port baud type nodeNumber controller ipAddress ipPort stat", nullptr},
    {L"IVelmo3", L"UseComPort3", 70, L"port baud type nodeNumber controller ipAddress ipPort quorixVersion errorCode ErrorMessage stat", nullptr},
    {L"IVelmo4", L"HandleISCFile", 71, L"filename operation hWnd stat", nullptr},
    {L"IVelmo4", L"EraseFlash", 72, L"stat", nullptr},
    {L"IVelmo4", L"ConfigFlash", 74, L"stat", nullptr},
    {L"IVelmo4", L"ParamSupportedByVersion", 75, L"name verLW onlineVer node isSupported stat", nullptr},
    {L"IVelmo4", L"GetParamEnabled", 76, L"name node isEnabled stat", nullptr},
    {L"IVelmo4", L"GetParamStaticOrDynamic", 77, L"name type stat", nullptr},
    {L"IVelmo4", L"SetParamsArray", 78, L"stat", nullptr},
    {L"IVelmo4", L"HandleI00File", 80, L"filename operation hWnd stat", nullptr},
    {L"IVelmo4", L"IsFileBiqCoef", 81, L"stat", L"method SetParamsArray"},
};
// clang-format on

std::wstring Doc(ITypeInfo* info, MEMBERID id, std::wstring* name = nullptr) {
  BSTR n = nullptr, help = nullptr;
  // On failure the caller's name is left untouched, so a caller that ignores the result sees its
  // own empty string.
  if (FAILED(info->GetDocumentation(id, &n, &help, nullptr, nullptr))) return L"<none>";
  // A null BSTR stands for an empty text and must not reach the wstring, which cannot be built
  // from a null pointer.
  if (name) *name = n ? n : L"";
  std::wstring text = help ? help : L"";
  SysFreeString(n);
  SysFreeString(help);
  return text;
}

class TypeLibrary : public ::testing::Test {
 protected:
  // REGKIND_NONE loads the library without writing to the registry, so these tests need no
  // registered server.
  void SetUp() override { ASSERT_EQ(LoadTypeLibEx(ServerPath().c_str(), REGKIND_NONE, library_.Out()), S_OK); }

  // The vtable view of a dual interface, by name.
  Ref<ITypeInfo> Interface(const wchar_t* name) {
    Ref<ITypeInfo> result;
    const IID* iids[] = {&IID_IVelmo, &IID_IVelmo2, &IID_IVelmo3, &IID_IVelmo4};
    for (const IID* iid : iids) {
      // For a dual interface this gives the dispatch view, which also lists inherited functions
      // and so would not match the table's rows.
      Ref<ITypeInfo> info;
      if (FAILED(library_->GetTypeInfoOfGuid(*iid, info.Out()))) continue;
      std::wstring found;
      Doc(info.get(), MEMBERID_NIL, &found);
      // The wanted interface is recognised by its documented name, so a renamed one is simply not
      // found.
      if (found != name) continue;
      HREFTYPE reference = 0;
      // Index -1 is the special request for the other half of a dual interface, here the vtable
      // view.
      if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference))) {
        info->GetRefTypeInfo(reference, result.Out());
      }
    }
    // Empty when no interface matched or a step failed, so callers assert on it before use.
    return result;
  }

  Ref<ITypeLib> library_;
};

TEST_F(TypeLibrary, LibraryClassAndInterfaces) {
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library_->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_VELMOCOMLib));
  // The numeric version is 2.2, although the help text below writes it as 2.02.
  EXPECT_EQ(attributes->wMajorVerNum, 2);
  EXPECT_EQ(attributes->wMinorVerNum, 2);
  library_->ReleaseTLibAttr(attributes);
  BSTR name = nullptr, help = nullptr;
  // Index -1 asks for the documentation of the library itself and not of one of its types.
  ASSERT_EQ(library_->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"VELMOCOMLib");
  EXPECT_STREQ(help, L"VelmoCom 2.02 Type Library");
  SysFreeString(name);
  SysFreeString(help);

  Ref<ITypeInfo> coclass;
  ASSERT_EQ(library_->GetTypeInfoOfGuid(CLSID_Velmo, coclass.Out()), S_OK);
  std::wstring class_name;
  EXPECT_EQ(Doc(coclass.get(), MEMBERID_NIL, &class_name), L"Velmo Class");
  EXPECT_EQ(class_name, L"Velmo");
  TYPEATTR* type = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
  EXPECT_EQ(type->typekind, TKIND_COCLASS);
  // The class lists a single interface, so index 0 in the calls below is the only one there is.
  EXPECT_EQ(type->cImplTypes, 1);
  coclass->ReleaseTypeAttr(type);
  INT flags = 0;
  ASSERT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
  HREFTYPE reference = 0;
  ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
  Ref<ITypeInfo> default_interface;
  ASSERT_EQ(coclass->GetRefTypeInfo(reference, default_interface.Out()), S_OK);
  std::wstring default_name;
  Doc(default_interface.get(), MEMBERID_NIL, &default_name);
  EXPECT_EQ(default_name, L"IVelmo4");

  // Each interface dual and automation-compatible, derived from the one before.
  const struct {
    const wchar_t* name;
    const wchar_t* base;
    // Counts an interface's own functions without the inherited ones. 69, 1, 1 and 9 add up to 80,
    // the number of rows in kMethods.
    WORD functions;
  } chain[] = {{L"IVelmo", L"IDispatch", 69}, {L"IVelmo2", L"IVelmo", 1}, {L"IVelmo3", L"IVelmo2", 1},
               {L"IVelmo4", L"IVelmo3", 9}};
  for (const auto& c : chain) {
    Ref<ITypeInfo> info = Interface(c.name);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(Doc(info.get(), MEMBERID_NIL), std::wstring(c.name) + L" Interface");
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    // True of the vtable view only. The dispatch view would report TKIND_DISPATCH, so this also
    // confirms that Interface switched views.
    EXPECT_EQ(type->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
    EXPECT_EQ(type->cFuncs, c.functions) << c.name;
    info->ReleaseTypeAttr(type);
    // In the vtable view, implemented type 0 is the interface it derives from.
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &reference), S_OK);
    Ref<ITypeInfo> base;
    ASSERT_EQ(info->GetRefTypeInfo(reference, base.Out()), S_OK);
    std::wstring base_name;
    Doc(base.get(), MEMBERID_NIL, &base_name);
    EXPECT_EQ(base_name, c.base);
  }
}

TEST_F(TypeLibrary, EveryMethodAsTheTableGivesIt) {
  // Runs on across the interfaces and is not reset: IVelmo takes rows 0 to 68, IVelmo2 row 69,
  // IVelmo3 row 70 and IVelmo4 rows 71 to 79.
  size_t row = 0;
  for (const wchar_t* name : {L"IVelmo", L"IVelmo2", L"IVelmo3", L"IVelmo4"}) {
    Ref<ITypeInfo> info = Interface(name);
    ASSERT_TRUE(info) << name;
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    // Copied out because the attributes may not be read once they have been released.
    const WORD functions = type->cFuncs;
    info->ReleaseTypeAttr(type);
    for (UINT i = 0; i < functions; ++i, ++row) {
      // Must come before the table is indexed, since a library with more methods than rows would
      // read past its end.
      ASSERT_LT(row, std::size(kMethods));
      const Method& m = kMethods[row];
      // Adds the method's name to any failure below, which would otherwise show only the values
      // compared.
      SCOPED_TRACE(std::wstring(m.name));
      EXPECT_STREQ(m.interface_name, name);
      FUNCDESC* function = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
      EXPECT_EQ(function->memid, m.id);
      EXPECT_EQ(function->invkind, INVOKE_FUNC);
      std::wstring method_name;
      EXPECT_EQ(Doc(info.get(), function->memid, &method_name),
                m.help ? std::wstring(m.help) : L"method " + std::wstring(m.name));
      EXPECT_EQ(method_name, m.name);

      std::vector<std::wstring> expected;
      std::wistringstream words(m.parameters);
      // Splits at spaces, so "idx varname stat" gives three expected names.
      for (std::wstring word; words >> word;) expected.push_back(word);
      EXPECT_EQ(function->cParams, static_cast<SHORT>(expected.size()));
      // GetNames puts the method's own name first, so there is one slot more than there are
      // parameters. For GetVarName the four slots hold GetVarName, idx, varname and stat.
      std::vector<BSTR> names(expected.size() + 1, nullptr);
      UINT got = 0;
      ASSERT_EQ(info->GetNames(function->memid, names.data(), static_cast<UINT>(names.size()), &got), S_OK);
      // Fewer names would leave null entries, and building a wstring from one in the loop below
      // would crash.
      ASSERT_EQ(got, expected.size() + 1);
      for (size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(std::wstring(names[p + 1]), expected[p]) << "parameter " << p;
      }
      // GetNames hands over ownership of each string. Slots it did not fill are null, which
      // SysFreeString accepts.
      for (BSTR n : names) SysFreeString(n);

      // stat, where there is one, is the method's value; what comes before stays [out].
      const bool has_stat = expected.back() == L"stat";
      // Needs at least one parameter, which every row of the table has.
      const USHORT last = function->lprgelemdescParam[function->cParams - 1].paramdesc.wParamFlags;
      // Checks both directions: GetValIdx ends in idx and must have no return value marked, while
      // GetVarName ends in stat and must have one.
      EXPECT_EQ((last & PARAMFLAG_FRETVAL) != 0, has_stat);
      // Stops before the last parameter, which was checked just above.
      for (SHORT p = 0; p + 1 < function->cParams; ++p) {
        EXPECT_FALSE(function->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL);
      }
      // The descriptor belongs to the type information and is given back only after its parameter
      // flags have been read.
      info->ReleaseFuncDesc(function);
    }
  }
  // Catches the opposite case to the bound check in the loop, a library with fewer methods than
  // the table.
  EXPECT_EQ(row, std::size(kMethods)) << "80 methods";
}

TEST_F(TypeLibrary, ParameterTypes) {
  // The automation types the conversions rest on: INT, I4 errorCode, R8
  // values, I8 window handle, UI1 fault byte, BSTR texts.
  const struct {
    const wchar_t* interface_name;
    // The position among the interface's own functions, counted from 0, not the dispatch
    // identifier: 16 is GetVariableOnline with identifier 17, and 68 is GetFaultHistory with
    // identifier 79.
    UINT index;
    std::vector<VARTYPE> types;  // a pointer parameter as VT_BYREF | its type
  } cases[] = {
      {L"IVelmo", 16, {VT_BSTR, VT_BYREF | VT_R8, VT_BYREF | VT_INT}},                            // GetVariableOnline
      {L"IVelmo", 68, {VT_INT, VT_INT, VT_BYREF | VT_UI1, VT_BYREF | VT_INT}},                    // GetFaultHistory
      {L"IVelmo3", 0, {VT_INT, VT_INT, VT_INT, VT_INT, VT_INT, VT_BSTR, VT_INT, VT_BYREF | VT_INT, VT_BYREF | VT_I4,
                       VT_BYREF | VT_BSTR, VT_BYREF | VT_INT}},                                   // UseComPort3
      {L"IVelmo4", 0, {VT_BSTR, VT_INT, VT_I8, VT_BYREF | VT_INT}},                             // HandleISCFile
  };
  for (const auto& c : cases) {
    Ref<ITypeInfo> info = Interface(c.interface_name);
    ASSERT_TRUE(info);
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(c.index, &function), S_OK);
    // Ends the test on a mismatch, because the loop runs over the expected types and would
    // otherwise read past the library's parameters.
    ASSERT_EQ(function->cParams, static_cast<SHORT>(c.types.size()));
    for (size_t p = 0; p < c.types.size(); ++p) {
      const TYPEDESC& t = function->lprgelemdescParam[p].tdesc;
      // The library describes a pointer as VT_PTR with the target's type one level down. A double
      // pointer thus becomes VT_BYREF | VT_R8, the form the table uses, while a plain INT is taken
      // as it is.
      const VARTYPE got = t.vt == VT_PTR ? static_cast<VARTYPE>(VT_BYREF | t.lptdesc->vt) : t.vt;
      EXPECT_EQ(got, c.types[p]) << function->memid << " parameter " << p;
    }
    info->ReleaseFuncDesc(function);
  }
}

}  // namespace
}  // namespace velmocom::testing
