// The whole-bus jobs: every drive on a row of fieldbus nodes or serial ports
// scanned, backed up into one folder with a manifest, compared with it or
// restored from it, each drive matched by its serial number. A drive's job
// runs on the link opened to it; the bus job opens each in turn and keeps
// going past a drive that fails. The record of a drive carries its manifest
// entry, its result and its differences, as JSON too, so that a caller that
// works drives in processes of their own (one link per process) can gather
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velmo/jobs/change_record.h"
#include "velmo/jobs/json_text.h"

namespace velmo::jobs {

struct Difference {
  std::string set;    // "user" or "mfg"
  std::string name;   // the variable
  std::string file;   // its value in the backup
  std::string drive;  // its value in the drive
  std::string unit;
};

struct DriveRecord {
  // Where: "node" (fieldbus) or "port" (serial), and its number.
  std::string link;
  int address = 0;
  // Who, as read from the drive (or, in a manifest, as it was backed up).
  bool answered = false;
  int model = 0;
  std::string modelText;
  std::string edition;  // "analog" or "fieldbus"
  int logic = 0;
  std::string firmware;
  std::string serial;
  int fault = 0;
  std::string faultText;
  // The backup: when, its files and their SHA-256.
  std::string time;
  std::string file;
  std::string sha256;
  std::string mfgFile;
  std::string mfgSha256;
  // Outcome: status 1 and its message when it went well, else the failure.
  int32_t status = 1;
  std::string message;
  std::string result;  // one word or two: "backed up", "same", "differs", "restored", ...
  std::vector<Difference> differences;

  bool Ok() const { return status == 1; }
  std::string Where() const { return link + " " + std::to_string(address); }
};

// The status the bus commands give a drive that failed for a reason of their
// own rather than a library call's (no serial number, not in the manifest,
// file hash mismatch, model mismatch, duplicate serial number, interrupted).
inline constexpr int32_t kBusRefused = -1;

// One record as a JSON object; manifest leaves out the run's own fields
// (answered, fault, result, differences).
std::string RecordJson(const DriveRecord& record, bool manifest);
void RecordFromJson(const JsonValue& value, DriveRecord* record);

// "status N: message" for a status code.
std::string StatusMessage(int32_t status);

// The backup folder's index.
inline constexpr const char* kManifestName = "manifest.json";

struct Manifest {
  std::string created;  // the time of the first drive's backup
  bool mfg = false;     // the manufacturing sets too
  std::vector<DriveRecord> drives;
};

// dir/manifest.json read; false with *why when it is missing or malformed.
bool ReadManifest(const std::string& dir, Manifest* manifest, std::string* why);
std::string ManifestText(const Manifest& manifest);

// The manifest entry of the drive, by its serial number: null (with the
// record refused, result "new" for a serial number the manifest lacks) when
// there is no single good one.
const DriveRecord* MatchEntry(const Manifest& manifest, DriveRecord* record);

enum class BusOp { kScan, kBackup, kDiff, kRestore };
const char* BusOpName(BusOp op);

struct BusRequest {
  BusOp op = BusOp::kScan;
  std::string dir;      // the backup folder (diff, restore)
  std::string files;    // where a backup writes the drives' files (a folder beside dir)
  bool mfg = false;
  bool dryRun = false;  // restore: only the differences
  // restore: each drive's changes go into its change journal (off unless set)
  JournalSettings journal{false, ""};
};

// Opens the link to the drive at address (a node or a port); false with *why
// when it cannot be opened or the drive does not answer. The job closes it.
using OpenFn = std::function<bool(int address, std::string* why)>;
// Between drives: true stops the job (the rest are "not done").
using StopFn = std::function<bool()>;

// One drive: opened, identified, worked (manifest for diff and restore),
// closed.
DriveRecord WorkDrive(const std::string& link, int address, const BusRequest& request,
                      const Manifest* manifest, const OpenFn& open);

// Every address in turn. For a restore the drives are identified first, and
// two with one serial number are both refused.
std::vector<DriveRecord> WorkBus(const std::string& link, const std::vector<int>& addresses,
                                 const BusRequest& request, const Manifest* manifest,
                                 const OpenFn& open, const StopFn& stop = nullptr);

// A restore's refusal of drives that share a serial number: the records of
// the others stay as they are; returns the addresses still to restore.
std::vector<int> RefuseDuplicates(std::vector<DriveRecord>* found);

// The manifest entries no drive of records matched: "SERIAL (node N)".
std::vector<std::string> MissingDrives(const Manifest& manifest,
                                       const std::vector<DriveRecord>& records);

// A backup's end: the manifest of the drives that answered written into the
// folder the files grew in (request.files), which then takes dir's place
// (an empty dir is replaced). False with *why, and the folder removed, when
// it cannot be.
bool PlaceBackup(const BusRequest& request, const std::vector<DriveRecord>& records,
                 std::string* why);
// The summary of a bus job as JSON: {"command", "folder" (when given), "ok",
// "drives" (the records of the drives that answered), "no_answer" (the
// addresses that did not), "missing" (MissingDrives)}. ok: every drive
// succeeded (for a scan: at least one answered and none failed).
std::string SummaryJson(BusOp op, const std::string& folder,
                        const std::vector<DriveRecord>& records,
                        const std::vector<std::string>& missing, bool* ok);
// Whether a record is of an address that did not answer at all.
bool Silent(const DriveRecord& record);

// The whole job as the C interface and the Python package run it: the
// addresses of one link worked in turn, opened with UsePort (serial ports
// at baud, or fieldbus nodes behind controller), the backup placed when
// complete. The summary as SummaryJson; false with *why (and no summary)
// when the job could not start (a bad folder, an unreadable manifest).
bool RunBusJob(const BusRequest& request, const std::string& link,
               const std::vector<int>& addresses, int32_t baud, int32_t controller,
               std::string* summary, std::string* why);

// A backup folder as given, without trailing separators ("machine/" is
// "machine").
std::string FolderPath(const std::string& dir);

// A new folder beside dir for a backup to grow in; false with *why.
bool MakeBesideFolder(const std::string& dir, std::string* beside, std::string* why);

// Reads the identity of the drive on the open link into *record. False (with
// status and message set) when it does not answer.
bool IdentifyDrive(DriveRecord* record);

// The drive's EEPROM user set (and with mfg its manufacturing set) into
// folder, as "<link>-<address>_<serial>.txt" (and ".mfg.txt"), with their
// hashes. A failed drive leaves no file behind.
void BackupDrive(const std::string& folder, bool mfg, DriveRecord* record);

// The drive's EEPROM against entry's files in folder (checked against their
// hashes first): differences into record->differences.
void DiffDrive(const std::string& folder, const DriveRecord& entry, bool mfg,
               DriveRecord* record);

// entry's files into the drive's EEPROM and live registers, each variable
// changed journaled into the drive's journal; dryRun only lists what would be
// written (the differences).
void RestoreDrive(const std::string& folder, const DriveRecord& entry, bool mfg, bool dryRun,
                  const JournalSettings& journal, DriveRecord* record);

}  // namespace velmo::jobs
