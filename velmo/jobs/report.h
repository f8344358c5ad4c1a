// The words for a job's failure: one line that says what failed, where it
// stopped and why, for callers that show the failure as text.
#pragma once

#include <string>

#include "velmo/jobs/jobs.h"

namespace velmo::jobs {

// The message of a status code: Velmo's text, or the jobs' own.
std::string StatusText(int32_t status);

// "STEP: FILE line N, NAME failed: status C: TEXT", or with "at VARIABLE"
// for a transfer that stopped at one; parts the outcome lacks are left out.
std::string Describe(const Outcome& o);

// Where a failure stopped, as the tool words it after its command: ": FILE
// line N, NAME" for a refused file line, " at VARIABLE" for a transfer.
std::string StopPlace(const Outcome& o);

}  // namespace velmo::jobs
