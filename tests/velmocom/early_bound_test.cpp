// A C++ client early-bound through IVelmo4 from the header widl generates
// from the server's IDL: every method, with the conversions the server adds
// (ANSI texts, widened bytes, null strings on failure, status HRESULTs).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>

#include "com_client.h"
#include "velmo.h"  // the same catalogue, linked into this program, to hold the answers against

namespace velmocom::testing {
namespace {

// Drives the registered COM server through its vtable and checks both answers of a call: the
// HRESULT and the status in the last output argument. For much of the interface S_OK only says
// that the call was carried out, and stat 1 that it succeeded; a few methods return the status
// itself as the HRESULT. Expected texts are literals or come from the library linked into this
// program, widened here for comparison. Tests of parameter values first make an offline node
// current, because values belong to the current node. The online tests need a COM port mapped to a
// virtual drive and are skipped without one.
std::wstring Widen(const char* text) {
  wchar_t wide[256] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
  return wide;
}

// Gives each test its own server object, while the registration done by the base class is shared
// by the whole suite.
class EarlyBound : public RegisteredServer {
 protected:
  // The base class goes first, as it checks the apartment that COM needs before an object can be
  // created.
  void SetUp() override {
    RegisteredServer::SetUp();
    ASSERT_HRESULT_SUCCEEDED(CreateByProgId(L"VelmoCom.Velmo", IID_IVelmo4, velmo_.OutVoid()));
  }
  // An offline node with a model's defaults, current in the shared node state.
  void UseOfflineNode(INT node) {
    // The order matters: the node is set up, then made current, and only then do the model and the
    // defaults apply to it. A failed ASSERT here leaves this helper only, so the calling test goes
    // on and reports its own failures.
    INT stat = 0;
    ASSERT_EQ(velmo_->SetupOfflineNode(node, &stat), S_OK);
    ASSERT_EQ(stat, 1);
    ASSERT_EQ(velmo_->SetNode(node, &stat), S_OK);
    ASSERT_EQ(stat, 1);
    ASSERT_EQ(velmo_->SetModel(28, &stat), S_OK);
    ASSERT_EQ(velmo_->SetParamsArray(&stat), S_OK);
    ASSERT_EQ(stat, 1);
  }
  // Declared in the derived class, so it is released before the base's apartment_ is destroyed and
  // COM is uninitialized.
  Ref<IVelmo4> velmo_;
};

TEST_F(EarlyBound, VariableNamesAsTheCatalogueGivesThem) {
  INT count = 0;
  ASSERT_EQ(velmo_->GetVarNum(&count), S_OK);
  EXPECT_EQ(count, 159);

  // Number 0 and 160 are no variables: stat 0 and a null name.
  const struct {
    INT number;
    INT stat;
    const wchar_t* name;
  } cases[] = {{0, 0, nullptr}, {1, 1, L"AFBDivisorSrc"}, {5, 1, L"AFBSrc"}, {159, 1, nullptr}, {160, 0, nullptr}};
  // A null name with stat 1, as for 159, means that the spelling is not compared; the name itself
  // must still be non-null.
  for (const auto& c : cases) {
    Bstr name;
    INT stat = -1;
    ASSERT_EQ(velmo_->GetVarName(c.number, name.Out(), &stat), S_OK);
    EXPECT_EQ(stat, c.stat) << c.number;
    EXPECT_EQ(name.IsNull(), c.stat == 0) << c.number;
    if (c.name) {
      EXPECT_EQ(name.Text(), c.name);
    }
  }
  // Every name, its standard spelling from any letter case, and the
  // catalogue's flags agree with the library itself.
  for (INT number = 1; number <= 159; ++number) {
    char expected[24] = {};
    ASSERT_TRUE(GetVarName_Velmo(number, expected));
    Bstr name;
    INT stat = 0;
    ASSERT_EQ(velmo_->GetVarName(number, name.Out(), &stat), S_OK);
    ASSERT_EQ(name.Text(), Widen(expected));
    std::wstring lower = name.Text();
    // Lower-casing removes the standard spelling, so the lookup has to ignore case and restore it:
    // afbsrc must come back as AFBSrc.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    Bstr given(lower.c_str());
    Bstr standard;
    ASSERT_EQ(velmo_->GetStdVarName(given, standard.Out(), &stat), S_OK);
    EXPECT_EQ(stat, 1);
    EXPECT_EQ(standard.Text(), name.Text());

    using Query = HRESULT (STDMETHODCALLTYPE IVelmo::*)(BSTR, INT*, INT*);
    // Pairs each COM query with the library function it should agree with, so one loop body serves
    // all three flags.
    const struct {
      Query query;
      uint8_t (*direct)(const char*, uint8_t*);
    } flags[] = {{&IVelmo::VarStatVar, StatVar_Velmo},
                 {&IVelmo::VarTQKSelect, TQKSelect_Velmo},
                 {&IVelmo::VarEnabledUnchange, EnabledUnchange_Velmo}};
    for (const auto& f : flags) {
      uint8_t flag = 0;
      ASSERT_TRUE(f.direct(expected, &flag));
      // -1 is outside the range of a byte, so a flag that was not written cannot pass for the
      // library's answer.
      INT widened = -1;
      ASSERT_EQ((velmo_.get()->*f.query)(name, &widened, &stat), S_OK);
      EXPECT_EQ(stat, 1);
      EXPECT_EQ(widened, flag) << expected;
    }
  }
}

TEST_F(EarlyBound, UnknownNamesGiveStatZeroAndNullStrings) {
  Bstr unknown(L"NoSuchVariable");
  Bstr text;
  INT stat = -1;
  // An unknown name is not a COM error: the call returns S_OK, and stat 0 together with the null
  // string carries the refusal.
  ASSERT_EQ(velmo_->GetStdVarName(unknown, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_TRUE(text.IsNull());
  // A null string is an empty name.
  ASSERT_EQ(velmo_->GetStdVarName(nullptr, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 0);
  // Windows-1252 letters reach the library as single bytes, and no
  // variable is spelled with them.
  Bstr accented(L"KV\u00c9");
  ASSERT_EQ(velmo_->GetStdVarName(accented, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 0);

  using Query = HRESULT (STDMETHODCALLTYPE IVelmo::*)(BSTR, INT*, INT*);
  // Both outputs are preset to values the server should not give, which tells a written stat from
  // an untouched flag.
  for (Query query : {&IVelmo::VarReadOnly, &IVelmo::VarForUser, &IVelmo::VarUserNVPara, &IVelmo::VarMfgNVPara,
                      &IVelmo::VarStatVar, &IVelmo::VarTQKSelect, &IVelmo::VarEnabledUnchange}) {
    INT flag = -7;
    stat = -1;
    ASSERT_EQ((velmo_.get()->*query)(unknown, &flag, &stat), S_OK);
    EXPECT_EQ(stat, 0);
    EXPECT_EQ(flag, -7) << "the flag is not written on 0";
  }
  ASSERT_EQ(velmo_->GetValStr(unknown, 1, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_TRUE(text.IsNull());
  ASSERT_EQ(velmo_->GetIdxStr(unknown, 0, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_TRUE(text.IsNull());
  INT number = 0;
  // These two lookups have no status argument, so a negative result reports the failure; -1 stands
  // for an unknown variable.
  ASSERT_EQ(velmo_->GetValIdx(unknown, 1, &number), S_OK);
  EXPECT_EQ(number, -1);
  ASSERT_EQ(velmo_->GetIdxVal(unknown, 0, &number), S_OK);
  EXPECT_EQ(number, -1);
}

TEST_F(EarlyBound, EnumeratedTextsRoundTrip) {
  UseOfflineNode(2);
  Bstr opmode(L"OpMode");
  const struct {
    INT value;
    const wchar_t* text;
  } choices[] = {{0, L"Torque/Current"}, {1, L"Velocity"}, {2, L"SetupS2-1"}, {3, L"Position"}};
  // Each value goes to its text and to its list index, and the index then leads back to the same
  // text and value. For value 3, both routes must give Position.
  for (const auto& c : choices) {
    Bstr text;
    INT stat = 0;
    ASSERT_EQ(velmo_->GetValStr(opmode, c.value, text.Out(), &stat), S_OK);
    EXPECT_EQ(stat, 1);
    EXPECT_EQ(text.Text(), c.text);
    INT index = -9;
    ASSERT_EQ(velmo_->GetValIdx(opmode, c.value, &index), S_OK);
    // Fatal, because a negative index is an error answer and would make the lookups by index below
    // meaningless.
    ASSERT_GE(index, 0);
    ASSERT_EQ(velmo_->GetIdxStr(opmode, index, text.Out(), &stat), S_OK);
    EXPECT_EQ(stat, 1);
    EXPECT_EQ(text.Text(), c.text);
    INT value = -9;
    ASSERT_EQ(velmo_->GetIdxVal(opmode, index, &value), S_OK);
    EXPECT_EQ(value, c.value);
  }
  INT index = 0;
  ASSERT_EQ(velmo_->GetValIdx(opmode, 77, &index), S_OK);
  // A known variable with a value outside its list gives -2, distinct from the -1 for an unknown
  // variable.
  EXPECT_EQ(index, -2);
}

TEST_F(EarlyBound, MessagesAndVersions) {
  Bstr text;
  ASSERT_EQ(velmo_->ErrorMessage(80009, text.Out()), S_OK);
  EXPECT_EQ(text.Text(), L"Wrong model when geting drive mode or model");
  // 120 bytes is the message area the library composes into, terminating NUL included.
  char expected[120] = {};
  ErrorMessage_Velmo(1, expected);
  ASSERT_EQ(velmo_->ErrorMessage(1, text.Out()), S_OK);
  EXPECT_EQ(text.Text(), Widen(expected));

  ASSERT_EQ(velmo_->GetDLLVersion(text.Out()), S_OK);
  EXPECT_NE(text.Text().find(L" and "), std::wstring::npos) << "CommVelmo's and Velmo's versions";
  ASSERT_EQ(velmo_->GetBreloVersion(text.Out()), S_OK);
  EXPECT_FALSE(text.IsNull());
  INT nodes = -1;
  INT stat = 0;
  ASSERT_EQ(velmo_->GetMaxQuorixNodes(&nodes, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  // The answer depends on the machine the test runs on, so any of the three values is accepted.
  EXPECT_TRUE(nodes == 0 || nodes == 32 || nodes == 64) << nodes;
  EXPECT_EQ(velmo_->ChangeGetSleepTime(1), S_OK);
}

TEST_F(EarlyBound, OfflineNodeModelModeAndVariables) {
  UseOfflineNode(3);
  INT value = 0;
  INT stat = 0;
  ASSERT_EQ(velmo_->GetModel(&value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(value, 28);
  ASSERT_EQ(velmo_->SetOpMode(0, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->GetMode(&value, &stat), S_OK);
  // The mode is set to 0 and then to 1, so a getter with a fixed answer would fail one of the two
  // checks.
  EXPECT_EQ(value, 0) << "torque";
  ASSERT_EQ(velmo_->SetOpMode(1, &stat), S_OK);
  ASSERT_EQ(velmo_->GetMode(&value, &stat), S_OK);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(velmo_->SetSetupS21(1, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->GetSetupS21(&value, &stat), S_OK);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(velmo_->SetDriveType(2, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->GetDriveType(&value, &stat), S_OK);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(velmo_->SetDriveType(5, &stat), S_OK);
  // 23 is the base code for data out of range. The next call sets a valid type again before the
  // test goes on.
  EXPECT_EQ(stat, 23);
  ASSERT_EQ(velmo_->SetDriveType(1, &stat), S_OK);

  Bstr kvp(L"KVP");
  INT datatype = -1;
  double minimum = 0, maximum = 0, def = 0;
  Bstr unit;
  ASSERT_EQ(velmo_->GetVarProperty(kvp, &datatype, &minimum, &maximum, &def, unit.Out(), &stat), S_OK);
  // 99 is accepted beside 1, since the limits and the unit are filled in with either status.
  EXPECT_TRUE(stat == 1 || stat == 99) << stat;
  EXPECT_LT(minimum, maximum);
  EXPECT_FALSE(unit.IsNull());
  // A third of the way into the range lies clear of both limits, and rounding keeps three
  // decimals: a range of 0 to 1 would give 0.333.
  const double wanted = std::round((minimum + (maximum - minimum) / 3) * 1000) / 1000;
  ASSERT_EQ(velmo_->PutVariable(kvp, wanted, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  double read = 0;
  ASSERT_EQ(velmo_->GetVariable(kvp, &read, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_NEAR(read, wanted, (maximum - minimum) / 100) << "within the raw value's resolution";
  // Adding 1 keeps the value above the maximum even when the maximum is 0.
  ASSERT_EQ(velmo_->PutVariable(kvp, maximum * 2 + 1, &stat), S_OK);
  EXPECT_NE(stat, 1) << "out of range";

  // An unknown variable: a status, and the unit an empty (not null) string.
  Bstr unknown(L"NoSuchVariable");
  ASSERT_EQ(velmo_->GetVarProperty(unknown, &datatype, &minimum, &maximum, &def, unit.Out(), &stat), S_OK);
  // Unlike GetVarName, which leaves a null string on failure, this method hands back an allocated
  // empty one.
  EXPECT_NE(stat, 1);
  EXPECT_FALSE(unit.IsNull());
  EXPECT_EQ(unit.Text(), L"");

  ASSERT_EQ(velmo_->SetDefaultUser(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->SetDefaultMfg(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->SetNode(7, &stat), S_OK);
  // Node 7 is out of range and gets status 23, the same answer as the drive type above.
  EXPECT_EQ(stat, 23);
}

// Nodes 3 and 4 get different KVP values through one object. Each object then selects a node and
// the other one reads, which works only if the current node is shared by both.
TEST_F(EarlyBound, TwoObjectsShareOneNodeState) {
  UseOfflineNode(3);
  UseOfflineNode(4);
  Ref<IVelmo4> other;
  // The versioned ProgID must lead to the same server as the version-independent one used by the
  // fixture.
  ASSERT_HRESULT_SUCCEEDED(CreateByProgId(L"VelmoCom.Velmo.1", IID_IVelmo4, other.OutVoid()));
  Bstr kvp(L"KVP");
  INT stat = 0;
  ASSERT_EQ(velmo_->SetNode(3, &stat), S_OK);
  ASSERT_EQ(velmo_->PutVariable(kvp, 0.05, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  ASSERT_EQ(velmo_->SetNode(4, &stat), S_OK);
  ASSERT_EQ(velmo_->PutVariable(kvp, 0.09, &stat), S_OK);
  ASSERT_EQ(stat, 1);

  ASSERT_EQ(velmo_->SetNode(3, &stat), S_OK);
  double value = 0;
  ASSERT_EQ(other->GetVariable(kvp, &value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  // The two values are 0.04 apart and the tolerance is 0.005, so a reading from the wrong node
  // cannot pass.
  EXPECT_NEAR(value, 0.05, 0.005) << "the other object reads node 3";
  ASSERT_EQ(other->SetNode(4, &stat), S_OK);
  ASSERT_EQ(velmo_->GetVariable(kvp, &value, &stat), S_OK);
  EXPECT_NEAR(value, 0.09, 0.005) << "and this one node 4";
}

TEST_F(EarlyBound, StatusAsHresultMethods) {
  // Through the vtable the status is the HRESULT itself: 23 for node 7.
  Bstr arf0(L"ARF0");
  INT enabled = -5;
  INT stat = 0;
  // A status of 23 is a positive HRESULT, which SUCCEEDED accepts, so callers of these methods
  // have to compare the value itself.
  EXPECT_EQ(velmo_->GetParamEnabled(arf0, 7, &enabled, &stat), static_cast<HRESULT>(23));
  EXPECT_EQ(stat, 23);
  // Node 2 answers 1 (S_FALSE) with the flag.
  UseOfflineNode(2);
  // S_FALSE has the value 1, so success in the library's terms arrives as S_FALSE and not as S_OK.
  EXPECT_EQ(velmo_->GetParamEnabled(arf0, 2, &enabled, &stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  EXPECT_TRUE(enabled == -1 || enabled == 0 || enabled == 1);

  INT supported = -5;
  Bstr version(L"3.10");
  // Here S_OK is simply status 0 passed through; the answer is in the supported flag.
  EXPECT_EQ(velmo_->ParamSupportedByVersion(arf0, version, 3, 2, &supported, &stat), S_OK) << "it returns 0";
  EXPECT_EQ(stat, 0);
  EXPECT_TRUE(supported == 0 || supported == 1);

  Bstr missing(L"Z:\\no\\such\\file.isc");
  // The exact status for a missing file is left open; what counts is that it is not 1 and that the
  // HRESULT repeats it.
  const HRESULT isc = velmo_->HandleISCFile(missing, 1, 0, &stat);
  EXPECT_NE(stat, 1);
  EXPECT_EQ(isc, static_cast<HRESULT>(stat));
  const HRESULT i00 = velmo_->HandleI00File(missing, 1, 0, &stat);
  EXPECT_NE(stat, 1);
  EXPECT_EQ(i00, static_cast<HRESULT>(stat));
  INT type = -5;
  const HRESULT dynamic = velmo_->GetParamStaticOrDynamic(arf0, &type, &stat);
  // Without a drive only the agreement of HRESULT and stat is checked; the online test checks the
  // actual type.
  EXPECT_EQ(dynamic, static_cast<HRESULT>(stat));
}

TEST_F(EarlyBound, IsFileBiqCoefIsZeroRightAfterLoading) {
  // Starts at -1, so the 0 below must have been written by the call.
  INT stat = -1;
  ASSERT_EQ(velmo_->IsFileBiqCoef(&stat), S_OK);
  EXPECT_EQ(stat, 0);
}

// The names in a folder, as the system spells them.
std::set<std::wstring> Listing(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

TEST_F(EarlyBound, ParameterFilesThroughAnsiPaths) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  UseOfflineNode(5);
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"velmocom-names-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Letters of the 1252 code page: the path reaches Velmo in the ANSI code
  // page, and every call must read it alike (0x80 to 0x9F differ from Latin-1).
  const wchar_t* stems[] = {L"velmocom-\u00e9", L"Preis\u20ac", L"\u0160koda", L"\u201eZitat\u201c"};
  std::set<std::wstring> expected;
  for (std::size_t i = 0; i < std::size(stems); ++i) {
    const wchar_t* stem = stems[i];
    SCOPED_TRACE(i);
    const std::wstring user = folder + L"\\" + stem + L".txt";
    const std::wstring mfg = user + L".mfg";
    Bstr user_file(user.c_str());
    Bstr mfg_file(mfg.c_str());
    INT stat = 0;
    ASSERT_EQ(velmo_->WRToFileUser(user_file, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    ASSERT_EQ(velmo_->WRToFileMfg(mfg_file, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    ASSERT_EQ(velmo_->RDFromFileUser(user_file, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    ASSERT_EQ(velmo_->RDFromFileMfg(mfg_file, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    // Each file under its name, and nothing beside them.
    expected.insert(std::wstring(stem) + L".txt");
    expected.insert(std::wstring(stem) + L".txt.mfg");
    EXPECT_EQ(Listing(folder), expected);
  }
  for (const std::wstring& name : Listing(folder)) DeleteFileW((folder + L"\\" + name).c_str());
  RemoveDirectoryW(folder.c_str());
  Bstr missing(L"Z:\\no\\such\\folder\\file.txt");
  INT stat = 0;
  ASSERT_EQ(velmo_->RDFromFileUser(missing, &stat), S_OK);
  EXPECT_NE(stat, 1);
}

TEST_F(EarlyBound, NullOutputsAreRefused) {
  Bstr kvp(L"KVP");
  Bstr text;
  INT value = 0;
  double number = 0;
  // The refusal is the HRESULT here, because the null pointer may be the very one meant for the
  // status, as in this call.
  EXPECT_EQ(velmo_->GetVarNum(nullptr), E_POINTER);
  EXPECT_EQ(velmo_->GetVarName(5, nullptr, &value), E_POINTER);
  EXPECT_EQ(velmo_->GetVarName(5, text.Out(), nullptr), E_POINTER);
  EXPECT_EQ(velmo_->GetVariable(kvp, nullptr, &value), E_POINTER);
  EXPECT_EQ(velmo_->GetVariable(kvp, &number, nullptr), E_POINTER);
  EXPECT_EQ(velmo_->ErrorMessage(1, nullptr), E_POINTER);
  EXPECT_EQ(velmo_->EraseFlash(nullptr), E_POINTER);
  // Of the four outputs only the error code is null, so one missing output is enough for a
  // refusal.
  EXPECT_EQ(velmo_->UseComPort3(1, 19200, 1, 0, 0, kvp, 0, &value, nullptr, text.Out(), &value), E_POINTER);
}

TEST_F(EarlyBound, WithoutALinkOnlineMethodsReportTheLink) {
  INT stat = 0;
  // The link is closed first, so that one left open by an earlier test cannot make the calls below
  // succeed.
  ASSERT_EQ(velmo_->CloseComPort(&stat), S_OK);
  Bstr vbus(L"VBus");
  double value = -3;
  ASSERT_EQ(velmo_->GetVariableOnline(vbus, &value, &stat), S_OK);
  EXPECT_NE(stat, 1);
  EXPECT_EQ(value, -3) << "untouched on failure";
  Bstr text;
  Bstr serial(L"SerialNum");
  ASSERT_EQ(velmo_->GetStringOnline(serial, text.Out(), &stat), S_OK);
  // Any status but 1 will do, as the test is about what happens to the outputs.
  EXPECT_NE(stat, 1);
  EXPECT_FALSE(text.IsNull()) << "an empty string on failure";
  EXPECT_EQ(text.Text(), L"");
  ASSERT_EQ(velmo_->GetMotorData(vbus, text.Out(), &stat), S_OK);
  // Status 8, invalid parameter, shows that the name is refused as such even though there is no
  // link.
  EXPECT_EQ(stat, 8) << "no such motor data field";
  EXPECT_EQ(text.Text(), L"");
  ASSERT_EQ(velmo_->GetDataUnit(vbus, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 8);
  EXPECT_FALSE(text.IsNull());
}

TEST_F(EarlyBound, UseComPort3LeavesTheMessageNullWhenNoErrorCodeIsSet) {
  // A serial open on a port that does not exist: a status, errorCode 0 and no message.
  Bstr address(L"");
  INT quorix = 0;
  // Starts at -1, so the 0 expected below proves that the error code was written.
  LONG code = -1;
  Bstr message;
  INT stat = 0;
  ASSERT_EQ(velmo_->UseComPort3(99, 19200, 1, 0, 0, address, 0, &quorix, &code, message.Out(), &stat), S_OK);
  EXPECT_NE(stat, 1);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(message.IsNull());
  // The two older forms have no error code or message and report the failed open through stat
  // alone.
  ASSERT_EQ(velmo_->UseComPort2(99, 19200, 1, 0, 0, address, 0, &stat), S_OK);
  EXPECT_NE(stat, 1);
  ASSERT_EQ(velmo_->UseComPort(99, 19200, 1, 0, 0, &quorix, &stat), S_OK);
  EXPECT_NE(stat, 1);
  ASSERT_EQ(velmo_->UseComPort(1, 19200, 7, 0, 0, &quorix, &stat), S_OK);
  EXPECT_NE(stat, 1) << "no such link type";
}

// The drive on the Wine COM port that the test set-up maps to a virtual drive.
class EarlyBoundOnline : public EarlyBound {
 protected:
  // Opens the port before selecting node 0, the node the online tests work with.
  void SetUp() override {
    EarlyBound::SetUp();
    port_ = DriveComPort();
    // Skipping ends SetUp and leaves out the test body, but TearDown still runs.
    if (port_ == 0) GTEST_SKIP() << "no virtual drive on a COM port (VELMO_WINE_DRIVE_COM)";
    INT quorix = 0;
    INT stat = 0;
    ASSERT_EQ(velmo_->UseComPort(port_, 19200, 1, 0, 0, &quorix, &stat), S_OK);
    ASSERT_EQ(stat, 1);
    ASSERT_EQ(velmo_->SetNode(0, &stat), S_OK);
    ASSERT_EQ(stat, 1);
  }
  void TearDown() override {
    // The reference is empty when the object could not be created, and then there is nothing to
    // close.
    if (velmo_) {
      INT stat = 0;
      velmo_->CloseComPort(&stat);
    }
  }
  int port_ = 0;
};

TEST_F(EarlyBoundOnline, DriveModelModeAndVariables) {
  INT value = 0;
  INT stat = 0;
  ASSERT_EQ(velmo_->CKLogicVersion(&value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(value, 1) << "the byte answer widened";
  ASSERT_EQ(velmo_->GetModelOnline(&value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(value, 28);
  ASSERT_EQ(velmo_->CKModel(&stat), S_OK);
  EXPECT_EQ(stat, 1) << "node 0's model is the drive's";
  ASSERT_EQ(velmo_->GetModeOnline(&value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->GetModeOnline_GUI(&value, &stat), S_OK);
  EXPECT_EQ(stat, 1);

  Bstr opmode(L"OpMode");
  double mode = -1;
  ASSERT_EQ(velmo_->GetVariableOnline(opmode, &mode, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  // Writes back the mode just read, which tests the write without moving the drive to another
  // mode.
  ASSERT_EQ(velmo_->SetOpModeOnline(static_cast<INT>(mode), &stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->SetOpModeOnline(9, &stat), S_OK);
  EXPECT_EQ(stat, 23);

  Bstr kvp(L"KVP");
  double kvp_value = 0;
  ASSERT_EQ(velmo_->GetVariableOnline(kvp, &kvp_value, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  // The value just read is known to be in range, and writing it back leaves the drive's tuning as
  // it was.
  ASSERT_EQ(velmo_->PutVariableOnline(kvp, kvp_value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  Bstr vbus(L"VBus");
  double mean = 0, spread = -1;
  Bstr unit;
  ASSERT_EQ(velmo_->GetParmMeanRMS(vbus, 3, &mean, &spread, unit.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 1);
  // The preset of -1 would fail this check, so the spread must have been written.
  EXPECT_GE(spread, 0);
  EXPECT_FALSE(unit.Text().empty());
  // A count of 0 is refused with status 23, while the count of 3 above is accepted.
  ASSERT_EQ(velmo_->GetParmMeanRMS(vbus, 0, &mean, &spread, unit.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 23);
  EXPECT_EQ(unit.Text(), L"") << "no unit left over from the call before";

  using Query = HRESULT (STDMETHODCALLTYPE IVelmo::*)(BSTR, INT*, INT*);
  // These four flags are queried here for a known variable; the offline tests ask for them with an
  // unknown name only.
  for (Query query : {&IVelmo::VarReadOnly, &IVelmo::VarForUser, &IVelmo::VarUserNVPara, &IVelmo::VarMfgNVPara}) {
    INT flag = -7;
    ASSERT_EQ((velmo_.get()->*query)(kvp, &flag, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    EXPECT_TRUE(flag == 0 || flag == 1) << flag;
  }
  Bstr arf0(L"ARF0");
  INT type = -1;
  EXPECT_EQ(velmo_->GetParamStaticOrDynamic(vbus, &type, &stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(type, 1) << "a live value";
}

TEST_F(EarlyBoundOnline, RegistersCellsFaultsAndTexts) {
  INT value = -1;
  INT stat = 0;
  ASSERT_EQ(velmo_->ReadUnitFPGA(30, &value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  // Only the low four bits are compared; the upper half of the byte is left open.
  EXPECT_EQ(value & 0x0F, 3) << "LogicVer";
  ASSERT_EQ(velmo_->WriteUnitFPGA(16, 0x3C, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  // Reading the register back shows that the byte reached the drive, which the status of the write
  // alone would not.
  ASSERT_EQ(velmo_->ReadUnitFPGA(16, &value, &stat), S_OK);
  EXPECT_EQ(value, 0x3C);
  // An EEPROM cell holds a tag beside its data byte, and both must come back as written.
  ASSERT_EQ(velmo_->WriteUnitEEPROM(201, 16, 0x5B, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  INT tag = -1;
  ASSERT_EQ(velmo_->ReadUnitEEPROM(201, &tag, &value, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(tag, 16);
  EXPECT_EQ(value, 0x5B);
  BYTE fault = 0xEE;
  ASSERT_EQ(velmo_->GetFaultHistory(0, 0, &fault, &stat), S_OK);
  // Only the status is checked, as the fault byte depends on the drive's history.
  EXPECT_EQ(stat, 1);

  // The serial number as text through the drive and back.
  Bstr serial(L"SerialNum");
  Bstr original;
  ASSERT_EQ(velmo_->GetStringOnline(serial, original.Out(), &stat), S_OK);
  // Fatal, because the test overwrites the serial number and needs the original to restore it at
  // the end.
  ASSERT_EQ(stat, 1);
  Bstr text(L"VS-COM-0123456789-ABCDEF");  // the full 24 characters
  ASSERT_EQ(velmo_->PutStringOnline(serial, text, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  Bstr read;
  ASSERT_EQ(velmo_->GetStringOnline(serial, read.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(read.Text(), text.Text());
  // A 1252 letter reaches Velmo as its single byte above 127, which the
  // drive's text cells refuse (a lossy conversion to '?' would be taken).
  Bstr letter(L"\u00c4");
  ASSERT_EQ(velmo_->PutStringOnline(serial, letter, &stat), S_OK);
  EXPECT_EQ(stat, 5);
  // Restores the serial number that was saved before the first write.
  ASSERT_EQ(velmo_->PutStringOnline(serial, original, &stat), S_OK);
  EXPECT_EQ(stat, 1);
}

TEST_F(EarlyBoundOnline, WholeSetsMotorDataAndFlash) {
  INT stat = 0;
  // Read and written back: the drive keeps the values it had.
  ASSERT_EQ(velmo_->RDFromDriveUser(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->WRToDriveUser(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->RDFromDriveMfg(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->WRToDriveMfg(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->RDFromNVUser(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->WRToNVUser(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->RDFromNVMfg(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  ASSERT_EQ(velmo_->WRToNVMfg(&stat), S_OK);
  EXPECT_EQ(stat, 1);

  ASSERT_EQ(velmo_->LoadShowData(&stat), S_OK);
  EXPECT_EQ(stat, 1);
  Bstr gain(L"SINGain");
  double value = -12.5;
  ASSERT_EQ(velmo_->ReadTQK(gain, &value, &stat), S_OK);
  // Both outcomes are accepted. A value is written only if it was just read, so the preset -12.5
  // cannot reach the drive.
  if (stat == 1) {
    ASSERT_EQ(velmo_->WriteTQK(gain, value, &stat), S_OK);
    EXPECT_EQ(stat, 1);
  } else {
    EXPECT_EQ(value, -12.5) << "untouched on failure";
  }
  Bstr field(L"NoSuchField");
  Bstr text;
  ASSERT_EQ(velmo_->GetMotorData(field, text.Out(), &stat), S_OK);
  EXPECT_EQ(stat, 8);
  EXPECT_EQ(text.Text(), L"");

  // Erasing the flash succeeds with status 1, returned as S_FALSE.
  EXPECT_EQ(velmo_->EraseFlash(&stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  const HRESULT config = velmo_->ConfigFlash(&stat);
  // The status of this call is left open; the HRESULT only has to repeat it.
  EXPECT_EQ(config, static_cast<HRESULT>(stat));
}

}  // namespace
}  // namespace velmocom::testing
