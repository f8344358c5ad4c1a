/*
 * Runs a scan, backup, diff or restore over a list of drives, one open port at a time. RunBusJob
 * checks the request, reads the manifest or makes a working folder, and gives WorkBus a function
 * that opens an address; WorkDrive then opens, identifies, works and closes. Each outcome travels
 * in a DriveRecord, so one drive's failure does not stop the others, and the records become the
 * JSON summary and a backup's manifest. Serial numbers, not addresses, tie a drive to its manifest
 * entry, so IdentifyDrive has to run before the work on a drive.
 */
#include "velmo/jobs/bus.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "velmo.h"
#include "velmo/jobs/jobs.h"
#include "velmo/jobs/report.h"
#include "velmo/jobs/sha256.h"

namespace velmo::jobs {

namespace {

constexpr int32_t kNotKept = 11;  // a text the drive's logic version does not keep

std::string Choice(const char* name, int32_t value) {
  char text[240] = {};
  if (!GetValStr_Velmo(name, value, text)) return "";
  return text;
}

// Gives UTC in a fixed width with the largest unit first, so comparing two results as strings also
// orders them in time; PlaceBackup relies on that.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A serial number as a part of a file name.
std::string FileSafe(const std::string& text) {
  // Each other byte becomes one underscore, so "A1/7" turns into "A1_7". Different serials can
  // give the same text; the link and address that BackupDrive puts in front keep the files of
  // different addresses apart.
  std::string out;
  for (char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    out += plain ? c : '_';
  }
  return out;
}

// A library status gets its number and text added after what was being done. kBusRefused marks a
// refusal made here, so its reason stands alone. The result word is left to the caller.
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
    if (entry.mfgFile.empty()) {
      Failed(record, kBusRefused, "the backup holds no manufacturing set of this drive");
      return false;
    }
    files.push_back({entry.mfgFile, entry.mfgSha256});
  }
  // All the files are hashed before the caller goes on, so a bad manufacturing file stops a
  // restore before the user set is written.
  for (const auto& [file, hash] : files) {
    std::string actual;
    if (file.empty() || !FileSha256Hex(In(folder, file), &actual)) {
      Failed(record, kBusRefused, "cannot read the backup file " + In(folder, file));
      return false;
    }
    if (actual != hash) {
      Failed(record, kBusRefused,
             "the backup file " + file + " does not match its SHA-256 in the manifest");
      return false;
    }
  }
  return true;
}

void FailedJob(DriveRecord* record, const Outcome& o) {
  record->status = o.status;
  record->message = Describe(o);
}

// One set of the drive's EEPROM against a file.
bool CompareSet(const std::string& path, bool mfg, DriveRecord* record) {
  const Set set = mfg ? Set::kMfg : Set::kUser;
  std::vector<DiffRow> rows;
  // The file is the first side and the EEPROM the second, so row.a below is the file's value and
  // row.b the drive's. Swapping the sides would swap the two in the report.
  const Outcome o = Diff(Side{Where::kFile, 0, path}, Side{Where::kEeprom, 0, ""}, &set, &rows);
  if (!o.ok()) {
    FailedJob(record, o);
    return false;
  }
  for (const DiffRow& row : rows) {
    record->differences.push_back(Difference{mfg ? "mfg" : "user", row.name, row.a, row.b, row.unit});
  }
  return true;
}

void Append(std::string* out, const char* key, const std::string& value, bool* first) {
  *out += (*first ? "" : ", ") + JsonQuoted(key) + ": " + value;
  *first = false;
}

}  // namespace

std::string StatusMessage(int32_t status) {
  return "status " + std::to_string(status) + ": " + StatusText(status);
}

// Writes a record in two forms. The manifest form leaves out what describes only this run, such as
// the fault and the differences, and the manufacturing file when there is none; the summary form
// writes every field.
std::string RecordJson(const DriveRecord& r, bool manifest) {
  std::string out = "{";
  bool first = true;
  // The link word itself is the key, so node 3 is written as "node": 3, and RecordFromJson tells
  // the link by which key is present.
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
      // The list starts as "[", so a length above 1 means an entry is already in it and a comma is
      // due.
      list += (list.size() > 1 ? ", " : "") + std::string("{\"set\": ") + JsonQuoted(d.set) +
              ", \"name\": " + JsonQuoted(d.name) + ", \"file\": " + JsonQuoted(d.file) +
              ", \"drive\": " + JsonQuoted(d.drive) + ", \"unit\": " + JsonQuoted(d.unit) + "}";
    }
    Append(&out, "differences", list + "]", &first);
  }
  return out + "}";
}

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
  // An entry without a status reads as refused, so a damaged manifest entry does not pass for a
  // completed backup.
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

