// libVelmoJobs as a program or a script uses it: loaded as a shared library
// beside libVelmo, its C interface driven against a virtual drive on a
// pseudo-terminal (the test's own copy of the libraries stays apart).
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/module.h"
#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tests/velmo/bulk/drive_memory.h"
#include "velmo_jobs.h"

namespace velmo::testing {
namespace {

// Serves both as the suffix of the environment variable VELMO_COM17 and as the port passed to
// connect. The two must agree, or the library would not be pointed at this fixture's
// pseudo-terminal.
constexpr int32_t kPort = 17;

// The cast is unchecked: the compiler cannot compare Fn with the function behind the name, so each
// type given in SetUp must match the export's parameters exactly. A mismatch still compiles and
// makes the call undefined.
template <typename Fn>
Fn Find(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<Fn>(platform::FindFunction(module, name));
}

class JobsCInterface : public ::testing::Test {
 protected:
  // The order matters: the server runs before its device path is published in the environment, and
  // the path is published before the library is loaded and connect opens the port.
  void SetUp() override {
    // A skip here ends SetUp, yet googletest still calls TearDown, with the server and every
    // function pointer unset.
    if (platform::OpenPseudoTerminal() == nullptr) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(folder_.Ready());
    drive_ = std::make_unique<sim::Drive>(sim::DriveConfig{});
    drive_->SetEepromDelayMs(0);
    server_ = std::make_unique<sim::PtyServer>(*drive_);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), server_->DevicePath()));
    jobs_ = platform::LoadModule(VELMO_JOBS_SO);
    ASSERT_NE(jobs_, nullptr);
    connect = Find<int32_t (*)(int32_t, int32_t)>(jobs_, "VelmoJobs_Connect");
    disconnect = Find<int32_t (*)()>(jobs_, "VelmoJobs_Disconnect");
    info = Find<int32_t (*)(int32_t*, int32_t*, char*, int32_t)>(jobs_, "VelmoJobs_DriveInfo");
    backup = Find<int32_t (*)(int32_t, const char*)>(jobs_, "VelmoJobs_Backup");
    restore = Find<int32_t (*)(int32_t, const char*)>(jobs_, "VelmoJobs_Restore");
    load = Find<int32_t (*)(int32_t, int32_t, const char*)>(jobs_, "VelmoJobs_Load");
    diff = Find<int32_t (*)(int32_t, int32_t, int32_t, const char*, int32_t, int32_t, const char*,
                            int32_t*)>(jobs_, "VelmoJobs_Diff");
    row = Find<int32_t (*)(int32_t, char*, int32_t, char*, int32_t, char*, int32_t, char*, int32_t)>(
        jobs_, "VelmoJobs_DiffRow");
    values = Find<int32_t (*)(int32_t, double*, int32_t*, double*, int32_t*)>(jobs_,
                                                                             "VelmoJobs_DiffValues");
    lastError = Find<int32_t (*)(char*, int32_t)>(jobs_, "VelmoJobs_LastError");
    lastFailure = Find<int32_t (*)(int32_t*, int32_t*, char*, int32_t)>(jobs_, "VelmoJobs_LastFailure");
    warningCount = Find<int32_t (*)()>(jobs_, "VelmoJobs_WarningCount");
    warning = Find<int32_t (*)(int32_t, char*, int32_t)>(jobs_, "VelmoJobs_Warning");
    for (void* fn : {reinterpret_cast<void*>(connect), reinterpret_cast<void*>(row),
                     reinterpret_cast<void*>(warning), reinterpret_cast<void*>(lastFailure)}) {
      ASSERT_NE(fn, nullptr);
    }
    ASSERT_EQ(connect(kPort, 115200), 1);
  }
  // Also runs after a skip or a failed assertion in SetUp, hence the null tests. The library
  // disconnects first, while the server is still there at the other end of the line.
  void TearDown() override {
    if (disconnect != nullptr) disconnect();
    if (server_) server_->Stop();
    platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), "");
  }
  std::string File(const std::string& name) const { return folder_.File(name); }

  TempFolder folder_{"velmo-jobs-c"};
  std::unique_ptr<sim::Drive> drive_;
  // Built on *drive_ and declared after it, so it is destroyed before the drive.
  std::unique_ptr<sim::PtyServer> server_;
  platform::ModuleHandle jobs_ = nullptr;
  // These pointers stay null until SetUp looks up the exports in the loaded library. Tests call
  // through them, so no call reaches a copy linked into the test program.
  int32_t (*connect)(int32_t, int32_t) = nullptr;
  int32_t (*disconnect)() = nullptr;
  int32_t (*info)(int32_t*, int32_t*, char*, int32_t) = nullptr;
  int32_t (*backup)(int32_t, const char*) = nullptr;
  int32_t (*restore)(int32_t, const char*) = nullptr;
  int32_t (*load)(int32_t, int32_t, const char*) = nullptr;
  int32_t (*diff)(int32_t, int32_t, int32_t, const char*, int32_t, int32_t, const char*,
                  int32_t*) = nullptr;
  int32_t (*row)(int32_t, char*, int32_t, char*, int32_t, char*, int32_t, char*, int32_t) = nullptr;
  int32_t (*values)(int32_t, double*, int32_t*, double*, int32_t*) = nullptr;
  int32_t (*lastError)(char*, int32_t) = nullptr;
  int32_t (*lastFailure)(int32_t*, int32_t*, char*, int32_t) = nullptr;
  int32_t (*warningCount)() = nullptr;
  int32_t (*warning)(int32_t, char*, int32_t) = nullptr;
};

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// which the callers notice when their searches in it fail.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Connected, the refresh knows the drive; a backup, a file of one changed
// gain restored over it, and the diff rows of the backup against the EEPROM.
TEST_F(JobsCInterface, BackupRestoreAndDiffRows) {
  int32_t model = 0;
  int32_t mode = -1;
  char firmware[32] = {};
  ASSERT_EQ(info(&model, &mode, firmware, sizeof firmware), 1);
  // Model and firmware text follow from the default DriveConfig that SetUp gives the drive; other
  // defaults there need other values here.
  EXPECT_EQ(model, 28);
  EXPECT_EQ(std::string(firmware), "3.2B");

  ASSERT_EQ(backup(VELMO_JOBS_USER, File("b.txt").c_str()), 1);
  const std::string text = Slurp(File("b.txt"));
  const std::size_t header = text.find("KVP ");
  ASSERT_NE(header, std::string::npos);
  // Keeps the backup's text through the end of its ActiveCMDUnits line and adds a single parameter
  // line. The temporary stream is closed at the end of the statement, so the file is complete
  // before restore reads it.
  std::ofstream(File("kvp.txt")) << text.substr(0, text.find("\n", text.find("ActiveCMDUnits")) + 1)
                                 << "KVP = 0.08\n";
  const DriveMemory before = Capture(*drive_);
  ASSERT_EQ(restore(VELMO_JOBS_USER, File("kvp.txt").c_str()), 1);
  // Shows only that the restore changed something in the drive; the diff below tells which
  // variable.
  EXPECT_NE(Differences(before, Capture(*drive_)), Lines{});

  int32_t rows = -1;
  // Side A is the backup taken before the restore, side B the EEPROM after it. The EEPROM side
  // needs no file, so its path is null.
  ASSERT_EQ(diff(VELMO_JOBS_SET_OF_FILE, VELMO_JOBS_FILE, 0, File("b.txt").c_str(), VELMO_JOBS_EEPROM,
                 0, nullptr, &rows),
            1);
  ASSERT_EQ(rows, 1);
  char name[24] = {}, a[64] = {}, b[64] = {}, unit[32] = {};
  ASSERT_EQ(row(0, name, sizeof name, a, sizeof a, b, sizeof b, unit, sizeof unit), 1);
  // Joining the four texts checks them in one comparison: 0.064 comes from the backup, 0.08 from
  // the restored line.
  EXPECT_EQ(std::string(name) + " " + a + " " + b + " " + unit, "KVP 0.064 0.08 Arms/rad/sec");
  double va = 0, vb = 0;
  int32_t hasA = 0, hasB = 0;
  ASSERT_EQ(values(0, &va, &hasA, &vb, &hasB), 1);
  EXPECT_EQ(hasA, 1);
  EXPECT_EQ(hasB, 1);
  // Anything within 0.001 of 0.08 passes, while side A's 0.064 would not, so swapped sides are
  // caught.
  EXPECT_NEAR(vb, 0.08, 1e-3);
  // Areas smaller than the text get its start, always ended; an index past
  // the rows is refused.
  char small[4] = {'x', 'x', 'x', 'x'};
  // KVP and its terminating zero fill the four bytes exactly. The area starts full of x, so the
  // zero must come from the call. Columns that are not wanted are passed as null with size 0.
  ASSERT_EQ(row(0, small, sizeof small, nullptr, 0, nullptr, 0, nullptr, 0), 1);
  EXPECT_STREQ(small, "KVP");
  EXPECT_EQ(row(1, name, sizeof name, a, sizeof a, b, sizeof b, unit, sizeof unit),
            VELMO_JOBS_E_RANGE);
  EXPECT_EQ(row(-1, name, sizeof name, nullptr, 0, nullptr, 0, nullptr, 0), VELMO_JOBS_E_RANGE);
}

