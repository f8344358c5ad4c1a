// The set sequences, once for every caller: connect and refresh, read and
// write of sets, backup, restore, diff, defaults, save and load. They work
// through Velmo's exports only, so the same code serves the velmo tool (which
// links the libraries statically) and libVelmoJobs (which calls libVelmo).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::jobs {

enum class Set : int32_t { kUser = 0, kMfg = 1 };
// Where a set is held.
enum class Where : int32_t { kLive = 0, kEeprom = 1, kImage = 2, kFile = 3 };

// The jobs' own failures beside Velmo's (positive) codes.
inline constexpr int32_t kArgument = -1;
inline constexpr int32_t kNoFile = -2;
inline constexpr int32_t kFileSet = -3;
inline constexpr int32_t kWriteFile = -4;
inline constexpr int32_t kNoDrive = -5;
inline constexpr int32_t kRange = -6;

// What a job did: 1 or the failing step's code, and where it stopped.
struct Outcome {
  int32_t status = 1;
  std::string step;      // the step that failed, such as "reading the drive"; empty for the job itself
  std::string at;        // the variable (or EEPROM cell) a transfer stopped at, when known
  std::string file;      // the parameter file a refused line is in
  int32_t line = 0;      // its parameter line (1 = the first after the header), 0 when none
  std::string variable;  // the variable of that line
  std::vector<std::string> warnings;  // what the job noticed without failing

  bool ok() const { return status == 1; }
};

// A caller that follows the variables a transfer handles (the tool's progress
// bar) installs one: Begin before each transfer with its label, End after it,
// returning the variable the transfer last named (where a failure stopped).
// Without one, failures name no variable.
class TransferWatch {
 public:
  virtual ~TransferWatch() = default;
  virtual void Begin(std::string_view label) = 0;
  virtual std::string End() = 0;
};
// Installs the watch (null removes it) and returns the one before.
TransferWatch* SetTransferWatch(TransferWatch* watch);

// Step progress of a job: step of steps, with the step's label.
using StepFn = void (*)(void* user, int32_t step, int32_t steps, const char* label);
void SetStepProgress(StepFn fn, void* user);

// The offline nodes jobs pass files and drive sets through (6 and 5 by default).
bool SetScratchNodes(int32_t first, int32_t second);

// --- the link ---

struct DriveInfo {
  int32_t model = 0;
  int32_t mode = 0;
  std::string firmware;  // VerLW; empty below logic version 3
  double logic = 0;      // LogicVer
};

// Opens serial port at baud (UsePort, type 1), then Refresh.
Outcome Connect(int32_t port, int32_t baud);
// After a link was opened: the drive's model and mode (node 0's conversions
// use them) and its firmware text (the version rules of its sets need it).
Outcome Refresh(DriveInfo* info = nullptr);
// What the last refresh read; false before any.
bool LastDriveInfo(DriveInfo* info);
Outcome Disconnect();

// --- sets between the drive and a node ---

// The drive's set from store (kLive or kEeprom) into node's image.
Outcome ReadSet(Set set, Where store, int32_t node);
// Node's image of the set into the drive's store, as it stands.
Outcome WriteSet(Set set, Where store, int32_t node);
// A parameter file into the drive's store over the drive's own set.
Outcome WriteFile(Set set, Where store, const std::string& file);

// --- backup and restore ---

// The drive's EEPROM set into a file, each variable once.
Outcome Backup(Set set, const std::string& file);
// A file into the EEPROM and the live registers, each over the drive's own set.
Outcome Restore(Set set, const std::string& file);

// --- the offline image ---

Outcome Defaults(Set set, int32_t node);
Outcome Save(Set set, int32_t node, const std::string& file);
Outcome Load(Set set, int32_t node, const std::string& file);

// --- diff ---

struct Side {
  Where where = Where::kFile;
  int32_t node = 0;   // for kImage
  std::string file;   // for kFile
};

struct DiffRow {
  std::string name;
  std::string a;  // as shown: a number, or a choice's text; "-" where the side has no value
  std::string b;
  std::string unit;
  double valueA = 0;
  double valueB = 0;
  bool hasA = false;
  bool hasB = false;
};

// The variables both sides hold whose values differ, in the order of side a.
// set: kUser or kMfg, or none to take a file side's own.
Outcome Diff(const Side& a, const Side& b, const Set* set, std::vector<DiffRow>* rows);

// --- parameter files ---

// The set a parameter file's header names; false when it cannot be read.
bool FileSetOf(const std::string& file, Set* set);

}  // namespace velmo::jobs