// Reading the model is the test of whether anything answers, and only its failure sets "no
// answer". A later failure returns false with answered already true, so the drive is reported as
// failed and not as silent.
bool IdentifyDrive(DriveRecord* r) {
  int32_t model = 0;
  int32_t c = GetModelOnline_Velmo(&model);
  if (c != 1) {
    Failed(r, c, "reading the drive's model");
    r->result = "no answer";
    return false;
  }
  r->answered = true;
  // Every text read becomes the library's firmware version text: the serial
  // number first, the refresh (which reads the firmware version) after it.
  char text[25] = {};
  c = GetStringOnline_Velmo("SerialNum", "", text);
  // kNotKept is no failure here: the serial stays empty and a scan can go on, while BackupDrive
  // and MatchEntry refuse such a drive later.
  if (c != 1 && c != kNotKept) {
    Failed(r, c, "reading SerialNum");
    return false;
  }
  r->serial = c == 1 ? text : "";
  DriveInfo info;
  const Outcome o = Refresh(&info);
  if (!o.ok()) {
    FailedJob(r, o);
    return false;
  }
  r->model = info.model;
  r->modelText = Choice("Model", info.model);
  r->logic = static_cast<int>(info.logic);
  r->firmware = info.firmware;
  SetNode_Velmo(0);
  int32_t type = 0;
  // A failed read leaves the edition empty without failing the drive. Type 2 is the fieldbus
  // edition; any other value counts as analog.
  if (GetDriveType_Velmo(&type) == 1) r->edition = type == 2 ? "fieldbus" : "analog";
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
  // Node 3 with serial A1/7 gives the stem node-3_A1_7, and so the files node-3_A1_7.txt and
  // node-3_A1_7.mfg.txt.
  const std::string stem = r->link + "-" + std::to_string(r->address) + "_" + FileSafe(r->serial);
  r->time = Now();
  std::vector<std::pair<std::string, bool>> sets = {{stem + ".txt", false}};
  if (mfg) sets.push_back({stem + ".mfg.txt", true});
  for (const auto& [file, isMfg] : sets) {
    const std::string path = In(folder, file);
    const Outcome o = Backup(isMfg ? Set::kMfg : Set::kUser, path);
    std::string hash;
    // The hash is taken from the file read back from disk, so the manifest vouches for what was
    // stored. A file that cannot be read again counts as a failed backup.
    if (!o.ok() || !FileSha256Hex(path, &hash)) {
      // A part of this drive's backup is no backup: none of it stays.
      std::error_code error;
      // The second file may not exist yet. Passing an error code keeps a failed removal from
      // throwing, so the first failure is still the one reported.
      for (const auto& [other, unused] : sets) std::filesystem::remove(In(folder, other), error);
      r->file.clear();
      r->sha256.clear();
      r->mfgFile.clear();
      r->mfgSha256.clear();
      if (!o.ok()) {
        FailedJob(r, o);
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
  if (!CheckedFiles(folder, entry, mfg, r)) {
    r->result = "refused";
    return;
  }
  // The first failure ends the comparison. Rows already collected from the user set stay in the
  // record when the manufacturing set fails.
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

// Writes a backup to the drive. The model, the file hashes and the journal are all tested before
// the first write. The record must have been through IdentifyDrive, because its model is compared
// with the entry's.
void RestoreDrive(const std::string& folder, const DriveRecord& entry, bool mfg, bool dryRun,
                  const JournalSettings& journal, DriveRecord* r) {
  r->file = entry.file;
  r->mfgFile = mfg ? entry.mfgFile : "";
  if (entry.model != r->model) {
    Failed(r, kBusRefused, "model mismatch: the backup is of model " +
                               std::to_string(entry.model) + ", the drive is model " +
                               std::to_string(r->model));
    r->result = "refused";
    return;
  }
  if (!CheckedFiles(folder, entry, mfg, r)) {
    r->result = "refused";
    return;
  }
  if (dryRun) {
    DiffDrive(folder, entry, mfg, r);
    // DiffDrive has left the words of a plain comparison. On success they are replaced, so two
    // differences read as "2 values would change"; on failure its own result and message stay.
    if (r->Ok()) {
      r->result = "would write";
      const size_t n = r->differences.size();
      r->message = n == 0 ? "nothing would change"
                          : std::to_string(n) + (n == 1 ? " value" : " values") + " would change";
    }
    return;
  }
  // The drive's journal, named by its serial number.
  ChangeRecorder recorder(journal, "bus restore " + folder);
  std::string why;
  if (!recorder.Ready(&why)) {
    Failed(r, kBusRefused, why);
    r->result = "refused";
    return;
  }
  // The scope points at recorder and is declared after it, so on each return below it ends before
  // the recorder is destroyed.
  const JobJournalScope scope(&recorder);
  // The user set goes first. If it fails, the manufacturing set is not sent; if the manufacturing
  // set fails, the user set has already been restored.
  for (const bool isMfg : {false, true}) {
    if (isMfg && !mfg) break;
    const Outcome o =
        Restore(isMfg ? Set::kMfg : Set::kUser, In(folder, isMfg ? entry.mfgFile : entry.file));
    if (!o.ok()) {
      FailedJob(r, o);
      r->result = "failed";
      return;
    }
  }
  r->result = "restored";
  r->message = "restored " + entry.file + (mfg ? " and " + entry.mfgFile : "");
}

const char* BusOpName(BusOp op) {
  switch (op) {
    case BusOp::kScan:
      return "scan";
    case BusOp::kBackup:
      return "backup";
    case BusOp::kDiff:
      return "diff";
    case BusOp::kRestore:
      break;
  }
  return "restore";
}

// Changes the caller's manifest only after the file has parsed and is known to hold a drives
// array; on failure it stays as it was and the reason is in why.
bool ReadManifest(const std::string& dir, Manifest* manifest, std::string* why) {
  const std::string path = In(dir, kManifestName);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path + " (is " + dir + " a bus backup?)";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JsonValue root;
  std::string bad;
  const JsonValue* drives = nullptr;
  // bad stays empty when the JSON parses but has no drives array, and the message then carries no
  // detail in brackets.
  if (!ParseJson(text, &root, &bad) || (drives = root.Find("drives")) == nullptr ||
      drives->type != JsonValue::Type::Array) {
    *why = path + " is not a bus backup manifest" + (bad.empty() ? "" : " (" + bad + ")");
    return false;
  }
  manifest->created = root.Text("created");
  const JsonValue* mfg = root.Find("mfg");
  manifest->mfg = mfg != nullptr && mfg->boolean;
  manifest->drives.clear();
  for (const JsonValue& item : drives->items) {
    DriveRecord record;
    RecordFromJson(item, &record);
    manifest->drives.push_back(record);
  }
  return true;
}

// ReadManifest looks up created, mfg and drives by these names, so a key changed here must change
// there too.
std::string ManifestText(const Manifest& manifest) {
  std::string out = "{\n  \"format\": 1,\n  \"created\": " + JsonQuoted(manifest.created) +
                    ",\n  \"mfg\": " + (manifest.mfg ? "true" : "false") + ",\n  \"drives\": [";
  for (size_t i = 0; i < manifest.drives.size(); ++i) {
    out += (i == 0 ? "\n    " : ",\n    ") + RecordJson(manifest.drives[i], true);
  }
  return out + "\n  ]\n}\n";
}

// Finds the single good entry with the drive's serial number. The pointer leads into
// manifest.drives, so it holds only while that vector is unchanged. On null the record already
// carries the reason, with the result "new" for a serial the manifest lacks and "refused"
// otherwise.
const DriveRecord* MatchEntry(const Manifest& manifest, DriveRecord* record) {
  const DriveRecord* entry = nullptr;
  int found = 0;
  for (const DriveRecord& candidate : manifest.drives) {
    // The manifest also lists drives that answered but whose backup failed; those are passed over.
    // A serial with only such an entry is reported as not in the manifest.
    if (candidate.serial != record->serial || !candidate.Ok()) continue;
    entry = &candidate;
    ++found;
  }
  // Tested before the count, since an empty serial could equal the empty serial of an entry and
  // must not select it.
  if (record->serial.empty()) {
    Failed(record, kBusRefused, "the drive keeps no serial number to match it by");
    record->result = "refused";
    return nullptr;
  }
  if (found == 0) {
    Failed(record, kBusRefused, "serial number " + record->serial + " is not in the manifest");
    record->result = "new";
    return nullptr;
  }
  if (found > 1) {
    Failed(record, kBusRefused, "serial number " + record->serial + " is in the manifest twice");
    record->result = "refused";
    return nullptr;
  }
  return entry;
}

DriveRecord WorkDrive(const std::string& link, int address, const BusRequest& request,
                      const Manifest* manifest, const OpenFn& open) {
  DriveRecord record;
  record.link = link;
  record.address = address;
  std::string why;
  // A port that does not open gives the same "no answer" as a drive that does not reply, so the
  // summary lists both among the silent addresses.
  if (!open(address, &why)) {
    Failed(&record, kBusRefused, why);
    record.result = "no answer";
    return record;
  }
  if (IdentifyDrive(&record)) {
    const DriveRecord* entry = nullptr;
    switch (request.op) {
      case BusOp::kScan:
        record.result = "answered";
        break;
      case BusOp::kBackup:
        BackupDrive(request.files, request.mfg, &record);
        break;
      case BusOp::kDiff:
      case BusOp::kRestore:
        if (manifest == nullptr) {
          Failed(&record, kBusRefused, "no manifest");
          break;
        }
        entry = MatchEntry(*manifest, &record);
        if (entry == nullptr) break;
        if (request.op == BusOp::kDiff) {
          DiffDrive(request.dir, *entry, request.mfg, &record);
        } else {
          RestoreDrive(request.dir, *entry, request.mfg, request.dryRun, request.journal,
                       &record);
        }
        break;
    }
  }
  // Each case above ends here, failures included, so the port is released before the next address
  // is opened.
  ClosePort();
  return record;
}

// Groups the addresses by serial number, then marks each record whose group has two or more. With
// S1 on nodes 2 and 5 and S2 on node 3, the return is {3}, and both S1 records are refused with
// "(2,5)" in the message.
std::vector<int> RefuseDuplicates(std::vector<DriveRecord>* found) {
  std::map<std::string, std::vector<int>> bySerial;
  for (const DriveRecord& r : *found) {
    if (r.answered && !r.serial.empty()) bySerial[r.serial].push_back(r.address);
  }
  std::vector<int> unique;
  for (DriveRecord& r : *found) {
    const auto it = bySerial.find(r.serial);
    // A record without a serial number is not in the map and counts as unique, so a restore tries
    // its address again and reports what happens there.
    if (it == bySerial.end() || it->second.size() < 2) {
      unique.push_back(r.address);
      continue;
    }
    std::string list;
    for (int n : it->second) list += (list.empty() ? "" : ",") + std::to_string(n);
    Failed(&r, kBusRefused,
           "serial number " + r.serial + " is on more than one " + r.link + " (" + list + ")");
    r.result = "refused";
  }
  return unique;
}

// Scan, backup and diff take one pass. A restore scans every address first, so that drives sharing
// a serial number are found before anything is written, and then works on the rest.
std::vector<DriveRecord> WorkBus(const std::string& link, const std::vector<int>& addresses,
                                 const BusRequest& request, const Manifest* manifest,
                                 const OpenFn& open, const StopFn& stop) {
  auto each = [&](const BusRequest& r, const std::vector<int>& list) {
    std::vector<DriveRecord> records;
    for (int address : list) {
      // stop is asked between drives, not during one, so a drive in progress is finished. The
      // addresses left still get a record each, marked "not done".
      if (stop && stop()) {
        DriveRecord record;
        record.link = link;
        record.address = address;
        Failed(&record, kBusRefused, "interrupted");
        record.result = "not done";
        records.push_back(record);
        continue;
      }
      records.push_back(WorkDrive(link, address, r, manifest, open));
    }
    return records;
  };
  if (request.op != BusOp::kRestore) return each(request, addresses);
  BusRequest scan = request;
  scan.op = BusOp::kScan;
  std::vector<DriveRecord> found = each(scan, addresses);
  const std::vector<int> unique = RefuseDuplicates(&found);
  std::vector<DriveRecord> records = each(request, unique);
  for (const DriveRecord& r : found) {
    // In the scan's records only RefuseDuplicates sets "refused", so these are the drives the
    // second pass left out. They come last, whatever their place in addresses.
    if (r.result == "refused") records.push_back(r);
  }
  return records;
}

std::vector<std::string> MissingDrives(const Manifest& manifest,
                                       const std::vector<DriveRecord>& records) {
  std::vector<std::string> missing;
  for (const DriveRecord& entry : manifest.drives) {
    bool seen = false;
    // A drive counts as seen when it answered with the entry's serial number, even if its job
    // failed or it now sits at another address.
    for (const DriveRecord& r : records) seen = seen || (r.answered && r.serial == entry.serial);
    if (!seen && entry.Ok()) missing.push_back(entry.serial + " (" + entry.Where() + ")");
  }
  return missing;
}

// An interrupted address has not answered either, but its result is "not done", so it is listed
// among the drives and makes the summary not ok.
bool Silent(const DriveRecord& record) {
  return !record.answered && record.result == "no answer";
}

// Silent addresses go into no_answer as bare numbers, other records into drives in full. A scan of
// 1, 2 and 3 where only 2 answers, without failure, gives no_answer [1, 3] and ok true; a diff
// with the same answers gives ok false. Missing drives do not change ok.
std::string SummaryJson(BusOp op, const std::string& folder,
                        const std::vector<DriveRecord>& records,
                        const std::vector<std::string>& missing, bool* ok) {
  bool allOk = true;
  size_t shown = 0;
  std::string drives;
  std::string silent;
  for (const DriveRecord& r : records) {
    if (Silent(r)) {
      silent += (silent.empty() ? "" : ", ") + std::to_string(r.address);
      // A scan counts the drives that are there; the other jobs were asked
      // for every one named.
      if (op != BusOp::kScan) allOk = false;
      continue;
    }
    drives += (shown++ == 0 ? "\n  " : ",\n  ") + RecordJson(r, false);
    allOk = allOk && r.Ok();
  }
  // With no drive to show, ok is false even for a scan.
  if (shown == 0) allOk = false;
  std::string out = "{\"command\": " + JsonQuoted(BusOpName(op));
  if (!folder.empty()) out += ", \"folder\": " + JsonQuoted(folder);
  out += ", \"ok\": " + std::string(allOk ? "true" : "false") + ", \"drives\": [" + drives +
         "\n], \"no_answer\": [" + silent + "], \"missing\": [";
  for (size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : "") + JsonQuoted(missing[i]);
  if (ok != nullptr) *ok = allOk;
  return out + "]}";
}

// Returns false, with the reason in why, when the job as a whole cannot run or its backup cannot
// be put in place. Failures of single drives still return true and are found in the summary.
bool RunBusJob(const BusRequest& given, const std::string& link,
               const std::vector<int>& addresses, int32_t baud, int32_t controller,
               std::string* summary, std::string* why) {
  namespace fs = std::filesystem;
  constexpr int32_t kSerial = 1;
  constexpr int32_t kFieldbus = 2;
  BusRequest request = given;
  if (!request.dir.empty()) request.dir = FolderPath(request.dir);
  if (link != "node" && link != "port") {
    *why = "link must be \"node\" or \"port\"";
    return false;
  }
  if (addresses.empty()) {
    *why = "no nodes or ports given";
    return false;
  }
  Manifest manifest;
  if ((request.op == BusOp::kDiff || request.op == BusOp::kRestore) &&
      !ReadManifest(request.dir, &manifest, why)) {
    return false;
  }
  if (request.op == BusOp::kBackup) {
    std::error_code error;
    const fs::path dir(request.dir);
    // A folder that is already there must be empty, because PlaceBackup removes it before the
    // finished one takes its name.
    if (request.dir.empty() ||
        (fs::exists(dir, error) && (!fs::is_directory(dir, error) || !fs::is_empty(dir, error)))) {
      *why = request.dir + " is not an empty folder: a bus backup goes into a new or empty one";
      return false;
    }
    // The drive files go into a working folder beside the target, so request.dir receives nothing
    // until the backup is complete.
    if (!MakeBesideFolder(request.dir, &request.files, why)) return false;
  }
  const bool fieldbus = link == "node";
  const std::vector<DriveRecord> records = WorkBus(
      link, addresses, request, &manifest, [&](int address, std::string* whyNot) {
        // A fieldbus address is the fourth argument, followed by the controller; a serial port
        // number is the first, followed by the baud rate.
        const int32_t status = fieldbus
                                   ? UsePort(0, 0, kFieldbus, address, controller, nullptr)
                                   : UsePort(address, baud, kSerial, 0, 0, nullptr);
        if (status == 1) return true;
        *whyNot = "opening " + link + " " + std::to_string(address) +
                  " failed: " + StatusMessage(status);
        return false;
      });
  if (request.op == BusOp::kBackup && !PlaceBackup(request, records, why)) return false;
  const std::vector<std::string> missing =
      request.op == BusOp::kDiff || request.op == BusOp::kRestore ? MissingDrives(manifest, records)
                                                                  : std::vector<std::string>{};
  *summary = SummaryJson(request.op, request.op == BusOp::kScan ? "" : request.dir, records,
                         missing, nullptr);
  return true;
}

// Drops a trailing separator, so "saved/bus/" becomes "saved/bus". With it left on, parent_path()
// would give the folder itself and MakeBesideFolder would work inside the target, not beside it. A
// root path is kept.
std::string FolderPath(const std::string& dir) {
  std::filesystem::path path = std::filesystem::path(dir).lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  return path.string();
}

bool MakeBesideFolder(const std::string& dirText, std::string* beside, std::string* why) {
  namespace fs = std::filesystem;
  const fs::path dir(dirText);
  std::error_code error;
  // A bare name such as "bus" has no parent path, so the current folder stands in for it.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = parent / ("." + dir.filename().string() + ".partial-" +
                                         std::to_string(stamp) + "-" + std::to_string(attempt));
    // The call tests and claims the name in one step. It returns false without an error when the
    // folder is already there, and the next attempt number is tried; a real error ends the loop at
    // once.
    if (fs::create_directory(candidate, error)) {
      *beside = candidate.string();
      return true;
    }
    if (error) break;
  }
  *why = "cannot write a new folder beside " + dirText + (error ? " (" + error.message() + ")" : "");
  return false;
}

// Completes the working folder with its manifest and only then renames it to request.dir, so a
// backup under its final name has its manifest.
bool PlaceBackup(const BusRequest& request, const std::vector<DriveRecord>& records,
                 std::string* why) {
  namespace fs = std::filesystem;
  Manifest out;
  out.mfg = request.mfg;
  for (const DriveRecord& r : records) {
    if (r.answered) out.drives.push_back(r);
    // Keeps the earliest time. An empty created gives way to whatever comes next, so times of "",
    // 10:05 and 10:02 end with 10:02.
    if (out.created.empty() || (!r.time.empty() && r.time < out.created)) out.created = r.time;
  }
  std::error_code error;
  std::ofstream file(In(request.files, kManifestName), std::ios::binary | std::ios::trunc);
  file << ManifestText(out);
  file.close();
  // Tested after close, because buffered text may fail to reach the disk only when it is flushed
  // there.
  bool placed = static_cast<bool>(file);
  // remove takes a folder only when it is empty, so if something was put there during the job it
  // fails and those contents stay.
  if (placed && fs::exists(request.dir, error)) placed = fs::remove(request.dir, error);
  if (placed) {
    fs::rename(request.files, request.dir, error);
    placed = !error;
  }
  if (!placed) {
    // On failure the working folder is deleted with all the drive files in it, so the whole backup
    // has to be run again.
    fs::remove_all(request.files, error);
    *why = "cannot put the backup in place as " + request.dir;
  }
  return placed;
}

}  // namespace velmo::jobs
