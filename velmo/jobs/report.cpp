/*
 * Builds the failure line from an Outcome: Describe joins the step, the place from StopPlace and
 * the text from StatusText.
 */
#include "velmo/jobs/report.h"

#include "velmo.h"

namespace velmo::jobs {

std::string StatusText(int32_t status) {
  switch (status) {
    case kArgument: return "Not a set, store, node or file name the job takes";
    case kNoFile: return "Can't read the parameter file";
    case kFileSet: return "The file holds the other set";
    case kWriteFile: return "Can't write the parameter file";
    case kNoDrive: return "No drive on the link";
    case kRange: return "No such row or warning";
    default: break;
  }
  // Zeroed, so it reads as empty text if nothing is written.
  char text[120] = {};  // the library writes up to 120 bytes
  ErrorMessage_Velmo(status, text);
  return text;
}

std::string StopPlace(const Outcome& o) {
  // A file line takes precedence over at; a line number without a file name falls through to it.
  if (o.line > 0 && !o.file.empty()) {
    return ": " + o.file + " line " + std::to_string(o.line) +
           (o.variable.empty() ? "" : ", " + o.variable);
  }
  return o.at.empty() ? "" : " at " + o.at;
}

std::string Describe(const Outcome& o) {
  const std::string where = StopPlace(o);
  std::string what = o.step;
  // Without a step the leading ": " is cut, so the message starts with the file name.
  if (what.empty() && where.rfind(": ", 0) == 0) {
    what = where.substr(2);
  } else {
    what += where;
  }
  if (what.empty()) what = "job";
  return what + " failed: status " + std::to_string(o.status) + ": " + StatusText(o.status);
}

}  // namespace velmo::jobs
