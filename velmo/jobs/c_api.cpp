// The C interface of libVelmoJobs: each call runs one job under the jobs'
// lock and keeps what it left (the failure, the warnings, the diff rows) for
// the accessors.
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "velmo.h"
#include "velmo/jobs/jobs.h"
#include "velmo/jobs/report.h"
#include "velmo_jobs.h"

namespace {

namespace jobs = velmo::jobs;

// What the accessors read. Each job run through Run replaces last, while rows stay until the next
// VelmoJobs_Diff, so other jobs in between do not lose them.
struct Kept {
  jobs::Outcome last;
  std::vector<jobs::DiffRow> rows;
};

// Recursive, so that the thread running a job can enter this interface again, for example from its
// progress function; a plain mutex would deadlock there.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

Kept& K() {
  static Kept kept;
  return kept;
}

// Copies text into a caller's area of size bytes, cut to fit, zero-ended.
void CopyText(const std::string& text, char* area, int32_t size) {
  if (area == nullptr || size <= 0) return;
  // One byte is kept for the ending zero: an area of 8 takes at most 7 characters.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(area, text.data(), n);
  area[n] = '\0';
}

// Runs a job and keeps its outcome; no exception leaves the library.
template <typename Job>
int32_t Run(Job job) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  try {
    K().last = job();
  } catch (const std::exception&) {
    // A fresh Outcome, so that the warnings and the failed variable of the job before are not
    // reported as this one's.
    K().last = jobs::Outcome{};
    K().last.status = jobs::kArgument;
    K().last.step = "out of memory or an internal fault";
  }
  return K().last.status;
}

// The cast relies on the C constants having the same numbers as jobs::Set, so a new set must be
// added to both and to this check. On false *out is not written.
bool ToSet(int32_t set, jobs::Set* out) {
  if (set != VELMO_JOBS_USER && set != VELMO_JOBS_MFG) return false;
  *out = static_cast<jobs::Set>(set);
  return true;
}

// Only the drive's two stores pass. A file is also a jobs::Where, but here it is refused;
// VelmoJobs_Diff, which accepts files, makes its own check.
bool ToStore(int32_t store, jobs::Where* out) {
  if (store != VELMO_JOBS_LIVE && store != VELMO_JOBS_EEPROM) return false;
  *out = static_cast<jobs::Where>(store);
  return true;
}

// An Outcome rather than a bare status, so that a refused argument passes through Run and
// VelmoJobs_LastError can describe it.
jobs::Outcome BadArgument() {
  jobs::Outcome o;
  o.status = jobs::kArgument;
  return o;
}

// A job on one set and one drive store.
template <typename Job>
int32_t RunSetStore(int32_t set, int32_t store, Job job) {
  // The arguments are checked inside Run, not before it: a refusal then replaces the last outcome
  // instead of leaving an earlier job's result in its place.
  return Run([&] {
    jobs::Set s;
    jobs::Where w;
    if (!ToSet(set, &s) || !ToStore(store, &w)) return BadArgument();
    return job(s, w);
  });
}

// A job on one set and one file. The null check must come before the std::string is built, since
// building one from a null pointer is undefined.
template <typename Job>
int32_t RunSetFile(int32_t set, const char* fileName, Job job) {
  return Run([&] {
    jobs::Set s;
    if (!ToSet(set, &s) || fileName == nullptr) return BadArgument();
    return job(s, std::string(fileName));
  });
}

// The caller's function and its user pointer, kept together and changed under Lock. The pointer is
// handed back as given and not owned here.
struct ProgressHook {
  VelmoJobsProgressFn fn = nullptr;
  void* user = nullptr;
};

ProgressHook& Hook() {
  static ProgressHook hook;
  return hook;
}

// Stands between the jobs' progress and the caller's function. The user pointer that arrives is
// the null given at registration; the caller's own comes from Hook.
void ForwardStep(void* user, int32_t step, int32_t steps, const char* label) {
  (void)user;
  if (Hook().fn != nullptr) Hook().fn(Hook().user, step, steps, label);
}

}  // namespace

// Takes the jobs' lock, so a change made from another thread waits until the running job has
// ended. A null fn takes the forwarder out as well.
VELMO_JOBS_API void VelmoJobs_SetProgress(VelmoJobsProgressFn fn, void* user) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  Hook().fn = fn;
  Hook().user = user;
  jobs::SetStepProgress(fn != nullptr ? ForwardStep : nullptr, nullptr);
}

