/*
 * Checks that a change journal keeps its records intact: as single lines of text, as files that
 * several writers append to, and as the source of what can be undone. Records made by one helper
 * are formatted and parsed in memory, or appended to a file in a temporary folder and read back as
 * entries plus a list of problems. The contention test uses two processes where fork exists and
 * two threads on Windows, with the same writer and the same final check. The last test changes the
 * process environment, so it saves the variables first and puts them back at the end.
 */
#include "velmo/jobs/journal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "tests/support/temp_folder.h"

namespace velmo::jobs {
namespace {

using testing::Slurp;
using testing::TempFolder;

// The serial is fixed, so appended entries land in the one file that the tests look up under
// "SN-1". Status keeps its default, which the undo test relies on to count as accepted.
JournalEntry Entry(const std::string& name, const std::string& oldValue,
                   const std::string& newValue) {
  JournalEntry e;
  e.id = NewEntryId();
  e.time = JournalTime();
  e.serial = "SN-1";
  e.command = "set";
  e.name = name;
  e.where = "live";
  e.oldValue = oldValue;
  e.newValue = newValue;
  return e;
}

TEST(JournalRecord, RoundTripsEveryByteOfItsTexts) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The backslash case holds a literal backslash followed by t, which must not come back as a tab,
  // and ends in a backslash right before whatever follows the field.
  const Case cases[] = {
      {"plain", "KVP"},
      {"tab and line end", "a\tb\nc\r"},
      {"backslashes", "\\t is not a tab \\"},
      {"markup", "<script>alert(1)</script>"},
      {"high bytes", "Preis\xe2\x82\xac \x80\xff"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    JournalEntry e = Entry("KVP", "0.064", "0.08");
    e.serial = c.text;
    e.detail = c.text;
    e.status = 23;
    const std::string line = FormatRecord(e);
    ASSERT_EQ(line.back(), '\n') << c.what;
    // The only line feed is the final one, so a line feed inside a text cannot split a record in
    // two.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.what;
    JournalEntry back;
    ASSERT_TRUE(ParseRecord(line.substr(0, line.size() - 1), &back)) << c.what;
    EXPECT_EQ(back.serial, c.text) << c.what;
    EXPECT_EQ(back.detail, c.text) << c.what;
    EXPECT_EQ(back.status, 23) << c.what;
    EXPECT_EQ(back.id, e.id) << c.what;
  }
}

TEST(JournalRecord, RefusesWhatIsNotAWholeRecord) {
  const std::string whole = FormatRecord(Entry("KVP", "1", "2"));
  const std::string line = whole.substr(0, whole.size() - 1);
  JournalEntry e;
  EXPECT_FALSE(ParseRecord(line.substr(0, line.size() / 2), &e));
  // Swaps the first two characters for another version mark and leaves the rest valid.
  EXPECT_FALSE(ParseRecord("v2" + line.substr(2), &e));
  EXPECT_FALSE(ParseRecord(line + "\textra", &e));
  EXPECT_FALSE(ParseRecord("", &e));
}

TEST(JournalFile, TornLastLineIsReportedAndTheRestKept) {
  TempFolder folder;
  ASSERT_TRUE(AppendEntry(folder.Path(), Entry("KVP", "1", "2")));
  ASSERT_TRUE(AppendEntry(folder.Path(), Entry("KIP", "3", "4")));
  const std::string path = JournalPath(folder.Path(), "SN-1");
  // A crash in the middle of the third record.
  const std::string third = FormatRecord(Entry("KVI", "5", "6"));
  { std::ofstream(path, std::ios::app | std::ios::binary) << third.substr(0, 20); }

  JournalContents read = ReadJournalFile(path);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].name, "KIP");
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].find(":3: last line cut short"), std::string::npos) << read.problems[0];

  // The next record starts on a line of its own: nothing written after the crash is lost.
  ASSERT_TRUE(AppendEntry(folder.Path(), Entry("ARF0", "7", "8")));
  read = ReadJournalFile(path);
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[2].name, "ARF0");
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].find("not a journal record"), std::string::npos);
}

// Appends kEach records of its own from one appender; false when one failed.
constexpr int kEach = 400;
bool AppendMany(const std::string& folder, int who) {
  bool ok = true;
  for (int i = 0; i < kEach; ++i) {
    JournalEntry e = Entry("P" + std::to_string(who), std::to_string(i), std::string(300, 'x'));
    // The append stands before "&& ok", so the remaining records are still written after a
    // failure.
    ok = AppendEntry(folder, e) && ok;
  }
  return ok;
}

