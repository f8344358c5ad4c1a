#include "velmo/jobs/jobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/param_text.h"

namespace velmo::jobs {

namespace {

// A file read's failure: 50000 + line x 100 + code, the line capped at 99.
constexpr int32_t kReadFileContext = 5;
constexpr int32_t kCappedLine = 99;
constexpr int32_t kSerialLink = 1;
constexpr int32_t kNodeCount = 7;
// VerLW is 24 characters at most; the export writes 25 bytes.
constexpr std::size_t kFirmwareArea = 32;

struct JobState {
  TransferWatch* watch = nullptr;
  StepFn stepFn = nullptr;
  void* stepUser = nullptr;
  int32_t scratch[2] = {6, 5};
  bool haveInfo = false;
  DriveInfo info;
};

JobState& State() {
  static JobState state;
  return state;
}

// The steps of one job, reported to the step observer if any; the final
// report comes when the job ends, however it ends.
class Steps {
 public:
  explicit Steps(int32_t total) : total_(total) {}
  ~Steps() {
    if (State().stepFn != nullptr) State().stepFn(State().stepUser, total_, total_, "");
  }
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;

  void Next(const char* label) {
    ++done_;
    if (done_ > total_) total_ = done_;
    if (State().stepFn != nullptr) State().stepFn(State().stepUser, done_, total_, label);
  }

