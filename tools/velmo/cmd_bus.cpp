/*
 * Runs a scan, backup, diff or restore over a list of drives and sums up the outcome as tables or
 * JSON. RunBus settles the addresses and checks folder, manifest and journal before it works a
 * drive, then gathers the drives' records for Summarise, which also yields the exit code. Fieldbus
 * nodes are worked one after another in this process, while WorkPorts starts this same program
 * once per serial port with --worker. A worker prints its record as JSON on standard output and
 * its progress on standard error; both go to scratch files that the parent polls.
 */
#include "tools/velmo/cmd_bus.h"

#include <CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/pty.h"
#include "platform/terminal.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/sim_bus.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/jobs/bus.h"
#include "velmo/jobs/json_text.h"

namespace velmo::tool {

namespace {

namespace fs = std::filesystem;

using jobs::BusOp;
using jobs::DriveRecord;
using jobs::Difference;
using jobs::JsonValue;
using jobs::kBusRefused;
using jobs::Manifest;

// Adds the two choices about output to the job's own request. RunBus takes it by value and fills
// in the files folder and the journal settings on its copy.
struct Request : jobs::BusRequest {
  bool json = false;
  bool worker = false;  // one serial port, the record as JSON on standard output
};

constexpr int kSerialLink = 1;
// The shell convention for a program ended by an interrupt: 128 plus signal number 2.
constexpr int kInterrupted = 130;
// Bounds on one drive's worker: a whole backup of both sets at 19200 baud
// with paced replies takes well under this.
constexpr auto kWorkerBound = std::chrono::minutes(20);
// Each round reads every running worker's error file again, so a shorter step costs more file
// reading; 20 ms gives at most 50 rounds a second.
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool Interrupted() { return platform::TerminationRequested(); }

// The bars go to standard error, but standard output must be a terminal too, so redirecting either
// one turns the port bars off.
bool OnScreen() {
  return platform::IsTerminal(platform::StdStream::output) &&
         platform::IsTerminal(platform::StdStream::error);
}

// A bar for one drive's transfers while it lives (on a terminal only).
class DriveBar {
 public:
  explicit DriveBar(std::string label) : label_(std::move(label)) {
    // The callback holds this object's address and replaces the one set before, which is kept for
    // the destructor to put back.
    previous_ = bulk::SetTransferProgress([this](int32_t done, int32_t total, std::string_view name) {
      const auto size = static_cast<std::size_t>(total < 0 ? 0 : total);
      // A new total means that another set has begun, so the old bar is dropped and one of the
      // right size made. A negative total counts as 0.
      if (bar_ && size_ != size) bar_.reset();
      if (!bar_) {
        bar_ = std::make_unique<ProgressBar>(size, label_);
        size_ = size;
      }
      bar_->Update(static_cast<std::size_t>(done < 0 ? 0 : done), std::string(name));
    });
  }
  ~DriveBar() {
    // The bar goes first, then the earlier callback returns, so no transfer can call into an
    // object that is gone.
    bar_.reset();
    bulk::SetTransferProgress(std::move(previous_));
  }
  // A copy would leave the callback pointing at the first object and put the earlier callback back
  // twice.
  DriveBar(const DriveBar&) = delete;
  DriveBar& operator=(const DriveBar&) = delete;