// A refused line past 99 and a variable given twice, as the C interface
// reports them: the code of the export, the real line, the variable, the
// warning naming the winning line, and the words of the failure.
TEST_F(JobsCInterface, FailuresAndWarningsOfAFile) {
  ASSERT_EQ(backup(VELMO_JOBS_USER, File("b.txt").c_str()), 1);
  const std::string text = Slurp(File("b.txt"));
  const std::size_t bodyAt = text.find("\n", text.find("ActiveCMDUnits")) + 1;
  std::string file = text.substr(0, bodyAt);
  int lines = 0;
  // The 104 equal lines push the next two past 99. Lines are counted from the first one after
  // ActiveCMDUnits, not from the top of the file.
  while (lines < 104) {
    file += "KVP = 0.064\n";
    ++lines;
  }
  file += "KVP = 0.07\nOpMode = Sideways\n";  // lines 105 and 106
  std::ofstream(File("bad.txt")) << file;
  const int32_t c = load(VELMO_JOBS_USER, 2, File("bad.txt").c_str());
  EXPECT_EQ(c / 100, 599);  // the export's own code caps the line at 99
  int32_t status = 0, line = 0;
  char variable[24] = {};
  ASSERT_EQ(lastFailure(&status, &line, variable, sizeof variable), 1);
  EXPECT_EQ(status, c);
  EXPECT_EQ(line, 106);
  EXPECT_STREQ(variable, "OpMode");
  char why[240] = {};
  ASSERT_EQ(lastError(why, sizeof why), 1);
  EXPECT_NE(std::string(why).find("bad.txt line 106, OpMode failed: status " + std::to_string(c)),
            std::string::npos)
      << why;
  // 105 lines give KVP, but only the last has another value: the repeats together make one
  // warning, not one each.
  ASSERT_EQ(warningCount(), 1);
  char w[240] = {};
  ASSERT_EQ(warning(0, w, sizeof w), 1);
  EXPECT_NE(std::string(w).find("KVP is given two values"), std::string::npos) << w;
  EXPECT_NE(std::string(w).find("line 105 wins"), std::string::npos) << w;
  EXPECT_EQ(warning(1, w, sizeof w), VELMO_JOBS_E_RANGE);
  // Arguments that are none.
  EXPECT_EQ(load(5, 2, File("bad.txt").c_str()), VELMO_JOBS_E_ARGUMENT);
  EXPECT_EQ(load(VELMO_JOBS_USER, 2, nullptr), VELMO_JOBS_E_ARGUMENT);
  EXPECT_EQ(load(VELMO_JOBS_USER, 9, File("bad.txt").c_str()), VELMO_JOBS_E_ARGUMENT);
  // The refused calls also emptied the warning list left by the earlier load.
  EXPECT_EQ(warningCount(), 0);
}

}  // namespace
}  // namespace velmo::testing

#endif
