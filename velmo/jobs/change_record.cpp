/*
 * Writes single variables to the drive with a journal entry for each attempt, takes such changes
 * back, and journals what larger jobs changed. SetLiveJournaled reads the old value, writes, reads
 * back and hands the entry to the ChangeRecorder, which adds the id, time, command and serial
 * number before appending it. UndoChanges works from those entries, found by serial number, and
 * journals its own writes too. Larger jobs go another way: a recorder set with SetJobJournal is
 * shared by the whole module, and two snapshots taken around the job are compared by
 * JournalChanges.
 */
#include "velmo/jobs/change_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/append_file.h"
#include "velmo.h"
#include "velmo/jobs/jobs.h"

namespace velmo::jobs {

namespace {

constexpr int32_t kDriveNode = 0;

// Null until SetRawReader is called; raw values then stay empty and comparisons fall back to the
// value texts.
RawReader rawReader = nullptr;

// The unit of the drive's variable, as node 0's conversions give it.
std::string UnitOf(const std::string& name) {
  int32_t type = 0;
  double low = 0, high = 0, standard = 0;
  char unit[16] = {};
  // Node 0 is selected and the former node is not put back, so a caller that needs another node
  // must select it again afterwards.
  if (SetNode_Velmo(kDriveNode) != 1 ||
      GetProp_Velmo(name.c_str(), &type, &low, &high, &standard, unit) != 1)
    return "";
  // Ends the text even if all 16 bytes were filled, before it is read as a string.
  unit[sizeof unit - 1] = '\0';
  std::string u = unit;
  const std::size_t first = u.find_first_not_of(' ');
  const std::size_t last = u.find_last_not_of(' ');
  return first == std::string::npos ? "" : u.substr(first, last - first + 1);
}

// Whether the drive still holds what the entry wrote.
bool StillAsWritten(const JournalEntry& entry, const PresentValue& present) {
  // Raw numbers are compared when both sides have one, as they are exact; otherwise the texts are,
  // which works because both come from ValueText.
  if (!entry.newRaw.empty() && !present.raw.empty()) return entry.newRaw == present.raw;
  return entry.newValue == ValueText(present.value);
}

}  // namespace

ChangeRecorder::ChangeRecorder(JournalSettings settings, std::string command)
    : settings_(std::move(settings)), command_(std::move(command)) {
  // An empty folder_ means either a disabled journal or no folder found; Ready and Record
  // therefore ask about enabled first.
  if (settings_.enabled) folder_ = JournalFolder(settings_.dir);
}

int32_t ChangeRecorder::Serial(std::string* serial) {
  // The drive of the last refresh (every job on the drive starts with one),
  // else read once.
  DriveInfo info;
  if (LastDriveInfo(&info)) {
    *serial = info.serial;
    return 1;
  }
  if (!serialRead_) {
    char text[25] = {};
    const int32_t status = GetStringOnline_Velmo("SerialNum", "", text);
    // A drive below logic version 3 keeps no texts: its changes go to the
    // journal of drives without a serial number.
    if (status != 1 && status != 11) return status;
    serial_ = status == 1 ? text : "";
    // Set only after an answer, so a failed read is tried again at the next call.
    serialRead_ = true;
    // Every text read becomes the library's firmware text: the firmware
    // version is read last so the version rules see the drive's own.
    GetStringOnline_Velmo("VerLW", "", text);
  }
  *serial = serial_;
  return 1;
}

bool ChangeRecorder::Ready(std::string* why) {
  if (!settings_.enabled) return true;
  if (folder_.empty()) {
    *why = "no folder for the change journal (HOME is not set); give --journal DIR or --no-journal";
    return false;
  }
  if (!platform::MakeFolders(folder_)) {
    *why = "cannot make the change journal's folder " + folder_ +
           "; give --journal DIR or --no-journal";
    return false;
  }
  return true;
}

// Only empty fields are filled in, so an entry that names its own command, as those of UndoChanges
// do, keeps it. A disabled journal counts as success.
bool ChangeRecorder::Record(JournalEntry entry) {
  if (!settings_.enabled) return true;
  if (folder_.empty()) return false;
  if (entry.id.empty()) entry.id = NewEntryId();
  if (entry.time.empty()) entry.time = JournalTime();
  if (entry.command.empty()) entry.command = command_;
  Serial(&entry.serial);
  return AppendEntry(folder_, entry);
}

// On a failed read *present is left alone. A missing raw number is no failure: raw is just empty,
// and cleared first so that no older one remains.
int32_t ReadPresent(const std::string& name, PresentValue* present) {
  double value = 0;
  const int32_t status = GetVariableOnline_Velmo(name.c_str(), &value);
  if (status != 1) return status;
  present->value = value;
  present->raw.clear();
  int32_t raw = 0;
  if (rawReader != nullptr && rawReader(name.c_str(), &raw) == 1) present->raw = std::to_string(raw);
  return 1;
}

void SetRawReader(RawReader reader) { rawReader = reader; }

std::string ValueText(double value) {
  char text[40];
  // A whole number as written, never as "6e+02".
  if (value < 1e15 && value > -1e15 && value == std::trunc(value)) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  std::snprintf(text, sizeof text, "%.17g", value);
  // The shortest text that reads back as the same double.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    if (std::strtod(shorter, nullptr) == value) return shorter;
  }
  return text;
}