 private:
  std::string label_;
  bulk::ProgressFn previous_;
  std::unique_ptr<ProgressBar> bar_;
  std::size_t size_ = 0;
};

// Opens a serial port at the options' baud.
jobs::OpenFn SerialOpener(const Options& options) {
  // Holds the options by reference, so they must outlive the opener.
  return [&options](int port, std::string* why) {
    const int32_t status = UsePort(port, options.baud, kSerialLink, 0, 0, nullptr);
    if (status == 1) return true;
    *why = "opening port " + std::to_string(port) + " failed: " + jobs::StatusMessage(status);
    return false;
  };
}

// One serial drive in this process, with its progress bar.
DriveRecord WorkPortHere(const Options& options, int port, const Request& request,
                         const Manifest* manifest) {
  DriveBar bar("port " + std::to_string(port));
  return jobs::WorkDrive("port", port, request, manifest, SerialOpener(options));
}

// A file that cannot be opened reads as empty text, so a worker that has written nothing yet needs
// no case of its own.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A worker reports its transfer progress on standard error as lines
// "progress DONE TOTAL NAME"; anything else there is a failure's words.
constexpr const char* kProgressWord = "progress ";

// Finds the worker's own words for a failure: "progress 3 40 X" is skipped, and "velmo: no such
// port" comes back as "no such port". An empty string means that there were only progress lines or
// nothing.
std::string FirstLine(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (line.rfind(kProgressWord, 0) != 0) {
      if (line.rfind("velmo: ", 0) == 0) line = line.substr(7);
      return line;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// A total of 0 means that no transfer has been reported, which WorkPorts shows as "identifying".
struct Progress {
  long done = 0;
  long total = 0;
  std::string item;
};

// The last progress line a worker wrote.
Progress LastProgress(const std::string& text) {
  Progress p;
  // Searches from the end, since a worker adds a line per step and only the newest counts.
  const size_t at = text.rfind(kProgressWord);
  if (at == std::string::npos) return p;
  const size_t end = text.find('\n', at);
  if (end == std::string::npos) return p;  // still being written
  // 9 is the length of "progress ". From "progress 12 80 Gain P" this leaves "12 80 Gain P": done
  // 12, total 80.
  std::istringstream line(text.substr(at + 9, end - at - 9));
  line >> p.done >> p.total;
  // Takes the rest of the line, so a name with spaces stays whole.
  std::getline(line >> std::ws, p.item);
  return p;
}

// One bar per port, redrawn in place on a terminal.
class PortBars {
 public:
  // Moving the cursor needs escape sequences, so if the terminal cannot be switched to them, Draw
  // and Clear do nothing.
  explicit PortBars(size_t count) : shown_(OnScreen() && platform::EnableScreenControl(
                                                             platform::StdStream::error)),
                                    lines_(count) {}
  // Only stores the text; Draw writes all the lines together, because the cursor moves over them
  // as one block.
  void Set(size_t i, const std::string& line) { lines_[i] = line; }
  void Draw() {
    if (!shown_) return;
    const int columns = platform::TerminalColumns(platform::StdStream::error);
    // Goes up by the number of ports, back to the first bar. The first time there is nothing above
    // to overwrite, so drawn_ holds it back.
    if (drawn_) std::fprintf(stderr, "\x1b[%zuA", lines_.size());
    for (const std::string& line : lines_) {
      // A line that wrapped would take two rows and the next move up would stop short. On 80
      // columns at most 79 bytes are written; a width of 1 or less leaves the line uncut.
      const std::string cut =
          columns > 1 && line.size() >= static_cast<size_t>(columns) ? line.substr(0, columns - 1)
                                                                     : line;
      // The sequence after the text erases what a longer earlier line left behind.
      std::fprintf(stderr, "\r%s\x1b[K\n", cut.c_str());
    }
    std::fflush(stderr);
    drawn_ = true;
  }
  // Clears the bars once every port is done.
  void Clear() {
    if (!shown_ || !drawn_) return;
    // Moves to the first bar and erases to the end of the screen, so the tables start where the
    // bars were.
    std::fprintf(stderr, "\x1b[%zuA\x1b[J", lines_.size());
    std::fflush(stderr);
  }

 private:
  bool shown_;
  bool drawn_ = false;
  std::vector<std::string> lines_;
};

// The serial ports at once, one worker process each. Falls back to one after
// another in this process when a worker cannot be started.
std::vector<DriveRecord> WorkPorts(const Options& options, const std::vector<int>& ports,
                                   const Request& request, const Manifest* manifest) {
  // Kept in the order of the ports, whichever worker ends first: records[i] belongs to ports[i]
  // throughout.
  std::vector<DriveRecord> records(ports.size());
  const std::string program = platform::OwnProgramPath();
  std::error_code error;
  const fs::path scratch = fs::temp_directory_path(error) /
                           ("velmo-bus-" + std::to_string(std::chrono::steady_clock::now()
                                                              .time_since_epoch()
                                                              .count()));
  // create_directories is true only if it made the folder, so one that already exists is not
  // shared with another run; the ports are then worked in this process.
  const bool spawn = !program.empty() && fs::create_directories(scratch, error);
  struct Worker {
    platform::ChildProcess process;
    std::string out, err;
    bool started = false;
    bool done = false;
  };
  // The pointers keep each child process object in place while the vector grows.
  std::vector<std::unique_ptr<Worker>> workers;
  for (size_t i = 0; i < ports.size(); ++i) {
    auto worker = std::make_unique<Worker>();
    if (spawn) {
      worker->out = (scratch / ("port-" + std::to_string(ports[i]) + ".json")).string();
      worker->err = (scratch / ("port-" + std::to_string(ports[i]) + ".err")).string();
      // The port, baud and journal options belong to the program and so come before "bus"; the
      // operation's own arguments follow it.
      std::vector<std::string> args = {"--port", std::to_string(ports[i]), "--baud",
                                       std::to_string(options.baud)};
      // The worker journals where this process would.
      if (options.noJournal) {
        args.push_back("--no-journal");
      } else if (!options.journalDir.empty()) {
        args.insert(args.end(), {"--journal", options.journalDir});
      }
      args.insert(args.end(), {"bus", jobs::BusOpName(request.op)});
      if (request.op != BusOp::kScan) {
        // A backup worker writes into the folder the parent made beside the target, while a diff
        // or restore worker reads the user's backup folder itself.
        args.push_back(request.op == BusOp::kBackup ? request.files : request.dir);
      }
      if (request.mfg) args.push_back("--mfg");
      if (request.dryRun) args.push_back("--dry-run");
      args.push_back("--worker");
      worker->started = worker->process.Start(program, args, worker->out, worker->err);
    }
    workers.push_back(std::move(worker));
  }
  // One deadline for all the workers together, counted from when the last was started, not from
  // each one's own start.
  const auto deadline = std::chrono::steady_clock::now() + kWorkerBound;
  PortBars bars(ports.size());
  size_t finished = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    // Started workers go on by themselves while the ports without one are worked here, and are
    // looked at only after that.
    if (workers[i]->started) continue;
    // In this process, one after another.
    records[i] = WorkPortHere(options, ports[i], request, manifest);
    workers[i]->done = true;
    ++finished;
  }
  while (finished < ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i) {
      Worker& worker = *workers[i];
      const std::string label = "port " + std::to_string(ports[i]);
      if (worker.done) continue;
      const Progress p = LastProgress(ReadAll(worker.err));
      bars.Set(i, p.total <= 0 ? label + ": identifying"
                               : ProgressBar::Line(label, static_cast<std::size_t>(p.done),
                                                   static_cast<std::size_t>(p.total), p.item, 0));
      int status = -1;
      const bool overdue = std::chrono::steady_clock::now() >= deadline;
      // A wait of 0 only asks. A worker still running is left for the next round unless time is up
      // or an interrupt came, in which case it is killed and falls through to be recorded.
      if (!worker.process.Wait(0, &status)) {
        if (!overdue && !Interrupted()) continue;
        worker.process.Kill();
      }
      worker.done = true;
      ++finished;
      DriveRecord& record = records[i];
      JsonValue value;
      std::string why;
      // The output decides, not the exit status: a worker whose drive failed still prints a full
      // record. Even a killed worker's record counts if it was written out completely.
      if (jobs::ParseJson(ReadAll(worker.out), &value, &why) &&
          value.type == JsonValue::Type::Object) {
        jobs::RecordFromJson(value, &record);
      } else {
        // Without a readable record one is made up here, so that each port has a line in the
        // summary. An interrupt explains the loss before the deadline does, and the worker's own
        // words come last.
        record.link = "port";
        record.address = ports[i];
        record.status = kBusRefused;
        record.result = "failed";
        const std::string err = FirstLine(ReadAll(worker.err));
        record.message = Interrupted()  ? "interrupted"
                         : overdue      ? "no result within the time allowed"
                         : err.empty() ? "the worker for this port ended without a result"
                                       : err;
      }
      bars.Set(i, label + ": " + record.result);
    }
    bars.Draw();
    if (finished < ports.size()) std::this_thread::sleep_for(kPollStep);
  }
  bars.Clear();
  // Safe to do only now, when each worker has ended and its files have been read.
  fs::remove_all(scratch, error);
  return records;
}

void PrintDifferences(const DriveRecord& record, bool dryRun) {
  if (record.differences.empty()) return;
  std::printf("%s (%s)%s:\n", record.Where().c_str(), record.serial.c_str(),
              dryRun ? ", would write" : "");
  // Compares just the two ends, which relies on the list keeping each set's entries together. Only
  // a list with both sets marks its manufacturing names.
  const bool both = record.differences.front().set != record.differences.back().set;
  Table table({{"Variable"}, {"Backup", Align::right}, {"Drive", Align::right}, {"Unit"}});
  for (const Difference& d : record.differences) {
    table.AddRow({both && d.set == "mfg" ? d.name + " (mfg)" : d.name, d.file, d.drive, d.unit});
  }
  table.Print();
  std::printf("\n");
}

// Yields 0 only if at least one drive answered and each that did succeeded. With ports 1 to 4 of
// which two answer well, a scan gives 0, but a backup gives 1 because the silent ones were asked
// for too.
int Summarise(const Request& request, const std::vector<DriveRecord>& records,
              const std::vector<std::string>& missing, const std::string& where) {
  std::vector<int> silent;
  std::vector<const DriveRecord*> shown;
  bool allOk = true;
  for (const DriveRecord& r : records) {
    if (jobs::Silent(r)) {
      silent.push_back(r.address);
      // A scan counts the drives that are there; the other commands were
      // asked for every one named.
      if (request.op != BusOp::kScan) allOk = false;
      continue;
    }
    shown.push_back(&r);
    allOk = allOk && r.Ok();
  }
  if (shown.empty()) allOk = false;
  const std::string what = records.empty() || records.front().link == "node" ? "node" : "port";
  if (request.json) {
    // The call is handed allOk by address, so the exit code is taken from it afterwards.
    std::printf("%s\n", jobs::SummaryJson(request.op, where, records, missing, &allOk).c_str());
    return allOk ? 0 : 1;
  }
  if (request.op == BusOp::kScan) {
    Table table({{what == "node" ? "Node" : "Port", Align::right}, {"Model", Align::right},
                 {"Designation"}, {"Edition"}, {"Logic", Align::right}, {"Firmware"},
                 {"Serial"}, {"Fault"}});
    for (const DriveRecord* r : shown) {
      table.AddRow({std::to_string(r->address), std::to_string(r->model), r->modelText,
                    r->edition, std::to_string(r->logic), r->firmware,
                    r->serial.empty() ? "(none)" : r->serial,
                    std::to_string(r->fault) + (r->faultText.empty() ? "" : " " + r->faultText)});
    }
    if (table.Rows() > 0) table.Print();
    // The scan table has no message column, so the failures follow below it.
    for (const DriveRecord* r : shown) {
      if (!r->Ok()) std::printf("%s: %s\n", r->Where().c_str(), r->message.c_str());
    }
  } else {
    for (const DriveRecord* r : shown) PrintDifferences(*r, request.dryRun);
    Table table({{"Drive"}, {"Serial"}, {"Model", Align::right}, {"Result"}, {"Message"}});
    for (const DriveRecord* r : shown) {
      table.AddRow({r->Where(), r->serial, r->answered ? std::to_string(r->model) : "-",
                    r->result.empty() ? (r->Ok() ? "done" : "failed") : r->result, r->message});
    }
    if (table.Rows() > 0) table.Print();
  }
  size_t ok = 0;
  for (const DriveRecord* r : shown) ok += r->Ok() ? 1 : 0;
  std::printf("%zu drive%s answered, %zu succeeded", shown.size(), shown.size() == 1 ? "" : "s",
              ok);
  if (!silent.empty()) {
    std::printf("; %zu %s%s did not answer", silent.size(), what.c_str(),
                silent.size() == 1 ? "" : "s");
  }
  std::printf("\n");
  // Drives that are only in the backup are listed here without changing the exit code.
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    std::printf("in the backup but not found: %s\n", list.c_str());
  }
  // The folder is empty when placing the backup failed, and then no backup is announced.
  if (!where.empty() && request.op == BusOp::kBackup) std::printf("backup in %s\n", where.c_str());
  return allOk ? 0 : 1;
}

int RunBus(const Options& options, Request request) {
  const bool fieldbus = WantsFieldbus(options);
  std::string why;
  std::vector<int> addresses;
  SimBus simBus;
  if (fieldbus) {
    if (!PrepareFieldbus(options, &why)) return Fail(why);
    addresses = options.nodes.empty() ? std::vector<int>{options.fieldbusNode} : options.nodes;
  } else if (options.sim) {
    if (options.simBus.empty()) {
      return Fail("the bus commands with --sim need --sim-bus SPEC (one virtual drive per port)");
    }
    if (!request.worker && !simBus.Start(options.simBus, options.simState, &why)) return Fail(why);
    addresses = options.ports.empty() ? simBus.Ports() : options.ports;
  } else if (!options.ports.empty()) {
    addresses = options.ports;
  } else {
    return Fail("the bus commands need --port LIST, --fieldbus NODES or --sim --sim-bus SPEC");
  }
  // The parent reads exactly one record from a worker's output, so a worker takes exactly one
  // port.
  if (request.worker && (fieldbus || addresses.size() != 1)) {
    return Fail("--worker works one serial port");
  }

  Manifest manifest;
  // A worker comes through here as well and reads the manifest for itself from the folder it was
  // given.
  if ((request.op == BusOp::kDiff || request.op == BusOp::kRestore) &&
      !jobs::ReadManifest(request.dir, &manifest, &why)) {
    return Fail(why);
  }
  if (request.op == BusOp::kRestore && !request.dryRun) {
    request.journal = JournalSettingsOf(options);
    JournalRawValues();
    // Before any drive is changed: the journal can be written.
    jobs::ChangeRecorder journal(request.journal, "bus restore");
    if (!journal.Ready(&why)) return Fail(why);
  }
  // Handled before the empty-folder check below, since a backup worker's folder may already hold
  // the files of other ports.
  if (request.worker) {
    // The parent made the folder the files go into.
    if (request.op == BusOp::kBackup) request.files = request.dir;
    const bulk::ProgressFn before =
        bulk::SetTransferProgress([](int32_t done, int32_t total, std::string_view name) {
          // LastProgress depends on this form: the word, two numbers, then the name up to the end
          // of the line. The name is printed by length because a string_view need not end in a
          // null.
          std::fprintf(stderr, "%s%d %d %.*s\n", kProgressWord, static_cast<int>(done),
                       static_cast<int>(total), static_cast<int>(name.size()), name.data());
          // Standard error goes into a file here, and the parent sees a step only once it has been
          // written out.
          std::fflush(stderr);
        });
    const DriveRecord record =
        jobs::WorkDrive("port", addresses.front(), request, &manifest, SerialOpener(options));
    bulk::SetTransferProgress(before);
    // Must stay the only thing on standard output, because the parent parses all of it as one JSON
    // object.
    std::printf("%s\n", jobs::RecordJson(record, false).c_str());
    return record.Ok() ? 0 : 1;
  }

  if (request.op == BusOp::kBackup) {
    std::error_code error;
    const fs::path dir(request.dir);
    // A target that does not exist or is an empty folder is accepted; a plain file or a folder
    // with anything in it is refused, so an earlier backup is not mixed with this one.
    if (fs::exists(dir, error) && (!fs::is_directory(dir, error) || !fs::is_empty(dir, error))) {
      return Fail(request.dir + " is not an empty folder: a bus backup goes into a new or empty one");
    }
    // The files are gathered in a folder beside the target and put in place by PlaceBackup at the
    // end, so a run that is cut short leaves the target alone.
    if (!jobs::MakeBesideFolder(request.dir, &request.files, &why)) return Fail(why);
  }
  // From here an interrupt is something Interrupted reports, which gives the code below time to
  // stop the workers and remove its folders.
  platform::CatchTerminationSignals();

  std::vector<DriveRecord> records;
  if (fieldbus) {
    // Each node's bar lives from its opening to the next node's.
    std::unique_ptr<DriveBar> bar;
    records = jobs::WorkBus(
        "node", addresses, request, &manifest,
        [&options, &bar](int node, std::string* whyNot) {
          // The old bar must go before the new one is made. Otherwise the new bar would keep the
          // old one's callback as the earlier one, and the old destructor would then take the new
          // callback away.
          bar.reset();
          bar = std::make_unique<DriveBar>("node " + std::to_string(node));
          return OpenFieldbusNode(options, node, whyNot);
        },
        Interrupted);
    // Ends the last node's bar before the summary is printed.
    bar.reset();
  } else if (request.op == BusOp::kRestore) {
    // Two drives with one serial number cannot both be the drive of a file.
    Request scan = request;
    scan.op = BusOp::kScan;
    std::vector<DriveRecord> found = WorkPorts(options, addresses, scan, &manifest);
    // Only the ports returned here are opened again for the restore.
    const std::vector<int> unique = jobs::RefuseDuplicates(&found);
    records = WorkPorts(options, unique, request, &manifest);
    for (const DriveRecord& r : found) {
      // A refused drive has no record from the second pass, so the one from the scan is carried
      // into the summary.
      if (r.result == "refused") records.push_back(r);
    }
  } else {
    records = WorkPorts(options, addresses, request, &manifest);
  }

  const std::vector<std::string> missing =
      request.op == BusOp::kDiff || request.op == BusOp::kRestore
          ? jobs::MissingDrives(manifest, records)
          : std::vector<std::string>{};
  if (request.op == BusOp::kBackup) {
    std::error_code error;
    if (Interrupted()) {
      // Drops what was gathered beside the target. The exit code is the interrupt's own, not the
      // one Fail gives.
      fs::remove_all(request.files, error);
      Fail("interrupted: no backup written to " + request.dir);
      return kInterrupted;
    }
    if (!jobs::PlaceBackup(request, records, &why)) {
      // The drives' results are still shown before the reason, as they may explain why the backup
      // was not put in place.
      Summarise(request, records, missing, "");
      return Fail(why);
    }
  }
  const int status =
      Summarise(request, records, missing, request.op == BusOp::kScan ? "" : request.dir);
  // The other operations print what was done first, since a restore may already have changed some
  // drives.
  if (Interrupted()) {
    Fail("interrupted");
    return kInterrupted;
  }
  // Comes after the last drive was worked. A state that cannot be saved fails the run even if all
  // the drives went well.
  if (!simBus.Stop()) return Fail("cannot save the state of the virtual bus (--sim-state)");
  return status;
}

}  // namespace

