// Saving parameter files as users expect: names outside ASCII (on Windows in
// the ANSI code page) through the shared library, and, as an unprivileged
// user, protected files, symbolic links, permissions, owners, hard links and
// folders where no temporary file can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#undef FreeModule  // a macro of windows.h, the platform's function here
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/module.h"
#include "support/temp_folder.h"
#include "velmo.h"
#include "velmo/library.h"

namespace {

using velmo::testing::Slurp;
using velmo::testing::TempFolder;

namespace fs = std::filesystem;

// The names in a folder as the system spells them (UTF-8 from the wide
// names on Windows, so a name misread by any call shows up changed).
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::u8string name = e.path().filename().u8string();
    names.emplace(name.begin(), name.end());
  }
  return names;
}

// ---- names outside ASCII, through the shared library ----

TEST(SavedFileNames, NamesOfTheCodePageThroughTheSharedLibrary) {
#ifdef _WIN32
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
#endif
  struct Case {
    const char* given;  // as the caller passes it: ANSI on Windows, UTF-8 elsewhere
    const char* utf8;   // the name the file must have
  };
  const Case cases[] = {
#ifdef _WIN32
      {"Preis\x80.txt", "Preis\xe2\x82\xac.txt"},   // 0x80 is the euro sign in 1252
      {"\x8akoda.txt", "\xc5\xa0koda.txt"},         // 0x8A: S with caron
      {"\x84Zitat\x93.txt", "\xe2\x80\x9eZitat\xe2\x80\x9c.txt"},  // typographic quotes
      {"K\xe4se.txt", "K\xc3\xa4se.txt"},           // above 0x9F, as Latin-1
#else
      {"Preis\xe2\x82\xac.txt", "Preis\xe2\x82\xac.txt"},
      {"\xc5\xa0koda.txt", "\xc5\xa0koda.txt"},
      {"K\xc3\xa4se.txt", "K\xc3\xa4se.txt"},
#endif
  };
  using IntFn = int32_t (*)(int32_t);
  using NodeFn = int32_t (*)(uint32_t);
  using VoidFn = int32_t (*)(void);
  using FileFn = int32_t (*)(const char*);
  velmo::platform::ModuleHandle lib = velmo::platform::LoadModule(VELMO_SO);
  ASSERT_NE(lib, nullptr) << VELMO_SO;
  auto find = [&](const char* name) {
    void* f = velmo::platform::FindFunction(lib, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  };
  auto setup = reinterpret_cast<IntFn>(find("SetupOfflineNode_Velmo"));
  auto setNode = reinterpret_cast<NodeFn>(find("SetNode_Velmo"));
  auto setModel = reinterpret_cast<IntFn>(find("SetModel_Velmo"));
  auto defaults = reinterpret_cast<VoidFn>(find("SetParamsArray_Velmo"));
  auto write = reinterpret_cast<FileFn>(find("WRToFileUser_Velmo"));
  auto read = reinterpret_cast<FileFn>(find("RDFromFileUser_Velmo"));
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_EQ(setup(1), 1);
  ASSERT_EQ(setNode(1), 1);
  ASSERT_EQ(setModel(28), 1);
  ASSERT_EQ(defaults(), 1);

  TempFolder folder("velmo-names");
  ASSERT_TRUE(folder.Ready());
  std::set<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string path = folder.File(c.given);
    EXPECT_EQ(write(path.c_str()), 1);
    EXPECT_EQ(read(path.c_str()), 1);
    expected.insert(c.utf8);
    // Under its name, and nothing beside it; a second save replaces it.
    EXPECT_EQ(Listing(folder.Path()), expected);
    EXPECT_EQ(write(path.c_str()), 1);
    EXPECT_EQ(Listing(folder.Path()), expected);
  }
  velmo::platform::FreeModule(lib);
}

#ifdef _WIN32