// The count alone would accept one record lost and another doubled. Name and old value together,
// such as "P1:399", are unique, so 800 entries must also give 800 different keys.
void ExpectEveryLineOfBoth(const std::string& folder) {
  const JournalContents read = ReadJournal(folder, "SN-1");
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.entries.size(), 2u * kEach);
  std::set<std::string> seen;
  for (const JournalEntry& e : read.entries) seen.insert(e.name + ":" + e.oldValue);
  EXPECT_EQ(seen.size(), 2u * kEach);
}

#ifndef _WIN32
TEST(JournalFile, TwoProcessesAppendingAtOnceLoseNoLine) {
  TempFolder folder;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // The child must end here: _exit keeps it from running the rest of the test, the folder's
    // destructor or the exit handlers inherited from the parent.
    if (children[c] == 0) _exit(AppendMany(folder.Path(), c) ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectEveryLineOfBoth(folder.Path());
}
#else
// Windows has no fork; each append opens and locks a handle of its own, so two
// threads contend for the file lock as two processes do.
TEST(JournalFile, TwoAppendersAtOnceLoseNoLine) {
  TempFolder folder;
  // Each thread writes only its own element, and both are read after the joins, so no lock is
  // needed.
  bool ok[2] = {false, false};
  std::thread first([&] { ok[0] = AppendMany(folder.Path(), 0); });
  std::thread second([&] { ok[1] = AppendMany(folder.Path(), 1); });
  first.join();
  second.join();
  EXPECT_TRUE(ok[0] && ok[1]);
  ExpectEveryLineOfBoth(folder.Path());
}
#endif

TEST(JournalFile, SerialNumbersCannotNameAnotherFolder) {
  TempFolder folder;
  for (const std::string serial : {"../../etc/x", "a/b", "..", "C:\\x"}) {
    const std::string path = JournalPath(folder.Path(), serial);
    // Drops the folder and the one separator after it; any separator still found would come from
    // the serial.
    const std::string name = path.substr(folder.Path().size() + 1);
    EXPECT_EQ(name.find('/'), std::string::npos) << serial;
    EXPECT_EQ(name.find('\\'), std::string::npos) << serial;
    EXPECT_NE(name.substr(0, 2), "..") << serial;
  }
}

TEST(JournalUndo, NewestFirstSkippingRefusedUndoneAndUndos) {
  std::vector<JournalEntry> all = {Entry("A", "1", "2"), Entry("B", "3", "4"), Entry("C", "5", "6"),
                                   Entry("D", "7", "8")};
  all[1].status = 23;  // refused by the drive
  JournalEntry undo = Entry("C", "6", "5");
  undo.command = "undo";
  undo.undoes = all[2].id;
  all.push_back(undo);
  // B was refused, C is named by the undo record, and that record is itself no candidate although
  // it is the newest. D and A remain, later one first.
  const std::vector<JournalEntry> left = UndoableEntries(all);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].name, "D");
  EXPECT_EQ(left[1].name, "A");
}

TEST(JournalFolderChoice, GivenFolderFirstThenTheStateFolder) {
  EXPECT_EQ(JournalFolder("/x/y"), "/x/y");
#ifdef _WIN32
  const char* const names[] = {"LOCALAPPDATA"};
#else
  const char* const names[] = {"XDG_STATE_HOME", "HOME"};
#endif
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    saved[i].name = names[i];
    saved[i].set = platform::GetEnvironment(names[i], &saved[i].value);
  }
#ifdef _WIN32
  ASSERT_TRUE(platform::SetEnvironment("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"));
  EXPECT_EQ(JournalFolder(""), "C:\\Users\\u\\AppData\\Local\\velmo");
  ASSERT_TRUE(platform::SetEnvironment("LOCALAPPDATA", ""));
  EXPECT_EQ(JournalFolder(""), "");
#else
  ASSERT_TRUE(platform::SetEnvironment("XDG_STATE_HOME", "/state"));
  EXPECT_EQ(JournalFolder(""), "/state/velmo");
  ASSERT_TRUE(platform::SetEnvironment("XDG_STATE_HOME", "relative"));  // not an absolute path: ignored
  ASSERT_TRUE(platform::SetEnvironment("HOME", "/home/u"));
  EXPECT_EQ(JournalFolder(""), "/home/u/.local/state/velmo");
#endif
  // A variable that was not set before is given an empty string.
  for (const Saved& s : saved) platform::SetEnvironment(s.name, s.set ? s.value : "");
}

}  // namespace
}  // namespace velmo::jobs
