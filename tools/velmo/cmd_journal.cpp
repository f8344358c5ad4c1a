/*
 * Shows the change journal of the drives and puts journaled changes back. The history command
 * settles on one drive's journal file or, offline with no serial given, on the whole folder, then
 * filters the entries and prints them as a table or JSON. The undo command needs a drive link,
 * leaves the work to jobs::UndoChanges and reports from the list of steps it fills. The
 * registration function at the end ties both handlers to option holders that the command lambdas
 * keep alive until the command runs.
 */
#include "tools/velmo/cmd_journal.h"

#include <CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/names.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/journal.h"

namespace velmo::tool {

namespace {

// Gives an empty string when the library does not know the name, so that the caller can fall back
// to what was typed.
std::string StandardName(const std::string& name) {
  char text[64] = {};
  if (!GetStdVarName_Velmo(name.c_str(), text)) return "";
  return text;
}

// Status 1 is success throughout the tool; for other codes the library's text is added after the
// number.
std::string ResultText(int32_t status) {
  if (status == 1) return "done";
  char text[120] = {};
  ErrorMessage_Velmo(status, text);
  return "refused: status " + std::to_string(status) + ": " + text;
}

// The raw form is added in brackets when there is one: "1.5" with raw "1500" gives "1.5 (1500)",
// and with an empty raw just "1.5".
std::string Shown(const std::string& value, const std::string& raw) {
  return raw.empty() ? value : value + " (" + raw + ")";
}

// Filled while the command line is parsed and read once the command runs; an empty string or list
// means that the filter was not given.
struct HistoryArgs {
  std::string serial;
  std::string since;
  bool json = false;
  Args names;
};

// The journal folder is settled before a link is opened, so a missing folder is reported without
// touching a drive.
int RunHistory(const Options& options, const HistoryArgs& a) {
  const std::string folder = jobs::JournalFolder(options.journalDir);
  if (folder.empty()) return Fail("no folder for the change journal (HOME is not set); give --journal DIR");
  std::string serial = a.serial;
  if (serial.empty() && !IsOffline(options)) {
    Connection link;
    if (!link.Open(options)) return 1;
    // This recorder is used just to ask the connected drive for its serial number; history records
    // nothing with it.
    jobs::ChangeRecorder recorder({true, options.journalDir}, "history");
    const int32_t status = recorder.Serial(&serial);
    if (status != 1) return FailStatus("reading SerialNum", status);
    if (serial.empty()) serial = "";  // a drive without one: its journal is "no-serial"
  }
  // Journal entries are matched by exact name, so typed names are first turned into the library's
  // spelling. A name the library does not know is kept as typed and can still match an entry such
  // as "motor data block".
  std::set<std::string> names;
  for (const std::string& typed : a.names) {
    const std::string name = StandardName(typed);
    names.insert(name.empty() ? typed : name);
  }
  // A rough check of the form: at least four characters, the first a digit. A bare year such as
  // 2027 therefore passes.
  if (!a.since.empty() && (a.since.size() < 4 || a.since[0] < '0' || a.since[0] > '9'))
    return Fail("--since takes a date such as 2027-01-03 or 2027-01-03T12:00, not '" + a.since + "'");
  // Being connected is enough to narrow the list to one drive, even without --serial.
  const bool oneDrive = !a.serial.empty() || !IsOffline(options);
  jobs::JournalContents journal =
      oneDrive ? jobs::ReadJournalFile(jobs::JournalPath(folder, serial))
               : jobs::ReadJournal(folder, "");
  for (const std::string& problem : journal.problems)
    std::fprintf(stderr, "velmo: warning: %s\n", problem.c_str());

  std::vector<jobs::JournalEntry> shown;
  // Entries are walked from the back to put the newest first. The date filter compares text, which
  // works for dates written year first: "2027-01-03T12:00" sorts after "2027-01-03", so that whole
  // day is included.
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    if (!a.since.empty() && it->time < a.since) continue;
    if (!names.empty() && names.count(it->name) == 0) continue;
    shown.push_back(*it);
  }
  // JSON is handled before the check for an empty list, so that a script gets an empty array and
  // not a sentence.
  if (a.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const jobs::JournalEntry& e : shown) {
      out.push_back({{"id", e.id},           {"time", e.time},         {"serial", e.serial},
                     {"command", e.command}, {"name", e.name},         {"where", e.where},
                     {"old", e.oldValue},    {"oldRaw", e.oldRaw},     {"new", e.newValue},
                     {"newRaw", e.newRaw},   {"unit", e.unit},         {"status", e.status},
                     {"undoes", e.undoes},   {"detail", e.detail}});
    }
    // Bytes that are not UTF-8 (a drive's text) are replaced, never dropped silently.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
  }
  if (shown.empty()) {
    std::printf("(no changes journaled)\n");
    return 0;
  }
  Table table({{"Time"}, {"Serial"}, {"Command"}, {"Name"}, {"Where"}, {"Old", Align::right},
               {"New", Align::right}, {"Unit"}, {"Result"}});
  for (const jobs::JournalEntry& e : shown) {
    std::string result = ResultText(e.status);
    // A detail of just "refused" is left out because the result text already begins with that
    // word.
    if (!e.detail.empty() && e.detail != "refused") result += " (" + e.detail + ")";
    table.AddRow({e.time, e.serial.empty() ? "-" : e.serial, e.command, e.name, e.where,
                  Shown(e.oldValue, e.oldRaw), Shown(e.newValue, e.newRaw), e.unit, result});
  }
  table.Print();
  return 0;
}

