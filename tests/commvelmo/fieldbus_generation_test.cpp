// Which motion library generation InitQuorix and GetMaxNumQuorixAxes use, and
// how the libraries are found.
#include <cstring>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/generation.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

// These tests follow the choice of a motion library from its inputs to its effects: the path built
// from each variable, the generation picked from the variables and the caller's version, and the
// state left once the library has loaded or failed to. The first two tests call pure functions.
// The others set the variables, rebuild CommVelmo's state and look at status, version, name, axis
// count and link type together, because these do not all change at the same point.
TEST(FieldbusLibraryPaths, AreFormedFromTheVariablesAsWritten) {
  // No separator before the generation-3 relative path: the ".\" follows the value.
  EXPECT_EQ("C:\\ZEK.\\YLT\\LIB\\WINNT\\MSVC\\RELEASE\\brelovc60.dll", V3LibraryPath("C:\\ZEK"));
  EXPECT_EQ("C:\\ZEK\\.\\YLT\\LIB\\WINNT\\MSVC\\RELEASE\\brelovc60.dll",
            V3LibraryPath("C:\\ZEK\\"));
  // The order matters: the first name is preferred and the second is the fallback.
  const std::vector<std::string> tried = {"C:\\MDK\\Win32\\brelovc100.dll",
                                          "C:\\MDK\\Win32\\brelovc80.dll"};
  EXPECT_EQ(tried, V4LibraryPaths("C:\\MDK"));
  // Unlike generation 3, a separator is added only where the value lacks one, so both spellings
  // give the same paths.
  EXPECT_EQ(tried, V4LibraryPaths("C:\\MDK\\"));
}

TEST(FieldbusGenerationChoice, FollowsTheTable) {
  // Named constants are needed because the table holds pointers, where null means that the caller
  // gave no version.
  const int32_t three = 3, four = 4, zero = 0;
  struct Case {
    bool install, mdk;
    const int32_t* given;
    int32_t expected;
  } cases[] = {
      {true, false, nullptr, 3}, {true, false, &four, 3},  {false, true, nullptr, 4},
      {false, true, &three, 4},  {true, true, &three, 3},  {true, true, &zero, 4},
      {true, true, &four, 4},    {true, true, nullptr, 4}, {false, false, &three, kNoGeneration},
      {false, false, nullptr, kNoGeneration},
  };
  // The given version counts only when both variables are set, and then only 3 selects generation
  // 3; 0, 4 and null all give 4.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ChooseGeneration(c.install, c.mdk, c.given))
        << c.install << c.mdk << (c.given ? *c.given : -1);
  }
}

using FieldbusGenerationTest = FieldbusTest;

// The same folder, named by a path of more than 260 characters.
std::string LongPathTo(const std::string& folder) {
  // Each "/." adds two characters and still names the same folder, so only the length of the path
  // can make the load fail.
  std::string path = folder;
  while (path.size() <= 260) path += "/.";
  return path;
}

TEST_F(FieldbusGenerationTest, InitQuorixReportsTheGenerationItUses) {
  struct Case {
    bool install, mdk;
    int32_t versionIn;  // -1: no version slot
    int32_t status, versionOut;
    const char* name;
    // The count follows the variables and not the adaptor in use: with both set it is 64 even when
    // version 3 was asked for and used.
    int32_t maxAxes;
  } cases[] = {
      {true, false, 0, 1, 3, "V3", 32},   {true, false, 4, 1, 3, "V3", 32},
      {false, true, 0, 1, 4, "V4", 64},   {false, true, 3, 1, 4, "V4", 64},
      {true, true, 3, 1, 3, "V3", 64},    {true, true, 0, 1, 4, "V4", 64},
      {true, true, -1, 1, -1, "V4", 64},  {false, false, 7, 29, 7, "None", 0},
      {false, false, -1, 29, -1, "None", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.install << c.mdk << " in " << c.versionIn);
    UseMotionFolders(c.install ? kGen3Dir : "", c.mdk ? kGen4Dir : "");
    int32_t version = c.versionIn;
    int32_t* slot = c.versionIn >= 0 ? &version : nullptr;
    EXPECT_EQ(c.status, InitQuorix(1, 0, 0, nullptr, 0, slot, nullptr, nullptr));
    // With neither variable set the caller's 7 comes back untouched.
    EXPECT_EQ(c.versionOut, version);
    char text[64];
    // The filler makes the comparison fail unless the call writes its own terminating zero.
    std::memset(text, 'x', sizeof text);
    CommBreloVersion(text);
    EXPECT_STREQ(c.name, text);
    int32_t count = -1;
    EXPECT_EQ(1, GetMaxNumQuorixAxes(&count));
    EXPECT_EQ(c.maxAxes, count);
    // Only a successful InitQuorix moves the link type from 1 to 2.
    EXPECT_EQ(c.status == 1 ? 2 : 1, GetCommType());
  }
}

