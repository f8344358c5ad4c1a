// regsvr32 registers and unregisters the server; the keys are read back
// with reg query, as an installer or an administrator would see them.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "com_client.h"

namespace velmocom::testing {
namespace {

// Runs regsvr32 on the server and compares what reg.exe then prints with a table of expected keys.
// KeyExists and Value each start a reg query and read its exit code or its output, so the registry
// is seen from outside the test process. The registry is shared state between the tests: each one
// registers what it needs, and the fixture unregisters the server after every test.
std::wstring Guid(REFGUID guid) {
  // The braced form has 38 characters and a terminator, 39 in all, so 40 are enough.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Each byte becomes one wide character, which is right only for ASCII text.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Windows paths ignore case, so both sides of a path comparison go through this first.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Whether reg query finds HKCR\key.
bool KeyExists(const std::wstring& key) {
  const ProcessResult done = RunProcess(L"reg.exe query \"HKCR\\" + key + L"\"");
  EXPECT_TRUE(done.finished);
  // A query that never finished also gives false, but the expectation above has then already
  // failed the test, so a check for an absent key cannot pass unnoticed.
  return done.finished && done.exit_code == 0;
}

// The REG_SZ data of a value of HKCR\key (its default value for an empty
// name) as reg query prints it; "<missing>" when it has none.
std::wstring Value(const std::wstring& key, const std::wstring& name) {
  // The name goes on the command line without quotes, so it must not contain spaces.
  const std::wstring which = name.empty() ? L" /ve" : L" /v " + name;
  const ProcessResult done = RunProcess(L"reg.exe query \"HKCR\\" + key + L"\"" + which);
  if (!done.finished || done.exit_code != 0) return L"<missing>";
  const std::string marker = "REG_SZ";
  const size_t at = done.output.find(marker);
  if (at == std::string::npos) return L"<missing>";
  // In a line such as "ThreadingModel    REG_SZ    Apartment" this skips the blanks after the type
  // and stops at the A. With empty data it stops at the line end, where begin equals end and the
  // result is empty.
  size_t begin = done.output.find_first_not_of(" \t", at + marker.size());
  size_t end = done.output.find_first_of("\r\n", at);
  if (begin == std::string::npos || begin > end) return L"";
  return Widen(done.output.substr(begin, end - begin));
}

struct Expected {
  std::wstring key;
  std::wstring name;  // empty: the default value
  std::wstring data;
};

// Holds only values with a fixed text. Those that contain the server's path are checked apart,
// because their case may differ.
std::vector<Expected> ExpectedKeys() {
  const std::wstring clsid = Guid(CLSID_Velmo);
  const std::wstring cls = L"CLSID\\" + clsid;
  return {
      {L"VelmoCom.Velmo.1", L"", L"Velmo Class"},
      {L"VelmoCom.Velmo.1\\CLSID", L"", clsid},
      {L"VelmoCom.Velmo", L"", L"Velmo Class"},
      {L"VelmoCom.Velmo\\CLSID", L"", clsid},
      {L"VelmoCom.Velmo\\CurVer", L"", L"VelmoCom.Velmo.1"},
      {cls, L"", L"Velmo Class"},
      {cls + L"\\ProgID", L"", L"VelmoCom.Velmo.1"},
      {cls + L"\\VersionIndependentProgID", L"", L"VelmoCom.Velmo"},
      {cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {cls + L"\\TypeLib", L"", Guid(LIBID_VELMOCOMLib)},
      {L"TypeLib\\" + Guid(LIBID_VELMOCOMLib) + L"\\2.2", L"", L"VelmoCom 2.02 Type Library"},
  };
}

class Registration : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a broken test leaves no registration for the next one.
  void TearDown() override { Regsvr32(true); }
};

TEST_F(Registration, RegistersEveryKeyAndRemovesThemAgain) {
  const std::wstring cls = L"CLSID\\" + Guid(CLSID_Velmo);
  const std::wstring typelib = L"TypeLib\\" + Guid(LIBID_VELMOCOMLib);

  // Clears whatever an earlier run left, so that the absence checks below start from a known
  // state.
  ProcessResult done = Regsvr32(true);
  ASSERT_TRUE(done.finished);
  EXPECT_EQ(done.exit_code, 0u) << "unregistering a server that is not registered is no failure";
  for (const std::wstring& key : {std::wstring(L"VelmoCom.Velmo.1"), std::wstring(L"VelmoCom.Velmo"), cls, typelib}) {
    EXPECT_FALSE(KeyExists(key)) << "before registration: HKCR\\" << std::string(key.begin(), key.end());
  }

  done = Regsvr32(false);
  ASSERT_TRUE(done.finished);
  // Stops here on failure, as every check that follows reads keys this step should have written.
  ASSERT_EQ(done.exit_code, 0u) << done.output;
  for (const Expected& row : ExpectedKeys()) {
    EXPECT_EQ(Value(row.key, row.name), row.data)
        << "HKCR\\" << std::string(row.key.begin(), row.key.end()) << " "
        << std::string(row.name.begin(), row.name.end());
  }
  EXPECT_EQ(Lower(Value(cls + L"\\InprocServer32", L"")), Lower(ServerPath()));
  EXPECT_TRUE(KeyExists(cls + L"\\Programmable"));
  // The path below the library's identifier is its version, the language 0 for neutral, and the
  // platform.
  EXPECT_EQ(Lower(Value(typelib + L"\\2.2\\0\\win64", L"")), Lower(ServerPath()));
  EXPECT_TRUE(KeyExists(L"Interface\\" + Guid(IID_IVelmo4)));

  done = Regsvr32(true);
  ASSERT_TRUE(done.finished);
  EXPECT_EQ(done.exit_code, 0u) << done.output;
  for (const std::wstring& key : {std::wstring(L"VelmoCom.Velmo.1"), std::wstring(L"VelmoCom.Velmo"), cls, typelib}) {
    EXPECT_FALSE(KeyExists(key)) << "after unregistration: HKCR\\" << std::string(key.begin(), key.end());
  }
  // This key is shared by all classes on the machine, so removing it would break every other COM
  // server.
  EXPECT_TRUE(KeyExists(L"CLSID")) << "the CLSID key itself stays";
}

TEST_F(Registration, ClassKeyIsWrittenAfreshOnEachRegistration) {
  const std::wstring cls = L"CLSID\\" + Guid(CLSID_Velmo);
  ASSERT_EQ(Regsvr32(false).exit_code, 0u);
  // Something left in the class key by an older installation goes.
  ProcessResult added = RunProcess(L"reg.exe add \"HKCR\\" + cls + L"\\LocalServer32\" /ve /d stale.exe /f");
  ASSERT_EQ(added.exit_code, 0u) << added.output;
  ASSERT_TRUE(KeyExists(cls + L"\\LocalServer32"));

  // No unregistration comes in between, so the stale subkey can only have been removed by
  // registering again.
  ASSERT_EQ(Regsvr32(false).exit_code, 0u);
  EXPECT_FALSE(KeyExists(cls + L"\\LocalServer32"));
  EXPECT_EQ(Value(cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(Value(L"VelmoCom.Velmo\\CurVer", L""), L"VelmoCom.Velmo.1");
}

TEST_F(Registration, Regsvr32ReportsAServerThatCannotBeLoaded) {
  // The /s switch suppresses the message box, which would otherwise wait for a user and keep the
  // process from finishing.
  const ProcessResult done = RunProcess(L"regsvr32.exe /s \"Z:\\no\\such\\VelmoCom.dll\"");
  ASSERT_TRUE(done.finished);
  EXPECT_NE(done.exit_code, 0u);
  EXPECT_FALSE(KeyExists(L"VelmoCom.Velmo"));
}

}  // namespace
}  // namespace velmocom::testing