// The options are held by reference and read when a command runs, after parsing, so they must
// outlive the app.
void RegisterBusCommands(CLI::App& app, const Options& options) {
  CLI::App* bus = AddCommandGroup(
      app, {"bus", "scan|backup|diff|restore",
            "every drive on the nodes of --fieldbus NODES or the ports of --port LIST"});
  // Each command's name must equal jobs::BusOpName of its operation, because WorkPorts builds the
  // workers' command line from that.
  const struct {
    BusOp op;
    CommandInfo info;
  } kCommands[] = {
      {BusOp::kScan, {"scan", "[--json]", "model, firmware, serial number and fault of each drive"}},
      {BusOp::kBackup,
       {"backup", "DIR [--mfg] [--json]",
        "each drive's EEPROM user set (--mfg: and manufacturing set) into DIR"}},
      {BusOp::kDiff,
       {"diff", "DIR [--mfg] [--json]", "each drive against its file in DIR, by serial number"}},
      {BusOp::kRestore,
       {"restore", "DIR [--mfg] [--dry-run] [--json]",
        "each file in DIR into the drive with its serial number"}},
  };
  for (const auto& command : kCommands) {
    // Shared with the callback below: the flags write into the request during parsing, long after
    // this function has returned.
    auto request = std::make_shared<Request>();
    request->op = command.op;
    auto args = std::make_shared<Args>();
    const BusOp op = command.op;
    CLI::App* sub = AddCommand(*bus, command.info, [&options, request, args, op] {
      // A scan takes no folder, the other operations exactly one; any other number of arguments
      // gets the usage line.
      const size_t wanted = op == BusOp::kScan ? 0 : 1;
      if (args->size() != wanted) {
        return Fail(std::string("usage: velmo bus ") + jobs::BusOpName(op) +
                    (op == BusOp::kScan ? " [--json]" : " DIR [--mfg] [--json]"));
      }
      if (wanted == 1) request->dir = jobs::FolderPath((*args)[0]);
      return RunBus(options, *request);
    });
    if (op != BusOp::kScan) sub->add_flag("--mfg", request->mfg, "the manufacturing set too");
    if (op == BusOp::kRestore) sub->add_flag("--dry-run", request->dryRun, "say what would be written");
    sub->add_flag("--json", request->json, "the summary as JSON");
    // How the tool runs itself once per serial port; not for users.
    sub->add_flag("--worker", request->worker, "")->group("");
    if (op != BusOp::kScan) AddFreeArgs(sub, args, "DIR", "the backup folder");
  }
}

}  // namespace velmo::tool