// Answers 0 when the changes were put back or there were none, and 1 when undo was refused or
// stopped at a failing step.
int RunUndo(const Options& options, const Args& args, bool force) {
  if (args.size() > 1) return Fail("usage: velmo undo [N] [--force]");
  int count = 1;
  if (!args.empty()) {
    const std::string& n = args[0];
    // The digit check and the limit of four characters come before std::stoi, which would throw on
    // text or on a number too large. So 9999 is the largest count, and 0 is refused.
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(n) < 1)
      return Fail("undo takes a number of changes of 1 or more, not '" + n + "'");
    count = std::stoi(n);
  }
  if (IsOffline(options)) return Fail("undo puts back changes of a drive; give --port, --sim or --fieldbus");
  if (options.noJournal) return Fail("undo reads the change journal; leave out --no-journal");
  Connection link;
  if (!link.Open(options) || !RefreshModelAndMode()) return 1;
  jobs::ChangeRecorder recorder = JournalFor(options, "undo");
  std::string why;
  if (!recorder.Ready(&why)) return Fail(why);
  std::vector<jobs::UndoStep> steps;
  // Three outcomes are told apart below: status 1 with no steps is an empty journal, status 0 is a
  // refusal before anything changed, and other codes come from a step that failed.
  const int32_t status = jobs::UndoChanges(recorder, count, force, &steps);
  if (steps.empty() && status == 1) {
    std::printf("(nothing to undo)\n");
    return 0;
  }
  if (status == 0) {
    for (const jobs::UndoStep& step : steps)
      if (!step.message.empty()) std::fprintf(stderr, "velmo: %s\n", step.message.c_str());
    return Fail("undo refused, nothing was changed (--force puts the journaled values back anyway)");
  }
  // Steps that were done are printed even when a later one failed, so the user sees how far the
  // undo got. The value shown as "was" is the one found in the drive, or the journaled new value
  // when none was found.
  for (const jobs::UndoStep& step : steps) {
    if (step.status != 1) break;
    std::printf("%s = %s %s (was %s)\n", step.entry.name.c_str(), step.entry.oldValue.c_str(),
                step.entry.unit.c_str(), step.present.empty() ? step.entry.newValue.c_str()
                                                              : step.present.c_str());
  }
  // The first step that is not done names the variable in the error; the bare status is the
  // fallback when no step carries a failure.
  if (status != 1) {
    for (const jobs::UndoStep& step : steps)
      if (step.status != 1) return FailStatus("undo " + step.entry.name, step.status);
    return FailStatus("undo", status);
  }
  return 0;
}

}  // namespace

void RegisterJournalCommands(CLI::App& app, const Options& options) {
  // The holders are shared because the lambdas run after this function has returned. The options
  // object is captured by reference and must outlive the app.
  auto history = std::make_shared<HistoryArgs>();
  auto names = std::make_shared<Args>();
  CLI::App* h = AddCommand(app,
                           {"history", "[--serial S] [--since DATE] [--json] [NAME...]",
                            "the journaled changes of the drives, newest first"},
                           [&options, history, names] {
                             history->names = *names;
                             return RunHistory(options, *history);
                           });
  h->add_option("--serial", history->serial, "the drive with this serial number")->type_name("S");
  h->add_option("--since", history->since, "changes from this date (2027-01-03) on")->type_name("DATE");
  h->add_flag("--json", history->json, "as JSON");
  AddFreeArgs(h, names, "NAME", "only these variables");

  auto force = std::make_shared<bool>(false);
  auto args = std::make_shared<Args>();
  CLI::App* u = AddCommand(app,
                           {"undo", "[N] [--force]",
                            "put back the last N journaled changes of the drive (live values)"},
                           [&options, force, args] { return RunUndo(options, *args, *force); });
  u->add_flag("--force", *force, "even when a value has changed since");
  AddFreeArgs(u, args, "N", "how many changes");
}

}  // namespace velmo::tool