TEST_F(FieldbusGenerationTest, AdaptorWithoutAReadyLibraryIsNotUsed) {
  struct Case {
    const char* what;
    std::string install, mdk;
    int32_t maxAxes;  // counted whether or not the library loaded
    int32_t version;  // the generation is reported before its library is tested
  } cases[] = {
      {"no generation-3 library in the folder", kEmptyDir, "", 32, 3},
      {"no generation-4 library in the folder", "", kEmptyDir, 64, 4},
      {"generation-4 library lacking a function", "", kGen4PartialDir, 64, 4},
      // The library is there, but the path to it is longer than 259 characters.
      {"path too long", "", LongPathTo(kGen4Dir), 64, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseMotionFolders(c.install, c.mdk);
    int32_t version = 0;
    EXPECT_EQ(29, InitQuorix(1, 0, 0, nullptr, 0, &version, nullptr, nullptr));
    // So a version written to the slot does not mean that the generation is usable; the status has
    // to be checked.
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(nullptr, Comm().fieldbusAdaptor);
    EXPECT_EQ(1, GetCommType());
    char text[64] = {};
    CommBreloVersion(text);
    EXPECT_STREQ("None", text);
    int32_t count = -1;
    EXPECT_EQ(1, GetMaxNumQuorixAxes(&count));
    EXPECT_EQ(c.maxAxes, count);
  }
}

TEST_F(FieldbusGenerationTest, LibraryReadyMaskNamesTheMissingFunction) {
  UseMotionFolders("", kGen4PartialDir);
  uint32_t mask = 0;
  EXPECT_FALSE(Comm().quorixV4->LibraryReady(&mask));
  // Each function found sets one bit, ten for generation 4. With bit 9 missing the mask is 0x3FF &
  // ~0x200 = 0x1FF, the same value as a complete generation-3 mask, so it has meaning only
  // together with the generation.
  EXPECT_EQ(0x3FFu & ~(1u << 9), mask);  // all but the message-text function

  UseMotionFolders(kGen3Dir, kGen4Dir);
  EXPECT_TRUE(Comm().quorixV3->LibraryReady(&mask));
  EXPECT_EQ(0x1FFu, mask);
  EXPECT_TRUE(Comm().quorixV4->LibraryReady(&mask));
  EXPECT_EQ(0x3FFu, mask);
}

TEST_F(FieldbusGenerationTest, PathJustWithinTheLimitLoads) {
  std::string folder = kGen4Dir;
  const size_t fixed = V4LibraryPaths("")[0].size() + 1;  // separator, "Win32", file name
  while (folder.size() + fixed + 2 <= 259) folder += "/.";
  // Confirms the arithmetic above, so that a failed load below cannot be blamed on the length.
  // With the "path too long" case this fixes the limit from both sides.
  ASSERT_LE(V4LibraryPaths(folder)[0].size(), 259u);
  UseMotionFolders("", folder);
  EXPECT_TRUE(Comm().quorixV4->LibraryReady());
}

TEST_F(FieldbusGenerationTest, GenerationFourFallsBackToTheOlderLibraryName) {
  UseMotionFolders("", kGen4Vc80Dir);
  int32_t version = 0;
  EXPECT_EQ(1, InitQuorix(1, 0, 0, nullptr, 0, &version, nullptr, nullptr));
  // The version names the generation, not the file that was loaded.
  EXPECT_EQ(4, version);
  EXPECT_TRUE(Comm().fieldbusAdaptor->Connected());
}

TEST_F(FieldbusGenerationTest, FailedInitForgetsThePreviousAdaptor) {
  UseMotionFolders(kGen3Dir, "");
  ASSERT_EQ(1, InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(nullptr, Comm().fieldbusAdaptor);
  // Only the variable is changed. UseMotionFolders would rebuild the state and so remove the very
  // adaptor that InitQuorix has to forget.
  SetEnv(kInstallDirVariable, "");
  EXPECT_EQ(29, InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, Comm().fieldbusAdaptor);
  int32_t value = -1, second = -1;
  // 29 means that the link is the fieldbus one but has no adaptor; an adaptor without an open node
  // would give 15.
  EXPECT_EQ(29, GetVarFromFPGA(5, &value, &second));  // link type stays 2
}

}  // namespace
}  // namespace velmo::comm::testing
