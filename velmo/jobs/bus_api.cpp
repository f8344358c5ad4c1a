// The C interface of the whole-bus jobs (velmo_jobs.h): a JSON request in,
// the summary kept for VelmoJobs_BusResult.
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "velmo/jobs/bus.h"
#include "velmo/jobs/json_text.h"
#include "velmo_jobs.h"

namespace {

namespace jobs = velmo::jobs;

// Held for a whole job as well as for reading its summary, so VelmoJobs_BusResult waits for a
// running job to end.
std::mutex& BusLock() {
  static std::mutex lock;
  return lock;
}

std::string& LastSummary() {
  static std::string summary;
  return summary;
}

// The names come from BusOpName, so the request's spelling follows that function; on false *op is
// left as it was.
bool OpOf(const std::string& name, jobs::BusOp* op) {
  for (jobs::BusOp candidate : {jobs::BusOp::kScan, jobs::BusOp::kBackup, jobs::BusOp::kDiff,
                                jobs::BusOp::kRestore}) {
    if (name == jobs::BusOpName(candidate)) {
      *op = candidate;
      return true;
    }
  }
  return false;
}

// A missing key, or a value of another type such as 1 or "true", reads as false.
bool Flag(const jobs::JsonValue& value, const char* key) {
  const jobs::JsonValue* v = value.Find(key);
  return v != nullptr && v->type == jobs::JsonValue::Type::Bool && v->boolean;
}

// The job itself; false with *why when the request is no request.
int32_t RunRequest(const char* text, std::string* summary, std::string* why) {
  jobs::JsonValue value;
  if (text == nullptr || !jobs::ParseJson(text, &value, why) ||
      value.type != jobs::JsonValue::Type::Object) {
    // Reached with why still empty for a null request or for well-formed JSON of another type,
    // such as an array.
    if (why->empty()) *why = "the request is not a JSON object";
    return VELMO_JOBS_E_ARGUMENT;
  }
  jobs::BusRequest request;
  if (!OpOf(value.Text("op"), &request.op)) {
    *why = "op must be scan, backup, diff or restore";
    return VELMO_JOBS_E_ARGUMENT;
  }
  request.dir = value.Text("dir");
  request.mfg = Flag(value, "mfg");
  request.dryRun = Flag(value, "dry_run");
  std::vector<int> addresses;
  if (const jobs::JsonValue* list = value.Find("addresses")) {
    for (const jobs::JsonValue& item : list->items) {
      // The range is checked on the double, before the cast, so a huge number is refused rather
      // than converted to int.
      if (item.type != jobs::JsonValue::Type::Number || item.number < 0 || item.number > 255) {
        *why = "addresses must be node or port numbers";
        return VELMO_JOBS_E_ARGUMENT;
      }
      addresses.push_back(static_cast<int>(item.number));
    }
  }
  const auto baud = static_cast<int32_t>(value.Number("baud", 19200));
  const auto controller = static_cast<int32_t>(value.Number("controller", 0));
  if (!jobs::RunBusJob(request, value.Text("link"), addresses, baud, controller, summary, why)) {
    return VELMO_JOBS_E_ARGUMENT;
  }
  jobs::JsonValue parsed;
  std::string unused;
  // The job ran, so its verdict is the summary's own "ok": 1 when true, 0 when false or when the
  // summary does not parse.
  if (!jobs::ParseJson(*summary, &parsed, &unused)) return 0;
  return Flag(parsed, "ok") ? 1 : 0;
}

}  // namespace

VELMO_JOBS_API int32_t VelmoJobs_Bus(const char* request) {
  std::lock_guard<std::mutex> hold(BusLock());
  std::string why;
  std::string summary;
  // Starts as the argument error, so an exception thrown by RunRequest ends in the error object
  // below.
  int32_t status = VELMO_JOBS_E_ARGUMENT;
  try {
    status = RunRequest(request, &summary, &why);
  } catch (const std::exception&) {
    why = "out of memory or an internal fault";
  }
  LastSummary() = status == VELMO_JOBS_E_ARGUMENT
                      ? "{\"ok\": false, \"error\": " + jobs::JsonQuoted(why) + "}"
                      : summary;
  return status;
}

// Returns the full length without the ending zero, so a null text asks for the size. A 10-byte
// summary in an area of 8 gives 7 characters and a zero, and still returns 10.
VELMO_JOBS_API int32_t VelmoJobs_BusResult(char* text, int32_t size) {
  std::lock_guard<std::mutex> hold(BusLock());
  const std::string& summary = LastSummary();
  if (text != nullptr && size > 0) {
    const std::size_t n = std::min(summary.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, summary.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(summary.size());
}