// With the journal on, the serial number and the old value are read before the write, and a
// failure of either returns with the drive unchanged: otherwise a change could be made that the
// journal cannot describe. *stored is set only when the write and the read back both succeed.
int32_t SetLiveJournaled(ChangeRecorder& recorder, const std::string& name, double value,
                         double* stored) {
  std::string serial;
  int32_t status = recorder.Enabled() ? recorder.Serial(&serial) : 1;
  if (status != 1) return status;
  PresentValue before;
  if (recorder.Enabled()) {
    status = ReadPresent(name, &before);
    if (status != 1) return status;
  }
  JournalEntry entry;
  entry.name = name;
  entry.where = "live";
  entry.unit = UnitOf(name);
  entry.oldValue = ValueText(before.value);
  entry.oldRaw = before.raw;
  entry.newValue = ValueText(value);
  status = PutVariableOnline_Velmo(name.c_str(), value);
  if (status != 1) {
    entry.status = status;
    entry.detail = "refused";
    recorder.Record(entry);
    return status;
  }
  PresentValue after;
  status = ReadPresent(name, &after);
  if (status != 1) {
    // Written, but not read back: the journal says what was asked for.
    entry.detail = "not read back (status " + std::to_string(status) + ")";
    recorder.Record(entry);
    return status;
  }
  // What the drive holds replaces what was asked for, since the two may differ and a later undo
  // compares the drive with this entry.
  entry.newValue = ValueText(after.value);
  entry.newRaw = after.raw;
  *stored = after.value;
  recorder.Record(entry);
  return 1;
}

