// One drive of a bus command: who it is, and its backup, comparison and
// restore against a backup folder, each on the link already open to it. The
// record carries the drive's manifest entry, its result and its differences,
// so that a worker process can hand it back as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/velmo/json_text.h"

namespace velmo::tool {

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

// The library's message for a status code.
std::string StatusMessage(int32_t status);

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

// entry's files into the drive's EEPROM and live registers; dryRun only
// lists what would be written (the differences).
void RestoreDrive(const std::string& folder, const DriveRecord& entry, bool mfg, bool dryRun,
                  DriveRecord* record);

}  // namespace velmo::tool
