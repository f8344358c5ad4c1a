/*
 * Checks how library paths and function names are adapted to the host's loader, and that failed
 * loads and lookups give null. On POSIX, backslashes become slashes, trailing dots of a path part
 * go, and a final .dll in any letter case becomes .so. A link to the maths library then takes a
 * translated path through a real load and lookup. On Windows both translations return their input,
 * and a system library is loaded instead.
 */
#ifndef _WIN32  // the POSIX path and name translation
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/module.h"
#include "tests/support/temp_folder.h"

namespace velmo::platform {
namespace {

// Trailing dots go before the extension is judged: "a.dll." first becomes "a.dll" and then "a.so".
// A name that is nothing but ".dll" has no stem and stays as it is.
TEST(NativeModulePath, TranslatesWindowsStylePaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/opt/x.\\YLT\\LIB\\brelovc60.dll", "/opt/x/YLT/LIB/brelovc60.so"},
      {"C:\\Motion\\LIB\\brelo.DLL", "C:/Motion/LIB/brelo.so"},
      {"lib\\Brelo.Dll", "lib/Brelo.so"},
      {"/usr/lib/libm.so.6", "/usr/lib/libm.so.6"},  // already native
      {"dir..\\a.dll.", "dir/a.so"},                 // every trailing dot goes
      {".\\lib\\a.dll", "./lib/a.so"},               // "." and ".." keep their meaning
      {"..\\..\\lib.\\a.dll", "../../lib/a.so"},
      {"/opt/x/.\\lib", "/opt/x/./lib"},
      {"/opt/dll", "/opt/dll"},                      // not an extension
      {"/opt/.dll", "/opt/.dll"},
      {"/opt/a.dlls", "/opt/a.dlls"},
      {"dir\\", "dir/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeModulePath(c.in), c.out) << c.in;
}

// The "@" and at least one digit after it mark a decorated name; only then is one leading
// underscore dropped too. So "_breloOpen@0" loses both ends, while "_breloOpen" keeps its
// underscore.
TEST(NativeFunctionName, StripsStdcallDecorationOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"_breloControlCreate@8", "breloControlCreate"},
      {"breloGetVersion@4", "breloGetVersion"},
      {"_breloOpen@0", "breloOpen"},
      {"_breloOpen", "_breloOpen"},     // no decoration: as written
      {"breloOpen", "breloOpen"},
      {"__x@12", "_x"},                 // one underscore only
      {"name@abc", "name@abc"},         // not a byte count
      {"name@", "name@"},
      {"@8", "@8"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeFunctionName(c.in), c.out) << c.in;
  EXPECT_EQ(NativeFunctionName(nullptr), "");
}

// The C library's maths module reached through a Windows-style path to a
// folder of links: "<tmp>\x.\Lib\mathlib.DLL" is "<tmp>/x/Lib/mathlib.so".
class ModuleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ready());
    dir_ = folder_.Path();
    Dl_info info{};
    // The typed pointer selects the double version of cos, since <cmath> also declares overloads
    // for other types.
    double (*cosine)(double) = &::cos;
    // Asking the loader which file holds cos avoids a fixed library path, which differs between
    // systems.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    // mkdir creates one level at a time, so the parent must come first.
    ASSERT_EQ(mkdir((std::string(dir_) + "/x").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((std::string(dir_) + "/x/Lib").c_str(), 0755), 0);
    link_ = std::string(dir_) + "/x/Lib/mathlib.so";
    // The link's name exists only in translated form, so a load by the Windows path succeeds only
    // if every part was converted.
    ASSERT_EQ(symlink(info.dli_fname, link_.c_str()), 0);
  }
  velmo::testing::TempFolder folder_{"velmo-module"};
  std::string dir_;
  std::string link_;
};

TEST_F(ModuleFolder, LoadsByWindowsPathAndFindsDecoratedNames) {
  ModuleHandle m = LoadModule(std::string(dir_) + "\\x.\\Lib\\mathlib.DLL");
  ASSERT_NE(m, nullptr);
  void* plain = FindFunction(m, "cos");
  ASSERT_NE(plain, nullptr);
  // "_cos@8" is reduced to "cos", so both lookups must give the same address.
  EXPECT_EQ(FindFunction(m, "_cos@8"), plain);
  auto fn = reinterpret_cast<double (*)(double)>(plain);
  EXPECT_DOUBLE_EQ(fn(0.0), 1.0);
  EXPECT_EQ(FindFunction(m, "noSuchFunction"), nullptr);
  EXPECT_EQ(FindFunction(m, "_cos"), nullptr);  // undecorated names are exact
  EXPECT_EQ(FindFunction(m, nullptr), nullptr);
  FreeModule(m);
}

TEST_F(ModuleFolder, FailuresGiveNull) {
  EXPECT_EQ(LoadModule(std::string(dir_) + "\\x.\\Lib\\missing.dll"), nullptr);
  EXPECT_EQ(LoadModule(""), nullptr);
  EXPECT_EQ(FindFunction(nullptr, "cos"), nullptr);
  // A null handle is accepted, so the result of a failed load can be passed on without a check.
  FreeModule(nullptr);
}

}  // namespace
}  // namespace velmo::platform

#endif  // _WIN32

#ifdef _WIN32  // paths and names are used as given
#include <gtest/gtest.h>

#include "platform/module.h"

namespace velmo::platform {
namespace {

// The decorated name keeps its underscore and byte count here, unlike on POSIX.
TEST(Module, LoadsSystemDllAndFindsExactNames) {
  EXPECT_EQ(NativeModulePath("C:\\x.\\LIB\\brelo.dll"), "C:\\x.\\LIB\\brelo.dll");
  EXPECT_EQ(NativeFunctionName("_breloControlCreate@8"), "_breloControlCreate@8");
  ModuleHandle m = LoadModule("kernel32.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(FindFunction(m, "GetTickCount"), nullptr);
  EXPECT_EQ(FindFunction(m, "NoSuchFunction"), nullptr);
  FreeModule(m);
  EXPECT_EQ(LoadModule("C:\\no\\such\\library.dll"), nullptr);
}

}  // namespace
}  // namespace velmo::platform
#endif  // _WIN32