// The yes or no of jobs::SetScratchNodes is made into an Outcome, so that refused nodes are kept
// as the last failure like those of a job.
VELMO_JOBS_API int32_t VelmoJobs_SetScratchNodes(int32_t first, int32_t second) {
  return Run([&] { return jobs::SetScratchNodes(first, second) ? jobs::Outcome{} : BadArgument(); });
}

VELMO_JOBS_API int32_t VelmoJobs_Connect(int32_t port, int32_t baud) {
  return Run([&] { return jobs::Connect(port, baud); });
}

VELMO_JOBS_API int32_t VelmoJobs_Refresh(void) {
  return Run([] { return jobs::Refresh(); });
}

// Answers from the information already kept and does not go through Run, so the last outcome stays
// as it was, even when there is no drive to tell of. Each of the output pointers may be null.
VELMO_JOBS_API int32_t VelmoJobs_DriveInfo(int32_t* model, int32_t* mode, char* firmware,
                                           int32_t firmwareSize) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  jobs::DriveInfo info;
  if (!jobs::LastDriveInfo(&info)) return jobs::kNoDrive;
  if (model != nullptr) *model = info.model;
  if (mode != nullptr) *mode = info.mode;
  CopyText(info.firmware, firmware, firmwareSize);
  return 1;
}

VELMO_JOBS_API int32_t VelmoJobs_Disconnect(void) {
  return Run([] { return jobs::Disconnect(); });
}

VELMO_JOBS_API int32_t VelmoJobs_ReadSet(int32_t set, int32_t store, int32_t node) {
  // Capturing by reference is enough here, because Run calls the job before it returns.
  return RunSetStore(set, store, [&](jobs::Set s, jobs::Where w) { return jobs::ReadSet(s, w, node); });
}

VELMO_JOBS_API int32_t VelmoJobs_WriteSet(int32_t set, int32_t store, int32_t node) {
  return RunSetStore(set, store, [&](jobs::Set s, jobs::Where w) { return jobs::WriteSet(s, w, node); });
}

VELMO_JOBS_API int32_t VelmoJobs_WriteFile(int32_t set, int32_t store, const char* fileName) {
  return RunSetStore(set, store, [&](jobs::Set s, jobs::Where w) {
    // RunSetStore knows nothing of file names, so the null check is made here, after those of the
    // set and the store.
    if (fileName == nullptr) return BadArgument();
    return jobs::WriteFile(s, w, fileName);
  });
}

VELMO_JOBS_API int32_t VelmoJobs_Backup(int32_t set, const char* fileName) {
  return RunSetFile(set, fileName, [](jobs::Set s, const std::string& f) { return jobs::Backup(s, f); });
}

VELMO_JOBS_API int32_t VelmoJobs_Restore(int32_t set, const char* fileName) {
  return RunSetFile(set, fileName, [](jobs::Set s, const std::string& f) { return jobs::Restore(s, f); });
}

// Takes a node but no store, so neither helper fits and the set is checked here.
VELMO_JOBS_API int32_t VelmoJobs_Defaults(int32_t set, int32_t node) {
  return Run([&] {
    jobs::Set s;
    if (!ToSet(set, &s)) return BadArgument();
    return jobs::Defaults(s, node);
  });
}

VELMO_JOBS_API int32_t VelmoJobs_Save(int32_t set, int32_t node, const char* fileName) {
  return RunSetFile(set, fileName,
                    [node](jobs::Set s, const std::string& f) { return jobs::Save(s, node, f); });
}

VELMO_JOBS_API int32_t VelmoJobs_Load(int32_t set, int32_t node, const char* fileName) {
  return RunSetFile(set, fileName,
                    [node](jobs::Set s, const std::string& f) { return jobs::Load(s, node, f); });
}

