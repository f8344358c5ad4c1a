// The page's backup, compare, restore and store, run as the jobs of the
// jobs layer (velmo/jobs/), so that the page, the tool and the Python package
// do the same. The caller holds the drive (DriveService's lock).
#pragma once

#include <string>
#include <vector>

#include "velmo/jobs/jobs.h"

namespace velmo::tool::serve {

// A variable whose value differs between a parameter file and the drive's
// live registers, both in engineering units (a choice as its text).
struct SetDifference {
  std::string name;
  std::string file;
  std::string drive;
  std::string unit;
};

// The drive's live user set into its EEPROM.
jobs::Outcome StoreLiveUserSet();
// The drive's EEPROM user set as the text of a parameter file; *serial gets
// the drive's serial number (empty when it has none).
jobs::Outcome BackupUserSet(std::string* file, std::string* serial);
// The variables of the file whose values differ from the drive's live ones.
jobs::Outcome DiffWithDrive(const std::string& file, std::vector<SetDifference>* rows);
// The file into the drive's EEPROM and live registers over the drive's own
// set; with names, only those lines of it. *changed gets what differed before.
jobs::Outcome RestoreToDrive(const std::string& file, const std::vector<std::string>& names,
                             std::vector<SetDifference>* changed);

}  // namespace velmo::tool::serve