// Returns 1 when the steps are done, 0 when one is refused because the drive no longer holds the
// journaled value, else the failing call's status. A count beyond the undoable entries is cut to
// them, and force skips the refusal but not the reading.
int32_t UndoChanges(ChangeRecorder& recorder, int count, bool force, std::vector<UndoStep>* steps) {
  steps->clear();
  std::string serial;
  int32_t status = recorder.Serial(&serial);
  if (status != 1) return status;
  const JournalContents journal = ReadJournal(recorder.Folder(), serial);
  const std::vector<JournalEntry> undoable = UndoableEntries(journal.entries);
  for (int i = 0; i < count && i < static_cast<int>(undoable.size()); ++i) {
    UndoStep step;
    step.entry = undoable[static_cast<std::size_t>(i)];
    steps->push_back(step);
  }
  // Every step is checked before any is made, so a refusal changes nothing.
  // A variable changed twice is checked against its newest change only; the
  // older change is checked when its turn comes.
  bool refused = false;
  for (std::size_t i = 0; i < steps->size(); ++i) {
    UndoStep& step = (*steps)[i];
    bool seenNewer = false;
    // For a variable set from 600 to 700 and then to 800, undoing both checks only the 800; the
    // 700 is not on the drive yet and would be refused.
    for (std::size_t j = 0; j < i; ++j) seenNewer = seenNewer || (*steps)[j].entry.name == step.entry.name;
    if (seenNewer) continue;
    PresentValue present;
    status = ReadPresent(step.entry.name, &present);
    if (status != 1) return status;
    step.present = ValueText(present.value);
    if (!force && !StillAsWritten(step.entry, present)) {
      step.status = 0;
      step.message = step.entry.name + " is " + step.present + " on the drive, not " +
                     step.entry.newValue + " as the journal's change left it";
      refused = true;
    }
  }
  if (refused) return 0;
  // Stops at the first failure; the steps made before it stay made, and each has its own journal
  // entry.
  for (UndoStep& step : *steps) {
    const double old = std::strtod(step.entry.oldValue.c_str(), nullptr);
    JournalEntry entry;
    entry.command = "undo";
    entry.name = step.entry.name;
    entry.where = "live";
    entry.unit = step.entry.unit;
    entry.undoes = step.entry.id;
    PresentValue before;
    // Read again just before the write, because an earlier step may have changed the same variable
    // since the check.
    status = ReadPresent(entry.name, &before);
    if (status != 1) return status;
    entry.oldValue = ValueText(before.value);
    entry.oldRaw = before.raw;
    entry.newValue = step.entry.oldValue;
    status = PutVariableOnline_Velmo(entry.name.c_str(), old);
    if (status == 1) {
      PresentValue after;
      status = ReadPresent(entry.name, &after);
      if (status == 1) {
        entry.newValue = ValueText(after.value);
        entry.newRaw = after.raw;
      }
    }
    entry.status = status;
    step.status = status;
    // Recorded before the status is looked at, so a failed write is in the journal too.
    recorder.Record(entry);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace velmo::jobs

namespace velmo::jobs {

namespace {

// Not owned: the recorder must outlive its time here, until SetJobJournal replaces it.
ChangeRecorder* jobJournal = nullptr;
std::string journalSource;

}  // namespace

// Scopes nest: each keeps the source it found and its destructor puts that back, so they must end
// in the reverse order of their making.
JournalSourceScope::JournalSourceScope(std::string source)
    : previous_(std::exchange(journalSource, std::move(source))) {}
JournalSourceScope::~JournalSourceScope() { journalSource = std::move(previous_); }

// Returns the recorder that was set before, so that a caller can put it back when its job ends.
ChangeRecorder* SetJobJournal(ChangeRecorder* recorder) {
  ChangeRecorder* before = jobJournal;
  jobJournal = recorder;
  return before;
}

bool JobJournalActive() { return jobJournal != nullptr && jobJournal->Enabled(); }

// Without an active journal the snapshot is empty and no variable is read. Variables are numbered
// from 1, and one whose name or value cannot be had is left out.
NodeSnapshot TakeSnapshot() {
  NodeSnapshot snapshot;
  if (!JobJournalActive()) return snapshot;
  const int32_t count = GetVarNum_Velmo();
  for (int32_t number = 1; number <= count; ++number) {
    char name[64] = {};
    if (!GetVarName_Velmo(number, name)) continue;
    double value = 0;
    if (GetVariable_Velmo(name, &value) == 1) snapshot.values.emplace_back(name, value);
  }
  return snapshot;
}

void JournalChanges(const NodeSnapshot& before, const NodeSnapshot& after, const char* where,
                    int32_t status, const std::string& detail) {
  if (!JobJournalActive()) return;
  // With speed 5 and gain 2 before, and speed 5, gain 3 and ramp 4 after, two entries result: gain
  // from 2 to 3, and ramp with an empty old value. A variable found only in before gives none.
  for (const auto& [name, value] : after.values) {
    const auto old = std::find_if(before.values.begin(), before.values.end(),
                                  [&](const auto& v) { return v.first == name; });
    if (old != before.values.end() && old->second == value) continue;
    JournalEntry entry;
    entry.name = name;
    entry.where = where;
    entry.oldValue = old != before.values.end() ? ValueText(old->second) : "";
    entry.newValue = ValueText(value);
    entry.unit = UnitOf(name);
    entry.status = status;
    // A source set by a JournalSourceScope takes the place of the detail passed in.
    entry.detail = journalSource.empty() ? detail : journalSource;
    jobJournal->Record(entry);
  }
}

}  // namespace velmo::jobs
