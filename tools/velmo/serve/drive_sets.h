// The set sequences behind the page's backup, compare, restore and store.
// The caller holds the drive (DriveService's lock). Each returns 1 or the
// failing step's status code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::tool::serve {

// A variable whose value differs between a parameter file and the drive,
// both in engineering units (a choice as its text).
struct SetDifference {
  std::string name;
  std::string file;
  std::string drive;
  std::string unit;
};

// The drive's live user set into its EEPROM.
int32_t StoreLiveUserSet();
// The drive's EEPROM user set as the text of a parameter file; *serial gets
// the drive's serial number (empty when it has none).
int32_t BackupUserSet(std::string* file, std::string* serial);
// The variables of the file whose values differ from the drive's.
int32_t DiffWithDrive(const std::string& file, std::vector<SetDifference>* rows);
// The file into the drive's EEPROM and live registers; with names, only
// those variables of it. *changed gets what differed before.
int32_t RestoreToDrive(const std::string& file, const std::vector<std::string>& names,
                       std::vector<SetDifference>* changed);

}  // namespace velmo::tool::serve