 private:
  int32_t total_;
  int32_t done_ = 0;
};

Outcome Failed(int32_t status, std::string step = {}, std::string at = {}) {
  Outcome o;
  o.status = status;
  o.step = std::move(step);
  o.at = std::move(at);
  return o;
}

using Export = int32_t (*)();

// One whole-set transfer, followed by the watch: on failure *at names the
// variable it stopped at.
template <typename Fn>
int32_t Transfer(Steps& steps, const char* label, Fn transfer, std::string* at) {
  steps.Next(label);
  TransferWatch* watch = State().watch;
  if (watch != nullptr) watch->Begin(label);
  const int32_t c = transfer();
  const std::string stopped = watch != nullptr ? watch->End() : std::string();
  if (c != 1 && at != nullptr) *at = stopped;
  return c;
}

bool IsDrive(Where w) { return w == Where::kLive || w == Where::kEeprom; }

const char* ReadLabel(Where store) { return store == Where::kEeprom ? "reading EEPROM" : "reading"; }
const char* WriteLabel(Where store) { return store == Where::kEeprom ? "writing EEPROM" : "writing"; }

Export ReadExport(Set set, Where store) {
  if (store == Where::kEeprom) return set == Set::kUser ? RDFromNVUser_Velmo : RDFromNVMfg_Velmo;
  return set == Set::kUser ? RDFromDriveUser_Velmo : RDFromDriveMfg_Velmo;
}

Export WriteExport(Set set, Where store) {
  if (store == Where::kEeprom) return set == Set::kUser ? WRToNVUser_Velmo : WRToNVMfg_Velmo;
  return set == Set::kUser ? WRToDriveUser_Velmo : WRToDriveMfg_Velmo;
}

bool ValidSet(Set set) { return set == Set::kUser || set == Set::kMfg; }
bool ValidNode(int32_t node) { return node >= 0 && node < kNodeCount; }

int32_t ReadFileInto(Set set, const std::string& file) {
  return set == Set::kUser ? RDFromFileUser_Velmo(file.c_str())
                           : RDFromFileMfg_Velmo(file.c_str());
}

int32_t WriteFileFrom(Set set, const std::string& file) {
  return set == Set::kUser ? WRToFileUser_Velmo(file.c_str()) : WRToFileMfg_Velmo(file.c_str());
}

// The parameter line a refused file read stopped at. The code caps the line
// at 99: from there the first prefix of the file that fails the same way
// tells the line (read into the node the failure left, so the lines before
// it are as they were).
int32_t FailingLine(Set set, const ParamText& text, int32_t status) {
  const int32_t line = (status / 100) % 100;
  if (status / 10000 != kReadFileContext || line < 1) return 0;
  const int32_t total = static_cast<int32_t>(text.lines.size());
  if (line < kCappedLine || total <= kCappedLine) return line <= total ? line : 0;
  const std::string prefix = ScratchFileName("line");
  int32_t lo = kCappedLine;  // the first candidate
  int32_t hi = total;        // fails: the whole file did
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const bool fails = WritePrefix(text, mid, prefix) && ReadFileInto(set, prefix) == status;
    if (fails) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  std::error_code ec;
  std::filesystem::remove(prefix, ec);
  return hi;
}

// A file of the set into the current node, naming the line it refused.
Outcome LoadInto(Set set, const std::string& file, const ParamText* text) {
  const int32_t c = ReadFileInto(set, file);
  if (c == 1) return {};
  Outcome o = Failed(c);
  o.file = file;
  if (text != nullptr) {
    o.line = FailingLine(set, *text, c);
    if (o.line >= 1 && o.line <= static_cast<int32_t>(text->lines.size())) {
      o.variable = text->lines[static_cast<std::size_t>(o.line - 1)].name;
    }
  }
  return o;
}

// Reads the file's text for its warnings; a file that cannot be read is left
// to the library's reader, which says so.
bool ScanFile(const std::string& file, ParamText* text, Outcome* o) {
  if (!ReadParamText(file, text)) return false;
  std::vector<std::string> w = DuplicateWarnings(file, *text);
  o->warnings.insert(o->warnings.end(), w.begin(), w.end());
  return true;
}

void Merge(Outcome* into, Outcome&& from) {
  std::vector<std::string> warnings = std::move(into->warnings);
  warnings.insert(warnings.end(), from.warnings.begin(), from.warnings.end());
  *into = std::move(from);
  into->warnings = std::move(warnings);
}

// Puts node 0's model and mode back to the drive's after a step that loaded a
// file into it and then failed.
void Resync() {
  int32_t value = 0;
  GetModelOnline_Velmo(&value);
  GetModeOnline_Velmo(&value);
  SetNode_Velmo(0);
}

// The drive's own set of one store into node 0, the file over it, then node 0
// into the store. All drive parameters are read first, whichever set the
// file holds: the end-of-set step of the file takes the command values the
// file lacks from the node, which must hold the drive's.
Outcome FileOverDrive(Steps& steps, Set set, Where store, const std::string& file,
                      const ParamText* text) {
  SetNode_Velmo(0);
  std::string at;
  int32_t c = Transfer(steps, ReadLabel(store), ReadExport(Set::kUser, store), &at);
  if (c != 1) return Failed(c, "reading the drive", at);
  const NodeSnapshot before = TakeSnapshot();
  steps.Next("reading the file");
  Outcome loaded = LoadInto(set, file, text);
  if (!loaded.ok()) {
    Resync();
    return loaded;
  }
  c = CKModel_Velmo();
  if (c != 1) {
    Resync();
    return Failed(c, "the file is for another model than the drive's");
  }
  const NodeSnapshot after = TakeSnapshot();
  if (set == Set::kMfg && store == Where::kEeprom) {
    // The manufacturing store: its EEPROM cells, and the unused cells
    // erased. The export reads the file once more over the node, which now
    // holds the drive's set with the file over it, so nothing changes there.
    c = Transfer(steps, WriteLabel(store), [&file] { return SetMfgParamsNV_VelmoT(file.c_str()); },
                 &at);
  } else {
    c = Transfer(steps, WriteLabel(store), WriteExport(set, store), &at);
  }
  JournalChanges(before, after, store == Where::kEeprom ? "eeprom" : "live", c, file);
  if (c != 1) return Failed(c, "", at);
  return {};
}

std::string Trimmed(const char* text) {
  const std::string s = text;
  const std::size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first);
}

// A variable's value in a node: engineering units, a choice by its text.
struct Shown {
  bool ok = false;
  double value = 0;
  std::string text;
  std::string unit;
};

Shown ValueIn(int32_t node, const std::string& name) {
  Shown s;
  SetNode_Velmo(static_cast<uint32_t>(node));
  if (GetVariable_Velmo(name.c_str(), &s.value) != 1) {
    s.text = "-";
    return s;
  }
  s.ok = true;
  int32_t datatype = 0;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  const int32_t p = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
  if (p == 1) s.unit = Trimmed(unit);
  char choice[240] = {};
  const bool whole = s.value == std::trunc(s.value) && std::fabs(s.value) < 2147483647.0;
  if ((p == 1 || p == 99) && datatype >= 0 && datatype <= 3 && whole &&
      GetValStr_Velmo(name.c_str(), static_cast<int32_t>(s.value), choice)) {
    s.text = choice;
    s.unit.clear();
    return s;
  }
  char number[64];
  std::snprintf(number, sizeof number, "%.7g", s.value == 0 ? 0.0 : s.value);
  s.text = number;
  return s;
}

bool Differ(const Shown& a, const Shown& b) {
  if (a.ok != b.ok) return true;
  if (!a.ok) return false;
  const double scale = std::fmax(1.0, std::fmax(std::fabs(a.value), std::fabs(b.value)));
  return std::fabs(a.value - b.value) > 1e-6 * scale;
}

// One diff side once read: the node holding its values, and its variables.
struct Held {
  int32_t node = 0;
  std::vector<std::string> names;
};

void RemoveFile(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// The variables a file of the set written from the current node holds.
Outcome NamesOfSave(Set set, std::vector<std::string>* names) {
  const std::string scratch = ScratchFileName("names");
  const int32_t c = WriteFileFrom(set, scratch);
  ParamText text;
  const bool read = c == 1 && ReadParamText(scratch, &text);
  RemoveFile(scratch);
  if (c != 1) return Failed(c, "listing the set");
  if (!read) return Failed(kWriteFile, "listing the set");
  *names = NamesOnce(text);
  return {};
}

// The logic version a side's values are encoded for, where it tells: the
// drive's, or a user file's FileVersion; 0 when it does not.
int32_t LogicOf(const Side& side) {
  if (IsDrive(side.where)) {
    return State().haveInfo ? static_cast<int32_t>(std::trunc(State().info.logic)) : 0;
  }
  if (side.where != Where::kFile) return 0;
  ParamText text;
  if (!ReadParamText(side.file, &text) || text.mfg) return 0;
  for (const std::string& line : text.header) {
    const std::size_t at = line.find("FileVersion");
    if (at != std::string::npos) return std::atoi(line.c_str() + at + 11);
  }
  return 0;
}

// A manufacturing file holds no logic version: before one is read into an
// offline node, the node takes the version of what it is compared with,
// from a user file of the same header that carries no variable.
void GiveLogic(const ParamText& mfgText, int32_t logic) {
  if (logic < 2 || logic > 4 || mfgText.header.size() < 3) return;
  std::vector<std::string> header;
  for (const std::string& line : mfgText.header) {
    if (line.find("Drive--Orvex_Base_Unit--Mfg") != std::string::npos) {
      header.push_back("Drive--Orvex_Base_Unit ");
    } else if (line.find("FileVersion") != std::string::npos) {
      header.push_back("FileVersion " + std::to_string(logic) + " ");
    } else {
      header.push_back(line);
    }
  }
  ParamText user;
  user.header = header;
  const std::string scratch = ScratchFileName("logic");
  if (WritePrefix(user, 0, scratch)) RDFromFileUser_Velmo(scratch.c_str());
  RemoveFile(scratch);
}

// Reads one diff side into a node and lists its variables: a file by the set
// its header names; a node's image as a save of the set would hold it; the
// drive's EEPROM as a backup of the set holds it.
Outcome ReadSide(Steps& steps, const Side& side, Set set, int32_t node, int32_t logic,
                 Held* held) {
  held->node = node;
  if (side.where == Where::kFile) {
    ParamText text;
    if (!ReadParamText(side.file, &text)) return Failed(kNoFile, "reading " + side.file);
    Outcome o;
    o.warnings = DuplicateWarnings(side.file, text);
    const int32_t c = SetupOfflineNode_Velmo(node);
    if (c != 1) return Failed(c, "preparing node " + std::to_string(node));
    SetNode_Velmo(static_cast<uint32_t>(node));
    if (text.mfg) GiveLogic(text, logic);
    steps.Next("reading the file");
    Merge(&o, LoadInto(text.mfg ? Set::kMfg : Set::kUser, side.file, &text));
    if (o.ok()) held->names = NamesOnce(text);
    return o;
  }
  if (side.where == Where::kImage) {
    const int32_t c = SetNode_Velmo(static_cast<uint32_t>(node));
    if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
    return NamesOfSave(set, &held->names);
  }
  SetNode_Velmo(static_cast<uint32_t>(node));
  std::string at;
  if (side.where == Where::kLive) {
    // The live registers: every drive parameter read, and the variables
    // either set's file holds (a manufacturing backup carries user ones).
    int32_t c = Transfer(steps, "reading", RDFromDriveUser_Velmo, &at);
    if (c != 1) return Failed(c, "reading the drive", at);
    std::vector<std::string> mfg;
    Outcome o = NamesOfSave(Set::kUser, &held->names);
    if (o.ok()) o = NamesOfSave(Set::kMfg, &mfg);
    if (!o.ok()) return o;
    const std::set<std::string> have(held->names.begin(), held->names.end());
    for (const std::string& name : mfg) {
      if (have.count(name) == 0) held->names.push_back(name);
    }
    return {};
  }
  const std::string scratch = ScratchFileName("drive");
  int32_t c = Transfer(steps, "reading EEPROM", [set, &scratch] {
    return set == Set::kUser ? GetUserParamsNV_VelmoT(scratch.c_str())
                             : GetMfgParamsNV_VelmoT(scratch.c_str());
  }, &at);
  ParamText text;
  const bool read = c == 1 && ReadParamText(scratch, &text);
  RemoveFile(scratch);
  if (c != 1) return Failed(c, "reading the drive", at);
  if (!read) return Failed(kWriteFile, "reading the drive");
  held->names = NamesOnce(text);
  return {};
}

// Below logic version 3 a drive keeps no firmware text, and the library's
// set of node 0 also lists variables such a drive lacks, with whatever node 0
// held before (another drive's values): a backup leaves them out, so it holds
// only what the drive itself holds.
bool DropWhatTheDriveLacks(const std::string& file) {
  DriveInfo info;
  if (!LastDriveInfo(&info) || info.logic >= 3) return true;
  ParamText text;
  if (!ReadParamText(file, &text)) return false;
  const int32_t logic = static_cast<int32_t>(info.logic);
  bool lacking = false;
  const auto supported = [&](const ParamLine& line) {
    uint8_t yes = 1;
    ParamSupportedByVersion_Velmo(line.name.c_str(), "", logic, 0, &yes);
    lacking = lacking || yes == 0;
    return yes != 0;
  };
  for (const ParamLine& line : text.lines) supported(line);
  return !lacking || WriteLinesIf(text, supported, file);
}

}  // namespace

TransferWatch* SetTransferWatch(TransferWatch* watch) {
  return std::exchange(State().watch, watch);
}

void SetStepProgress(StepFn fn, void* user) {
  State().stepFn = fn;
  State().stepUser = user;
}

bool SetScratchNodes(int32_t first, int32_t second) {
  if (first < 1 || first >= kNodeCount || second < 1 || second >= kNodeCount || first == second) {
    return false;
  }
  State().scratch[0] = first;
  State().scratch[1] = second;
  return true;
}

// --- the link ---

Outcome Connect(int32_t port, int32_t baud) {
  const int32_t c = UsePort(port, baud, kSerialLink, 0, 0, nullptr);
  if (c != 1) return Failed(c, "opening port " + std::to_string(port));
  return Refresh();
}

Outcome Refresh(DriveInfo* info) {
  DriveInfo d;
  int32_t c = GetModelOnline_Velmo(&d.model);
  if (c != 1) return Failed(c, "reading the drive's model");
  c = GetModeOnline_Velmo(&d.mode);
  if (c != 1) return Failed(c, "reading the drive's mode");
  GetVariableOnline_Velmo("LogicVer", &d.logic);
  // The texts: the drive answers from logic version 3 (11 below). Every text
  // read becomes the library's firmware text, so the firmware comes last.
  char serial[kFirmwareArea] = {};
  if (GetStringOnline_Velmo("SerialNum", "", serial) == 1) d.serial = serial;
  char firmware[kFirmwareArea] = {};
  if (GetStringOnline_Velmo("VerLW", "", firmware) == 1) d.firmware = firmware;
  // The width of the DeadBand register follows the drive's motor memory,
  // which a read of DeadBand consults (below logic version 3 nothing else
  // does): read once here, so every set transfer uses the drive's width.
  double deadBand = 0;
  GetVariableOnline_Velmo("DeadBand", &deadBand);
  State().info = d;
  State().haveInfo = true;
  if (info != nullptr) *info = d;
  return {};
}

bool LastDriveInfo(DriveInfo* info) {
  if (!State().haveInfo) return false;
  if (info != nullptr) *info = State().info;
  return true;
}

Outcome Disconnect() {
  State().haveInfo = false;
  const int32_t c = ClosePort();
  return c == 1 ? Outcome{} : Failed(c, "closing the link");
}

// --- sets between the drive and a node ---

Outcome ReadSet(Set set, Where store, int32_t node) {
  if (!ValidSet(set) || !IsDrive(store) || !ValidNode(node)) return Failed(kArgument);
  Steps steps(2);
  steps.Next("refreshing");
  Outcome o = Refresh();
  if (!o.ok()) return o;
  int32_t c = SetNode_Velmo(static_cast<uint32_t>(node));
  if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
  std::string at;
  c = Transfer(steps, ReadLabel(store), ReadExport(set, store), &at);
  return c == 1 ? Outcome{} : Failed(c, "", at);
}

Outcome WriteSet(Set set, Where store, int32_t node) {
  if (!ValidSet(set) || !IsDrive(store) || !ValidNode(node)) return Failed(kArgument);
  Steps steps(2);
  steps.Next("refreshing");
  Outcome o = Refresh();
  if (!o.ok()) return o;
  int32_t c = SetNode_Velmo(static_cast<uint32_t>(node));
  if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
  c = CKModel_Velmo();
  if (c != 1) return Failed(c, "the image is for another model than the drive's");
  std::string at;
  c = Transfer(steps, WriteLabel(store), WriteExport(set, store), &at);
  return c == 1 ? Outcome{} : Failed(c, "", at);
}

Outcome WriteFile(Set set, Where store, const std::string& file) {
  if (!ValidSet(set) || !IsDrive(store)) return Failed(kArgument);
  Outcome o;
  ParamText text;
  const bool scanned = ScanFile(file, &text, &o);
  Steps steps(4);
  steps.Next("refreshing");
  Outcome r = Refresh();
  if (!r.ok()) {
    Merge(&o, std::move(r));
    return o;
  }
  Merge(&o, FileOverDrive(steps, set, store, file, scanned ? &text : nullptr));
  return o;
}

// --- backup and restore ---

Outcome Backup(Set set, const std::string& file) {
  if (!ValidSet(set)) return Failed(kArgument);
  Steps steps(2);
  steps.Next("refreshing");
  Outcome o = Refresh();
  if (!o.ok()) return o;
  SetNode_Velmo(0);
  std::string at;
  const int32_t r = Transfer(steps, "reading EEPROM", [set, &file] {
    return set == Set::kUser ? GetUserParamsNV_VelmoT(file.c_str())
                             : GetMfgParamsNV_VelmoT(file.c_str());
  }, &at);
  if (r != 1) return Failed(r, "", at);
  if (!WriteEachOnce(file) || !DropWhatTheDriveLacks(file)) {
    return Failed(kWriteFile, "writing " + file);
  }
  return {};
}

Outcome Restore(Set set, const std::string& file) {
  if (!ValidSet(set)) return Failed(kArgument);
  Outcome o;
  ParamText text;
  const bool scanned = ScanFile(file, &text, &o);
  Steps steps(7);
  steps.Next("refreshing");
  Outcome r = Refresh();
  if (!r.ok()) {
    Merge(&o, std::move(r));
    return o;
  }
  for (const Where store : {Where::kEeprom, Where::kLive}) {
    r = FileOverDrive(steps, set, store, file, scanned ? &text : nullptr);
    if (!r.ok()) {
      if (store == Where::kLive && r.step.empty()) r.step = "into the live registers";
      Merge(&o, std::move(r));
      return o;
    }
  }
  return o;
}

// --- the offline image ---

Outcome Defaults(Set set, int32_t node) {
  if (!ValidSet(set) || !ValidNode(node)) return Failed(kArgument);
  Steps steps(node == 0 ? 3 : 1);
  int32_t c = 1;
  if (node == 0) {
    // On the drive: its own EEPROM set first, so the set not asked for and
    // what the defaults leave out stay as the drive has them.
    steps.Next("refreshing");
    Outcome o = Refresh();
    if (!o.ok()) return o;
    SetNode_Velmo(0);
    std::string at;
    c = Transfer(steps, "reading EEPROM", RDFromNVUser_Velmo, &at);
    if (c != 1) return Failed(c, "reading the drive", at);
  }
  c = SetNode_Velmo(static_cast<uint32_t>(node));
  if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
  const NodeSnapshot before = node == 0 ? TakeSnapshot() : NodeSnapshot{};
  std::string at;
  c = Transfer(steps, "defaults", set == Set::kUser ? SetDefaultUser_Velmo : SetDefaultMfg_Velmo,
               &at);
  if (node == 0) JournalChanges(before, TakeSnapshot(), "eeprom", c, "the model's defaults");
  return c == 1 ? Outcome{} : Failed(c, "", at);
}

Outcome Save(Set set, int32_t node, const std::string& file) {
  if (!ValidSet(set) || !ValidNode(node)) return Failed(kArgument);
  Steps steps(1);
  int32_t c = SetNode_Velmo(static_cast<uint32_t>(node));
  if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
  steps.Next("writing the file");
  c = WriteFileFrom(set, file);
  if (c != 1) return Failed(c);
  if (!WriteEachOnce(file)) return Failed(kWriteFile, "writing " + file);
  return {};
}

Outcome Load(Set set, int32_t node, const std::string& file) {
  if (!ValidSet(set) || !ValidNode(node)) return Failed(kArgument);
  Outcome o;
  ParamText text;
  const bool scanned = ScanFile(file, &text, &o);
  Steps steps(1);
  const int32_t c = SetNode_Velmo(static_cast<uint32_t>(node));
  if (c != 1) return Failed(c, "selecting node " + std::to_string(node));
  steps.Next("reading the file");
  Merge(&o, LoadInto(set, file, scanned ? &text : nullptr));
  return o;
}

// --- diff ---

Outcome Diff(const Side& a, const Side& b, const Set* set, std::vector<DiffRow>* rows) {
  if (rows != nullptr) rows->clear();
  for (const Side* s : {&a, &b}) {
    if (s->where == Where::kImage && !ValidNode(s->node)) return Failed(kArgument);
  }
  if (set != nullptr && !ValidSet(*set)) return Failed(kArgument);
  // The set of the sides that are no file: as asked, else the first file's.
  Set which = Set::kUser;
  if (set != nullptr) {
    which = *set;
  } else {
    for (const Side* s : {&a, &b}) {
      if (s->where == Where::kFile) {
        if (!FileSetOf(s->file, &which)) return Failed(kNoFile, "reading " + s->file);
        break;
      }
    }
  }
  // Nodes: an image side keeps its own, the first drive side takes node 0,
  // the others the scratch nodes (then any offline node no side uses).
  std::vector<int32_t> free;
  for (int32_t n : {State().scratch[0], State().scratch[1], 6, 5, 4, 3, 2, 1}) {
    const bool taken = (a.where == Where::kImage && a.node == n) ||
                       (b.where == Where::kImage && b.node == n) ||
                       std::find(free.begin(), free.end(), n) != free.end();
    if (!taken) free.push_back(n);
  }
  bool driveNodeTaken = (a.where == Where::kImage && a.node == 0) ||
                        (b.where == Where::kImage && b.node == 0);
  std::size_t nextFree = 0;
  int32_t nodes[2] = {0, 0};
  const Side* sides[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const Side& s = *sides[i];
    if (s.where == Where::kImage) {
      nodes[i] = s.node;
    } else if (IsDrive(s.where) && !driveNodeTaken) {
      nodes[i] = 0;
      driveNodeTaken = true;
    } else {
      nodes[i] = free[nextFree++];
    }
  }
  Steps steps(4);
  Outcome o;
  if (IsDrive(a.where) || IsDrive(b.where)) {
    steps.Next("refreshing");
    o = Refresh();
    if (!o.ok()) return o;
  }
  Held held[2];
  for (int i = 0; i < 2; ++i) {
    Outcome r = ReadSide(steps, *sides[i], which, nodes[i], LogicOf(*sides[1 - i]), &held[i]);
    const bool ok = r.ok();
    Merge(&o, std::move(r));
    if (!ok) {
      if (IsDrive(a.where) || IsDrive(b.where)) Resync();
      SetNode_Velmo(0);
      return o;
    }
  }
  const std::set<std::string> inB(held[1].names.begin(), held[1].names.end());
  for (const std::string& name : held[0].names) {
    if (inB.count(name) == 0) continue;
    const Shown va = ValueIn(held[0].node, name);
    const Shown vb = ValueIn(held[1].node, name);
    if (!Differ(va, vb)) continue;
    if (rows == nullptr) continue;
    DiffRow row;
    row.name = name;
    row.a = va.text;
    row.b = vb.text;
    row.unit = va.unit.empty() ? vb.unit : va.unit;
    row.valueA = va.value;
    row.valueB = vb.value;
    row.hasA = va.ok;
    row.hasB = vb.ok;
    rows->push_back(std::move(row));
  }
  SetNode_Velmo(0);
  return o;
}

bool FileSetOf(const std::string& file, Set* set) {
  ParamText text;
  if (!ReadParamText(file, &text)) return false;
  if (set != nullptr) *set = text.mfg ? Set::kMfg : Set::kUser;
  return true;
}

ShownValue ValueOf(int32_t node, const std::string& name) {
  const Shown s = ValueIn(node, name);
  return ShownValue{s.ok, s.value, s.text, s.unit};
}

}  // namespace velmo::jobs
