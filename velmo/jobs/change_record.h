// Changes to the drive on the link, made and journaled in one step: the old
// value is read from the drive just before, the new one read back after, and
// a refusal is journaled as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmo/jobs/journal.h"

namespace velmo::jobs {

struct JournalSettings {
  bool enabled = true;
  std::string dir;  // --journal DIR; empty for the user's state folder
};

// One command's journal: where it writes and the drive it writes for.
class ChangeRecorder {
 public:
  ChangeRecorder(JournalSettings settings, std::string command);

  bool Enabled() const { return settings_.enabled; }
  // The folder in use ("" when journaling is off or no folder is known).
  const std::string& Folder() const { return folder_; }
  // The drive's serial number, read from the drive once ("" for a drive that
  // keeps none). Returns the read's status code.
  int32_t Serial(std::string* serial);
  // Whether the journal can be written: the folder exists or could be made.
  // False, with why, before any change is made.
  bool Ready(std::string* why);
  // Completes the entry (id, time, serial, command) and appends it. False
  // when the journal could not be written; the change itself stands.
  bool Record(JournalEntry entry);
  const std::string& Command() const { return command_; }

 private:
  JournalSettings settings_;
  std::string command_;
  std::string folder_;
  std::string serial_;
  bool serialRead_ = false;
};

// Reads a variable's raw register value from the drive: 1, or a failure
// code when the variable has none or the read failed. The jobs see only
// Velmo's exports, which give engineering values; a caller that links the
// library's internals (the velmo tool) installs one, so its journal lines
// carry the raw values too. Null removes it.
using RawReader = int32_t (*)(const char* name, int32_t* raw);
void SetRawReader(RawReader reader);

// A variable's engineering value and raw register value ("" when the
// variable has no register of its own) on the drive, read now.
struct PresentValue {
  double value = 0;
  std::string raw;
};
int32_t ReadPresent(const std::string& name, PresentValue* present);

// The engineering value as the journal writes it: exact for a double.
std::string ValueText(double value);

// Writes one live variable, journaled. stored gets the value read back.
// Returns the status code of the first step that failed, 1 on success.
int32_t SetLiveJournaled(ChangeRecorder& recorder, const std::string& name, double value,
                         double* stored);

// What undo did or would do for one journal entry.
struct UndoStep {
  JournalEntry entry;        // the change being put back
  std::string present;       // the drive's value when undo looked
  int32_t status = 1;        // 1 put back; otherwise the failure's code
  std::string message;       // why it was refused, when it was
};

// Puts back the last count live changes of the connected drive's journal,
// newest first, each journaled as an "undo". Refuses every step, changing
// nothing, when one variable's present value is no longer the journaled new
// value, unless force. Returns 1, or the first failure's code (refusal: 0
// with the steps' messages set).
int32_t UndoChanges(ChangeRecorder& recorder, int count, bool force, std::vector<UndoStep>* steps);

}  // namespace velmo::jobs

namespace velmo::jobs {

// The recorder the set jobs journal into while it is installed: a job that
// changes a drive store journals each variable it changed there. Null
// (the default) journals nothing. Returns the one before.
ChangeRecorder* SetJobJournal(ChangeRecorder* recorder);

// The engineering values of the current node's image, every variable of the
// catalogue it holds.
struct NodeSnapshot {
  std::vector<std::pair<std::string, double>> values;
};
NodeSnapshot TakeSnapshot();

// Journals the variables whose values differ between the two snapshots of
// the current node (before and after a change that status ended), written
// to where ("eeprom", "live"). Nothing without an installed recorder.
void JournalChanges(const NodeSnapshot& before, const NodeSnapshot& after, const char* where,
                    int32_t status, const std::string& detail);
// Whether a recorder is installed.
bool JobJournalActive();

// The source the journal names for the changes of the jobs run meanwhile,
// instead of the file a job was handed (a scratch copy of the user's file).
class JournalSourceScope {
 public:
  explicit JournalSourceScope(std::string source);
  ~JournalSourceScope();
  JournalSourceScope(const JournalSourceScope&) = delete;
  JournalSourceScope& operator=(const JournalSourceScope&) = delete;

 private:
  std::string previous_;
};

}  // namespace velmo::jobs

namespace velmo::jobs {

// Installs a recorder for the set jobs for as long as it lives.
class JobJournalScope {
 public:
  explicit JobJournalScope(ChangeRecorder* recorder) : previous_(SetJobJournal(recorder)) {}
  ~JobJournalScope() { SetJobJournal(previous_); }
  JobJournalScope(const JobJournalScope&) = delete;
  JobJournalScope& operator=(const JobJournalScope&) = delete;

 private:
  ChangeRecorder* previous_;
};

}  // namespace velmo::jobs