VELMO_JOBS_API int32_t VelmoJobs_Diff(int32_t set, int32_t kindA, int32_t nodeA,
                                      const char* fileA, int32_t kindB, int32_t nodeB,
                                      const char* fileB, int32_t* rows) {
  const int32_t c = Run([&] {
    // Cleared before the checks, so that a refused comparison reports no rows rather than those of
    // the one before.
    K().rows.clear();
    jobs::Side sides[2];
    const int32_t kinds[2] = {kindA, kindB};
    const int32_t nodes[2] = {nodeA, nodeB};
    const char* files[2] = {fileA, fileB};
    for (int i = 0; i < 2; ++i) {
      // A single range check covers the kinds, which relies on the constants from VELMO_JOBS_LIVE
      // to VELMO_JOBS_FILE being consecutive.
      if (kinds[i] < VELMO_JOBS_LIVE || kinds[i] > VELMO_JOBS_FILE) return BadArgument();
      sides[i].where = static_cast<jobs::Where>(kinds[i]);
      sides[i].node = nodes[i];
      // A name is required only of a side that is a file; for another kind a null name is accepted
      // and ignored.
      if (sides[i].where == jobs::Where::kFile) {
        if (files[i] == nullptr) return BadArgument();
        sides[i].file = files[i];
      }
    }
    // The starting value is a placeholder: with VELMO_JOBS_SET_OF_FILE a null pointer is passed
    // below instead of s, and jobs::Diff gets no set from the caller.
    jobs::Set s = jobs::Set::kUser;
    if (set != VELMO_JOBS_SET_OF_FILE && !ToSet(set, &s)) return BadArgument();
    return jobs::Diff(sides[0], sides[1], set == VELMO_JOBS_SET_OF_FILE ? nullptr : &s,
                      &K().rows);
  });
  if (rows != nullptr) *rows = static_cast<int32_t>(K().rows.size());
  return c;
}

// Rows count from 0. An index out of range returns kRange and leaves the areas untouched; a null
// area is skipped, and a text too long for its area is cut without a sign of it.
VELMO_JOBS_API int32_t VelmoJobs_DiffRow(int32_t index, char* name, int32_t nameSize, char* a,
                                         int32_t aSize, char* b, int32_t bSize, char* unit,
                                         int32_t unitSize) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  if (index < 0 || static_cast<std::size_t>(index) >= K().rows.size()) return jobs::kRange;
  const jobs::DiffRow& row = K().rows[static_cast<std::size_t>(index)];
  CopyText(row.name, name, nameSize);
  CopyText(row.a, a, aSize);
  CopyText(row.b, b, bSize);
  CopyText(row.unit, unit, unitSize);
  return 1;
}

// The numbers are copied whether or not the side has one, so a caller must look at hasA and hasB
// before using them.
VELMO_JOBS_API int32_t VelmoJobs_DiffValues(int32_t index, double* a, int32_t* hasA, double* b,
                                            int32_t* hasB) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  if (index < 0 || static_cast<std::size_t>(index) >= K().rows.size()) return jobs::kRange;
  const jobs::DiffRow& row = K().rows[static_cast<std::size_t>(index)];
  if (a != nullptr) *a = row.valueA;
  if (hasA != nullptr) *hasA = row.hasA ? 1 : 0;
  if (b != nullptr) *b = row.valueB;
  if (hasB != nullptr) *hasB = row.hasB ? 1 : 0;
  return 1;
}

// After a job that went well the text is empty. The return value is 1 either way and tells nothing
// about the job.
VELMO_JOBS_API int32_t VelmoJobs_LastError(char* text, int32_t size) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  CopyText(K().last.ok() ? std::string() : jobs::Describe(K().last), text, size);
  return 1;
}

VELMO_JOBS_API int32_t VelmoJobs_LastFailure(int32_t* status, int32_t* line, char* variable,
                                             int32_t variableSize) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  const jobs::Outcome& o = K().last;
  if (status != nullptr) *status = o.status;
  if (line != nullptr) *line = o.line;
  // When the outcome names no variable, its at text is given in the same area.
  CopyText(!o.variable.empty() ? o.variable : o.at, variable, variableSize);
  return 1;
}

// The warnings belong to the last outcome, so they must be fetched before the next job replaces
// it.
VELMO_JOBS_API int32_t VelmoJobs_WarningCount(void) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  return static_cast<int32_t>(K().last.warnings.size());
}

VELMO_JOBS_API int32_t VelmoJobs_Warning(int32_t index, char* text, int32_t size) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  if (index < 0 || static_cast<std::size_t>(index) >= K().last.warnings.size()) return jobs::kRange;
  CopyText(K().last.warnings[static_cast<std::size_t>(index)], text, size);
  return 1;
}
