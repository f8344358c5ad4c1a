/*
 * Identifies one drive, then copies its EEPROM sets to files, compares them with a backup or
 * writes a backup into it, by library calls on the link that is already open. Each operation
 * expects a DriveRecord that IdentifyDrive has filled, since a backup needs the serial number and
 * a restore the model, and it leaves its outcome in that record. Work stops at the first failure,
 * which Failed notes there. The library's current node is shared state, so the helpers that switch
 * it put it back to 0 before they return. RecordJson and RecordFromJson turn a record into text
 * and back.
 */
#include "tools/velmo/bus_drive.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "tools/velmo/param_compare.h"
#include "tools/velmo/sha256.h"
#include "velmo.h"

namespace velmo::tool {

namespace {

// The offline node a backup file is loaded into for a comparison; node 0 is
// the drive.
constexpr uint32_t kFileNode = 6;
constexpr int32_t kNotKept = 11;  // a text the drive's logic version does not keep

// Gives an empty string when the library has no text for the value, so a missing text is not an
// error for the caller.
std::string Choice(const char* name, int32_t value) {
  char text[240] = {};
  if (!GetValStr_Velmo(name, value, text)) return "";
  return text;
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  // The two functions take their arguments in opposite order: gmtime_s wants the result first,
  // gmtime_r the time.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  // UTC in a fixed width, such as "2001-02-03T04:05:06Z": 20 characters and the terminator, which
  // fit the 32 bytes.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A serial number as a part of a file name.
std::string FileSafe(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Plain ranges keep the outcome independent of the locale. "A/1 2" becomes "A_1_2", so two
    // serial numbers can end up as the same text; the link and address in the file name still tell
    // them apart.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    out += plain ? c : '_';
  }
  return out;
}

// A refusal carries only its own words, while a library code gets its number and text appended.
// The record's result is left as it was, so a caller that wants one sets it after this.
void Failed(DriveRecord* record, int32_t status, const std::string& what) {
  record->status = status;
  record->message = status == kBusRefused ? what : what + ": " + StatusMessage(status);
}

std::string In(const std::string& folder, const std::string& file) {
  return (std::filesystem::path(folder) / file).string();
}

// The entry's files as the manifest names them, checked against their hashes.
bool CheckedFiles(const std::string& folder, const DriveRecord& entry, bool mfg,
                  DriveRecord* record) {
  std::vector<std::pair<std::string, std::string>> files = {{entry.file, entry.sha256}};
  if (mfg) {
    // Found out before any file is opened or the drive is written, so a backup made without the
    // manufacturing set is refused whole instead of restored by half.
    if (entry.mfgFile.empty()) {
      Failed(record, kBusRefused, "the backup holds no manufacturing set of this drive");
      return false;
    }
    files.push_back({entry.mfgFile, entry.mfgSha256});
  }
  for (const auto& [file, hash] : files) {
    std::string actual;
    // An empty name would join to the folder itself, so it is turned away before hashing.
    if (file.empty() || !FileSha256Hex(In(folder, file), &actual)) {
      Failed(record, kBusRefused, "cannot read the backup file " + In(folder, file));
      return false;
    }
    // A plain text comparison: the manifest has to hold the hash in the letter case that
    // FileSha256Hex writes.
    if (actual != hash) {
      Failed(record, kBusRefused,
             "the backup file " + file + " does not match its SHA-256 in the manifest");
      return false;
    }
  }
  return true;
}

// One set of the drive's EEPROM (read into node 0) against a file.
bool CompareSet(const std::string& path, bool mfg, DriveRecord* record) {
  FileSet set;
  if (!ReadFileSet(path, &set)) {
    Failed(record, kBusRefused, "cannot read " + path);
    return false;
  }
  // The EEPROM is read into node 0 and the file into kFileNode, so both sets lie in the library
  // side by side and can be asked for by the same names.
  SetNode_Velmo(0);
  int32_t c = mfg ? RDFromNVMfg_Velmo() : RDFromNVUser_Velmo();
  if (c != 1) {
    Failed(record, c, "reading the drive's EEPROM");
    return false;
  }
  c = LoadInto(kFileNode, path, mfg);
  if (c != 1) {
    SetNode_Velmo(0);
    Failed(record, c, "reading " + path);
    return false;
  }
  // The file's names decide what is compared. A variable that the drive has and the file lacks is
  // not reported.
  for (const std::string& name : set.names) {
    const Shown inFile = ValueIn(kFileNode, name);
    const Shown inDrive = ValueIn(0, name);
    if (!Differ(inFile, inDrive)) continue;
    // The unit comes from the file's value, or from the drive's when the file's has none.
    record->differences.push_back(Difference{mfg ? "mfg" : "user", name, inFile.text,
                                             inDrive.text,
                                             inFile.unit.empty() ? inDrive.unit : inFile.unit});
  }
  SetNode_Velmo(0);
  return true;
}

// One set from a file into the EEPROM and the live registers, as the
// restore command does.
bool RestoreSet(const std::string& path, bool mfg, DriveRecord* record) {
  // The manufacturing set is handled in node 0 and the user set in node 1. The read below and the
  // register write at the end must use the same node.
  const uint32_t node = mfg ? 0 : 1;
  SetNode_Velmo(node);
  int32_t c = mfg ? RDFromDriveMfg_Velmo() : RDFromDriveUser_Velmo();
  SetNode_Velmo(0);
  // A drive that cannot be read is given up here, before anything in it has changed.
  if (c != 1) {
    Failed(record, c, "reading the drive");
    return false;
  }
  // Runs with node 0 selected. Once this succeeds the EEPROM is changed, and a failure of the
  // register write below does not undo it.
  c = mfg ? SetMfgParamsNV_VelmoT(path.c_str()) : SetUserParamsNV_VelmoT(path.c_str());
  if (c != 1) {
    Failed(record, c, "writing " + std::filesystem::path(path).filename().string() +
                          " into the EEPROM");
    return false;
  }
  SetNode_Velmo(node);
  c = mfg ? WRToDriveMfg_Velmo() : WRToDriveUser_Velmo();
  SetNode_Velmo(0);
  if (c != 1) {
    Failed(record, c, "writing the live registers");
    return false;
  }
  return true;
}

// The value goes in as it stands, so strings must come through JsonQuoted while numbers, booleans
// and lists are passed as finished JSON. The first flag belongs to one object and is cleared by
// its first entry.
void Append(std::string* out, const char* key, const std::string& value, bool* first) {
  *out += (*first ? "" : ", ") + JsonQuoted(key) + ": " + value;
  *first = false;
}

}  // namespace

std::string StatusMessage(int32_t status) {
  char text[128] = {};
  ErrorMessage_Velmo(status, text);
  return "status " + std::to_string(status) + ": " + text;
}

std::string RecordJson(const DriveRecord& r, bool manifest) {
  std::string out = "{";
  bool first = true;
  // The link kind itself is the key: node 3 gives {"node": 3, ...} and port 3 gives {"port": 3,
  // ...}. RecordFromJson tells the two apart by that key.
  Append(&out, r.link.c_str(), std::to_string(r.address), &first);
  Append(&out, "serial", JsonQuoted(r.serial), &first);
  Append(&out, "model", std::to_string(r.model), &first);
  Append(&out, "model_text", JsonQuoted(r.modelText), &first);
  Append(&out, "edition", JsonQuoted(r.edition), &first);
  Append(&out, "firmware", JsonQuoted(r.firmware), &first);
  Append(&out, "logic", std::to_string(r.logic), &first);
  Append(&out, "time", JsonQuoted(r.time), &first);
  Append(&out, "file", JsonQuoted(r.file), &first);
  Append(&out, "sha256", JsonQuoted(r.sha256), &first);
  // A manifest entry has these two keys only if a manufacturing file exists; a full record has
  // them even when they are empty.
  if (!r.mfgFile.empty() || !manifest) {
    Append(&out, "mfg_file", JsonQuoted(r.mfgFile), &first);
    Append(&out, "mfg_sha256", JsonQuoted(r.mfgSha256), &first);
  }
  Append(&out, "status", std::to_string(r.status), &first);
  Append(&out, "message", JsonQuoted(r.message), &first);
  if (!manifest) {
    Append(&out, "answered", r.answered ? "true" : "false", &first);
    Append(&out, "fault", std::to_string(r.fault), &first);
    Append(&out, "fault_text", JsonQuoted(r.faultText), &first);
    Append(&out, "result", JsonQuoted(r.result), &first);
    std::string list = "[";
    for (const Difference& d : r.differences) {
      // The list starts as "[", so a length above 1 means that an entry is already there and a
      // comma is due.
      list += (list.size() > 1 ? ", " : "") + std::string("{\"set\": ") + JsonQuoted(d.set) +
              ", \"name\": " + JsonQuoted(d.name) + ", \"file\": " + JsonQuoted(d.file) +
              ", \"drive\": " + JsonQuoted(d.drive) + ", \"unit\": " + JsonQuoted(d.unit) + "}";
    }
    Append(&out, "differences", list + "]", &first);
  }
  return out + "}";
}

// Reads both forms that RecordJson writes. A manifest entry lacks the run's own fields, so
// answered becomes false and the differences end up empty.
void RecordFromJson(const JsonValue& v, DriveRecord* r) {
  r->link = v.Find("node") != nullptr ? "node" : "port";
  r->address = static_cast<int>(v.Number(r->link));
  r->serial = v.Text("serial");
  r->model = static_cast<int>(v.Number("model"));
  r->modelText = v.Text("model_text");
  r->edition = v.Text("edition");
  r->firmware = v.Text("firmware");
  r->logic = static_cast<int>(v.Number("logic"));
  r->time = v.Text("time");
  r->file = v.Text("file");
  r->sha256 = v.Text("sha256");
  r->mfgFile = v.Text("mfg_file");
  r->mfgSha256 = v.Text("mfg_sha256");
  // The fallback is a refusal, so an object without a status does not pass for a success, although
  // a new DriveRecord starts with status 1.
  r->status = static_cast<int32_t>(v.Number("status", kBusRefused));
  r->message = v.Text("message");
  const JsonValue* answered = v.Find("answered");
  r->answered = answered != nullptr && answered->boolean;
  r->fault = static_cast<int>(v.Number("fault"));
  r->faultText = v.Text("fault_text");
  r->result = v.Text("result");
  r->differences.clear();
  if (const JsonValue* list = v.Find("differences")) {
    for (const JsonValue& d : list->items) {
      r->differences.push_back(
          Difference{d.Text("set"), d.Text("name"), d.Text("file"), d.Text("drive"), d.Text("unit")});
    }
  }
}

// The model is asked for first, and only a failure there sets "no answer". If a later read fails,
// answered stays true and the record keeps what was read up to then.
bool IdentifyDrive(DriveRecord* r) {
  int32_t model = 0;
  int32_t c = GetModelOnline_Velmo(&model);
  if (c != 1) {
    Failed(r, c, "reading the drive's model");
    r->result = "no answer";
    return false;
  }
  r->answered = true;
  r->model = model;
  r->modelText = Choice("Model", model);
  SetNode_Velmo(0);
  int32_t type = 0;
  // The edition is optional: when the type cannot be read it stays as it was and the
  // identification goes on.
  if (GetDriveType_Velmo(&type) == 1) r->edition = type == 2 ? "fieldbus" : "analog";
  double logic = 0;
  c = GetVariableOnline_Velmo("LogicVer", &logic);
  if (c != 1) {
    Failed(r, c, "reading LogicVer");
    return false;
  }
  // The library hands numbers over as double; the cast drops any fraction, so 3.0 is stored as 3.
  r->logic = static_cast<int>(logic);
  int32_t mode = 0;
  c = GetModeOnline_Velmo(&mode);
  if (c != 1) {
    Failed(r, c, "reading the control mode");
    return false;
  }
  // Every text read becomes the library's firmware version text: the serial
  // number first, the firmware version last.
  char text[25] = {};
  c = GetStringOnline_Velmo("SerialNum", "", text);
  if (c != 1 && c != kNotKept) {
    Failed(r, c, "reading SerialNum");
    return false;
  }
  // A text the drive does not keep (kNotKept) is no failure. The serial number is then empty,
  // which BackupDrive refuses later.
  r->serial = c == 1 ? text : "";
  char firmware[25] = {};
  c = GetStringOnline_Velmo("VerLW", "", firmware);
  if (c != 1 && c != kNotKept) {
    Failed(r, c, "reading VerLW");
    return false;
  }
  r->firmware = c == 1 ? firmware : "";
  double fault = 0;
  c = GetVariableOnline_Velmo("FaultCode", &fault);
  if (c != 1) {
    Failed(r, c, "reading FaultCode");
    return false;
  }
  r->fault = static_cast<int>(fault);
  r->faultText = Choice("FaultCode", r->fault);
  return true;
}

void BackupDrive(const std::string& folder, bool mfg, DriveRecord* r) {
  if (r->serial.empty()) {
    Failed(r, kBusRefused, "the drive keeps no serial number (logic version below 3)");
    return;
  }
  // Node 3 with serial "V/12" gives the stem "node-3_V_12", and so the files "node-3_V_12.txt" and
  // "node-3_V_12.mfg.txt".
  const std::string stem = r->link + "-" + std::to_string(r->address) + "_" + FileSafe(r->serial);
  r->time = Now();
  std::vector<std::pair<std::string, bool>> sets = {{stem + ".txt", false}};
  if (mfg) sets.push_back({stem + ".mfg.txt", true});
  for (const auto& [file, isMfg] : sets) {
    const std::string path = In(folder, file);
    const int32_t c = isMfg ? GetMfgParamsNV_VelmoT(path.c_str())
                            : GetUserParamsNV_VelmoT(path.c_str());
    std::string hash;
    // The hash is taken from the file as read back from disk, and only after the library reported
    // success.
    if (c != 1 || !FileSha256Hex(path, &hash)) {
      // A part of this drive's backup is no backup: none of it stays.
      std::error_code error;
      // Goes over both names, also one not written yet; removing a missing file is harmless, and
      // the error code overload keeps remove from throwing.
      for (const auto& [other, unused] : sets) std::filesystem::remove(In(folder, other), error);
      r->file.clear();
      r->sha256.clear();
      r->mfgFile.clear();
      r->mfgSha256.clear();
      if (c != 1) {
        Failed(r, c, std::string("reading the ") + (isMfg ? "manufacturing" : "user") +
                         " set from the EEPROM");
      } else {
        Failed(r, kBusRefused, "cannot read back " + path);
      }
      r->result = "failed";
      return;
    }
    (isMfg ? r->mfgFile : r->file) = file;
    (isMfg ? r->mfgSha256 : r->sha256) = hash;
  }
  r->result = "backed up";
  r->message = "saved " + r->file + (mfg ? " and " + r->mfgFile : "");
}

void DiffDrive(const std::string& folder, const DriveRecord& entry, bool mfg,
               DriveRecord* r) {
  r->file = entry.file;
  r->mfgFile = mfg ? entry.mfgFile : "";
  // Comes before the EEPROM is read, so a damaged or missing file costs no transfer from the
  // drive.
  if (!CheckedFiles(folder, entry, mfg, r)) {
    r->result = "refused";
    return;
  }
  // The manufacturing set is compared only after the user set went through, so user differences
  // come first in the list. They stay in the record even if the second comparison fails.
  if (!CompareSet(In(folder, entry.file), false, r) ||
      (mfg && !CompareSet(In(folder, entry.mfgFile), true, r))) {
    r->result = "failed";
    return;
  }
  r->result = r->differences.empty() ? "same" : "differs";
  const size_t n = r->differences.size();
  r->message = n == 0 ? "no differences"
                      : std::to_string(n) + (n == 1 ? " difference" : " differences");
}

void RestoreDrive(const std::string& folder, const DriveRecord& entry, bool mfg, bool dryRun,
                  DriveRecord* r) {
  r->file = entry.file;
  r->mfgFile = mfg ? entry.mfgFile : "";
  // Checked before the files and before any write: one model's parameters must not reach a drive
  // of another.
  if (entry.model != r->model) {
    Failed(r, kBusRefused, "model mismatch: the backup is of model " +
                               std::to_string(entry.model) + ", the drive is model " +
                               std::to_string(r->model));
    r->result = "refused";
    return;
  }
  // Checks both files before the first write, so a bad manufacturing file also keeps the user set
  // from being written.
  if (!CheckedFiles(folder, entry, mfg, r)) {
    r->result = "refused";
    return;
  }
  if (dryRun) {
    // DiffDrive does the whole dry run, and only the wording of a success is replaced: 3
    // differences read "3 values would change". Its refusals and failures stand as they are.
    DiffDrive(folder, entry, mfg, r);
    if (r->Ok()) {
      r->result = "would write";
      const size_t n = r->differences.size();
      r->message = n == 0 ? "nothing would change"
                          : std::to_string(n) + (n == 1 ? " value" : " values") + " would change";
    }
    return;
  }
  // The user set is finished, registers included, before the manufacturing set starts. If the
  // second fails, the result is "failed" although the user set is already in the drive.
  if (!RestoreSet(In(folder, entry.file), false, r) ||
      (mfg && !RestoreSet(In(folder, entry.mfgFile), true, r))) {
    r->result = "failed";
    return;
  }
  r->result = "restored";
  r->message = "restored " + entry.file + (mfg ? " and " + entry.mfgFile : "");
}

}  // namespace velmo::tool
