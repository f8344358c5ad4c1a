// The finer comparisons and restores: a set against the model's defaults,
// the variables that differ from them as a file of their own, and a restore
// of chosen variables only.
#pragma once

#include <string>
#include <vector>

#include "velmo/jobs/jobs.h"

namespace velmo::jobs {

// The side (the drive, an image or a file) against the model's default set
// of the same model: the rows that differ, in engineering units, side first
// and the default second. set as for Diff.
Outcome DiffDefaults(const Side& side, const Set* set, std::vector<DiffRow>* rows);

// Node's set into a parameter file holding only the variables that differ
// from the model's defaults; a load over the defaults gives the same image.
Outcome SaveChanged(Set set, int32_t node, const std::string& file);

// Only the named variables of a parameter file into the drive: its live
// registers, and with eeprom its EEPROM first. Every other variable keeps
// the drive's value. A name the file does not hold refuses the whole
// restore (kArgument, the names in the outcome's warnings) before anything
// is written.
Outcome RestoreOnly(Set set, const std::string& file, const std::vector<std::string>& names,
                    bool eeprom);

}  // namespace velmo::jobs
