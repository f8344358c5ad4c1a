// The change journal: one line for every change made to a drive, kept per
// drive serial number, so that "what was changed, when, from what to what"
// can be answered later and a change can be put back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::jobs {

struct JournalEntry {
  std::string id;        // unique within the journal
  std::string time;      // UTC, "2027-01-03T20:48:07.123Z"
  std::string serial;    // the drive's serial number ("" when it keeps none)
  std::string command;   // "set", "restore", "defaults user", "undo", ...
  std::string name;      // the variable, or what else was changed
  std::string where;     // "live", "eeprom", "live+eeprom", "motor", "flash"
  std::string oldValue;  // engineering value before, as text ("" unknown)
  std::string oldRaw;    // raw register value before ("" unknown)
  std::string newValue;  // engineering value asked for or written
  std::string newRaw;    // raw register value after ("" unknown)
  std::string unit;
  int32_t status = 1;    // 1 done; otherwise the refusal's status code
  std::string undoes;    // for an undo: the id of the entry it put back
  std::string detail;    // free text (a file name and checksum, a message)
};

// A journal read back: the entries in the order written, and the lines that
// could not be read (a line torn by a crash, or one that is not a record).
struct JournalContents {
  std::vector<JournalEntry> entries;
  std::vector<std::string> problems;  // "FILE:LINE: why"
};

// The folder the journals live in: dir when given, else $XDG_STATE_HOME/velmo,
// else ~/.local/state/velmo; %LOCALAPPDATA%\velmo on Windows. Empty when none
// can be found.
std::string JournalFolder(const std::string& dir);

// The journal file of one drive in folder.
std::string JournalPath(const std::string& folder, const std::string& serial);

// The present time in the journal's form.
std::string JournalTime();

// A fresh entry id.
std::string NewEntryId();

// One record line (with its line end) and back. ParseRecord is false for a
// line that is not a whole record.
std::string FormatRecord(const JournalEntry& entry);
bool ParseRecord(const std::string& line, JournalEntry* entry);

// Appends the entry to its drive's journal in folder, creating the folder.
// False when it cannot be written.
bool AppendEntry(const std::string& folder, const JournalEntry& entry);

// Reads one journal file. A missing file reads as empty.
JournalContents ReadJournalFile(const std::string& path);

// Reads every journal in folder (serial empty) or one drive's.
JournalContents ReadJournal(const std::string& folder, const std::string& serial);

// The entries that a later undo may still put back, newest first: successful
// changes that no undo entry names, and that are not undos themselves.
std::vector<JournalEntry> UndoableEntries(const std::vector<JournalEntry>& entries);

}  // namespace velmo::jobs