// A read-only file is refused and stays as it was, read-only.
TEST(SavedFileNames, ReadOnlyFilesAreRefused) {
  velmo::ResetLibrary();
  ASSERT_EQ(SetupOfflineNode_Velmo(1), 1);
  ASSERT_EQ(SetNode_Velmo(1), 1);
  ASSERT_EQ(SetModel_Velmo(28), 1);
  ASSERT_EQ(SetParamsArray_Velmo(), 1);
  TempFolder folder("velmo-readonly");
  ASSERT_TRUE(folder.Ready());
  const std::string target = folder.File("drive.txt");
  {
    std::ofstream out(target, std::ios::binary);
    out << "the old set\n";
  }
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(WRToFileUser_Velmo(target.c_str()), 60031);
  EXPECT_EQ(Slurp(target), "the old set\n");
  EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"drive.txt"});
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(WRToFileUser_Velmo(target.c_str()), 1);
  EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"drive.txt"});
  velmo::ResetLibrary();
}

#else

// ---- saving as an unprivileged user ----

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

constexpr int32_t kSaved = 1;
constexpr int32_t kRefused = 60031;
constexpr int32_t kChildCannotRun = -1;
constexpr int kChildSeconds = 20;

// Runs fn in a child process as the user nobody and returns what it returns
// (kChildCannotRun when the child could not become that user or failed).
int32_t AsNobody(uid_t uid, gid_t gid, const std::function<int32_t()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return kChildCannotRun;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return kChildCannotRun;
  }
  if (pid == 0) {
    ::close(fds[0]);
    int32_t result = kChildCannotRun;
    if (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
        ::setresuid(uid, uid, uid) == 0) {
      ::umask(022);
      result = fn();
    }
    (void)!::write(fds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(fds[1]);
  int32_t result = kChildCannotRun;
  pollfd p{fds[0], POLLIN, 0};
  if (::poll(&p, 1, kChildSeconds * 1000) == 1 &&
      ::read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) {
    result = kChildCannotRun;
  }
  ::close(fds[0]);
  ::kill(pid, SIGKILL);  // gone already unless it hung
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

mode_t ModeOf(const std::string& path) {
  struct stat s {};
  return ::lstat(path.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

class SaveAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    velmo::ResetLibrary();
    ASSERT_TRUE(folder_.Ready());
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "no user 'nobody' to save as";
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    if (::geteuid() != 0) {
      GTEST_SKIP() << "saving as another user needs root to drop to 'nobody'; running as uid "
                   << ::geteuid();
    }
    ASSERT_EQ(SetupOfflineNode_Velmo(1), 1);
    ASSERT_EQ(SetNode_Velmo(1), 1);
    ASSERT_EQ(SetModel_Velmo(28), 1);
    ASSERT_EQ(SetParamsArray_Velmo(), 1);
    // The user must reach the test folder.
    ::chmod(folder_.Path().c_str(), 0755);
    const std::string probe = folder_.Path();
    if (AsNobody(uid_, gid_, [&] { return ::access(probe.c_str(), X_OK) == 0 ? 1 : 0; }) != 1) {
      GTEST_SKIP() << "user 'nobody' cannot reach " << probe << " (a folder above it is closed)";
    }
  }
  void TearDown() override { velmo::ResetLibrary(); }

  // A folder of the test: the user's own (writable) or root's (not writable).
  std::string Folder(const std::string& name, bool usersOwn) {
    const std::string path = folder_.File(name);
    fs::create_directory(path);
    ::chmod(path.c_str(), 0755);
    if (usersOwn) {
      EXPECT_EQ(::chown(path.c_str(), uid_, gid_), 0);
    }
    return path;
  }
  // A file of text with an owner and a mode.
  void File(const std::string& path, const std::string& text, uid_t uid, gid_t gid, mode_t mode) {
    WriteText(path, text);
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  int32_t SaveAsNobody(const std::string& path) {
    return AsNobody(uid_, gid_, [&] { return WRToFileUser_Velmo(path.c_str()); });
  }

  TempFolder folder_{"velmo-save"};
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

bool IsSaved(const std::string& path) { return Slurp(path).rfind("Drive--", 0) == 0; }

TEST_F(SaveAsUser, ProtectedFilesAreRefusedAndKept) {
  struct Case {
    const char* what;
    bool rootsFile;  // else the user's own
    mode_t mode;
  };
  const Case cases[] = {
      {"the user's file, read-only", false, 0444},
      {"root's file, writable by root only", true, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Folder(std::string("protected-") + (c.rootsFile ? "root" : "own"), true);
    const std::string target = dir + "/drive.txt";
    File(target, "the old set\n", c.rootsFile ? 0 : uid_, c.rootsFile ? 0 : gid_, c.mode);
    ASSERT_EQ(SaveAsNobody(target), kRefused);
    EXPECT_EQ(Slurp(target), "the old set\n");
    EXPECT_EQ(ModeOf(target), c.mode);
    struct stat s {};
    ASSERT_EQ(::stat(target.c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, c.rootsFile ? 0 : uid_);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"drive.txt"});
  }
}

TEST_F(SaveAsUser, SavesKeepWhatTheFileIs) {
  struct Case {
    const char* what;
    bool usersFolder;                               // may the user create files beside it
    std::function<void(const std::string&)> setup;  // makes drive.txt in the folder
    std::set<std::string> listing;                  // the folder afterwards
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {"a new file", true, [](const std::string&) {}, {"drive.txt"},
       [](const std::string& dir) { EXPECT_EQ(ModeOf(dir + "/drive.txt"), 0644u); }},
      {"a file with its own permissions", true,
       [&](const std::string& dir) { File(dir + "/drive.txt", "old\n", uid_, gid_, 0640); },
       {"drive.txt"}, [](const std::string& dir) { EXPECT_EQ(ModeOf(dir + "/drive.txt"), 0640u); }},
      {"a symbolic link", true,
       [&](const std::string& dir) {
         File(dir + "/real.txt", "old\n", uid_, gid_, 0600);
         ASSERT_EQ(::symlink("real.txt", (dir + "/drive.txt").c_str()), 0);
         ASSERT_EQ(::lchown((dir + "/drive.txt").c_str(), uid_, gid_), 0);
       },
       {"drive.txt", "real.txt"},
       [](const std::string& dir) {
         struct stat s {};
         ASSERT_EQ(::lstat((dir + "/drive.txt").c_str(), &s), 0);
         EXPECT_TRUE(S_ISLNK(s.st_mode));
         EXPECT_TRUE(IsSaved(dir + "/real.txt"));
         EXPECT_EQ(ModeOf(dir + "/real.txt"), 0600u);
       }},
      {"root's file the user's group may write", true,
       [&](const std::string& dir) { File(dir + "/drive.txt", "old\n", 0, gid_, 0664); },
       {"drive.txt"},
       [](const std::string& dir) {
         struct stat s {};
         ASSERT_EQ(::stat((dir + "/drive.txt").c_str(), &s), 0);
         EXPECT_EQ(s.st_uid, 0u);
         EXPECT_EQ(s.st_mode & 07777, 0664u);
       }},
      {"a file of two names", true,
       [&](const std::string& dir) {
         File(dir + "/drive.txt", "old\n", uid_, gid_, 0644);
         ASSERT_EQ(::link((dir + "/drive.txt").c_str(), (dir + "/other.txt").c_str()), 0);
       },
       {"drive.txt", "other.txt"},
       [](const std::string& dir) { EXPECT_TRUE(IsSaved(dir + "/other.txt")); }},
      {"the user's file in root's folder", false,
       [&](const std::string& dir) { File(dir + "/drive.txt", "old\n", uid_, gid_, 0644); },
       {"drive.txt"}, [](const std::string& dir) { EXPECT_EQ(ModeOf(dir + "/drive.txt"), 0644u); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Folder("keep-" + std::to_string(n++), c.usersFolder);
    c.setup(dir);
    ASSERT_EQ(SaveAsNobody(dir + "/drive.txt"), kSaved);
    EXPECT_TRUE(IsSaved(dir + "/drive.txt"));
    EXPECT_EQ(RDFromFileUser_Velmo((dir + "/drive.txt").c_str()), 1);
    EXPECT_EQ(Listing(dir), c.listing);
    c.check(dir);
  }
  // Where the user can neither create the file nor write beside it, the save
  // fails and leaves nothing.
  const std::string closed = Folder("closed", false);
  EXPECT_EQ(SaveAsNobody(closed + "/drive.txt"), kRefused);
  EXPECT_TRUE(Listing(closed).empty());
}

#endif  // !_WIN32

}  // namespace
