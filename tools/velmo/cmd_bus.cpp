#include "tools/velmo/cmd_bus.h"

#include <CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/pty.h"
#include "platform/terminal.h"
#include "tools/velmo/bus_drive.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/json_text.h"
#include "tools/velmo/sim_bus.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"

namespace velmo::tool {

namespace {

namespace fs = std::filesystem;

enum class Op { Scan, Backup, Diff, Restore };

const char* OpName(Op op) {
  switch (op) {
    case Op::Scan:
      return "scan";
    case Op::Backup:
      return "backup";
    case Op::Diff:
      return "diff";
    case Op::Restore:
      break;
  }
  return "restore";
}

struct Request {
  Op op = Op::Scan;
  std::string dir;
  bool mfg = false;
  bool dryRun = false;
  bool json = false;
  bool worker = false;  // one serial port, the record as JSON on standard output
};

constexpr const char* kManifest = "manifest.json";
constexpr int kSerialLink = 1;
constexpr int kInterrupted = 130;
// Bounds on one drive's worker: a whole backup of both sets at 19200 baud
// with paced replies takes well under this.
constexpr auto kWorkerBound = std::chrono::minutes(20);
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool Interrupted() { return platform::TerminationRequested(); }

bool OnScreen() {
  return platform::IsTerminal(platform::StdStream::output) &&
         platform::IsTerminal(platform::StdStream::error);
}

// A bar for one drive's transfers while it lives (on a terminal only).
class DriveBar {
 public:
  explicit DriveBar(std::string label) : label_(std::move(label)) {
    previous_ = bulk::SetTransferProgress([this](int32_t done, int32_t total, std::string_view name) {
      const auto size = static_cast<std::size_t>(total < 0 ? 0 : total);
      if (bar_ && size_ != size) bar_.reset();
      if (!bar_) {
        bar_ = std::make_unique<ProgressBar>(size, label_);
        size_ = size;
      }
      bar_->Update(static_cast<std::size_t>(done < 0 ? 0 : done), std::string(name));
    });
  }
  ~DriveBar() {
    bar_.reset();
    bulk::SetTransferProgress(std::move(previous_));
  }
  DriveBar(const DriveBar&) = delete;
  DriveBar& operator=(const DriveBar&) = delete;

 private:
  std::string label_;
  bulk::ProgressFn previous_;
  std::unique_ptr<ProgressBar> bar_;
  std::size_t size_ = 0;
};

struct Manifest {
  std::string created;
  bool mfg = false;
  std::vector<DriveRecord> drives;
};

bool ReadManifest(const std::string& dir, Manifest* manifest, std::string* why) {
  const std::string path = (fs::path(dir) / kManifest).string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path + " (is " + dir + " a bus backup?)";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JsonValue root;
  std::string bad;
  const JsonValue* drives = nullptr;
  if (!ParseJson(text, &root, &bad) || (drives = root.Find("drives")) == nullptr ||
      drives->type != JsonValue::Type::Array) {
    *why = path + " is not a bus backup manifest" + (bad.empty() ? "" : " (" + bad + ")");
    return false;
  }
  manifest->created = root.Text("created");
  const JsonValue* mfg = root.Find("mfg");
  manifest->mfg = mfg != nullptr && mfg->boolean;
  for (const JsonValue& item : drives->items) {
    DriveRecord record;
    RecordFromJson(item, &record);
    manifest->drives.push_back(record);
  }
  return true;
}

std::string ManifestText(const Manifest& manifest) {
  std::string out = "{\n  \"format\": 1,\n  \"created\": " + JsonQuoted(manifest.created) +
                    ",\n  \"mfg\": " + (manifest.mfg ? "true" : "false") + ",\n  \"drives\": [";
  for (size_t i = 0; i < manifest.drives.size(); ++i) {
    out += (i == 0 ? "\n    " : ",\n    ") + RecordJson(manifest.drives[i], true);
  }
  return out + "\n  ]\n}\n";
}

// The manifest entry of a drive, matched by serial number.
void MatchEntry(const Manifest& manifest, DriveRecord* record, const DriveRecord** entry) {
  *entry = nullptr;
  int found = 0;
  for (const DriveRecord& candidate : manifest.drives) {
    if (candidate.serial != record->serial || !candidate.Ok()) continue;
    *entry = &candidate;
    ++found;
  }
  if (record->serial.empty()) {
    *entry = nullptr;
    record->status = kBusRefused;
    record->result = "refused";
    record->message = "the drive keeps no serial number to match it by";
  } else if (found == 0) {
    record->status = kBusRefused;
    record->result = "new";
    record->message = "serial number " + record->serial + " is not in the manifest";
  } else if (found > 1) {
    *entry = nullptr;
    record->status = kBusRefused;
    record->result = "refused";
    record->message = "serial number " + record->serial + " is in the manifest twice";
  }
}

// One drive, on the link the options name for it: opened, worked, closed.
DriveRecord WorkDrive(const Options& options, bool fieldbus, int address, const Request& request,
                      const Manifest* manifest, const std::string& folder) {
  DriveRecord record;
  record.link = fieldbus ? "node" : "port";
  record.address = address;
  std::string why;
  if (fieldbus) {
    if (!OpenFieldbusNode(options, address, &why)) {
      record.status = kBusRefused;
      record.result = "no answer";
      record.message = why;
      return record;
    }
  } else {
    const int32_t status = UsePort(address, options.baud, kSerialLink, 0, 0, nullptr);
    if (status != 1) {
      record.status = status;
      record.result = "no answer";
      record.message = "opening port " + std::to_string(address) + " failed: " + StatusMessage(status);
      return record;
    }
  }
  {
    DriveBar bar(record.Where());
    if (IdentifyDrive(&record)) {
      const DriveRecord* entry = nullptr;
      switch (request.op) {
        case Op::Scan:
          record.result = "answered";
          break;
        case Op::Backup:
          BackupDrive(folder, request.mfg, &record);
          break;
        case Op::Diff:
        case Op::Restore:
          MatchEntry(*manifest, &record, &entry);
          if (entry == nullptr) break;
          if (request.op == Op::Diff) {
            DiffDrive(request.dir, *entry, request.mfg, &record);
          } else {
            RestoreDrive(request.dir, *entry, request.mfg, request.dryRun, &record);
          }
          break;
      }
    }
  }
  ClosePort();
  return record;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.rfind("velmo: ", 0) == 0) line = line.substr(7);
  return line;
}

// The serial ports at once, one worker process each. Falls back to one after
// another in this process when a worker cannot be started.
std::vector<DriveRecord> WorkPorts(const Options& options, const std::vector<int>& ports,
                                   const Request& request, const Manifest* manifest,
                                   const std::string& folder) {
  std::vector<DriveRecord> records(ports.size());
  const std::string program = platform::OwnProgramPath();
  std::error_code error;
  const fs::path scratch = fs::temp_directory_path(error) /
                           ("velmo-bus-" + std::to_string(std::chrono::steady_clock::now()
                                                              .time_since_epoch()
                                                              .count()));
  const bool spawn = !program.empty() && fs::create_directories(scratch, error);
  struct Worker {
    platform::ChildProcess process;
    std::string out, err;
    bool started = false;
    bool done = false;
  };
  std::vector<std::unique_ptr<Worker>> workers;
  for (size_t i = 0; i < ports.size(); ++i) {
    auto worker = std::make_unique<Worker>();
    if (spawn) {
      worker->out = (scratch / ("port-" + std::to_string(ports[i]) + ".json")).string();
      worker->err = (scratch / ("port-" + std::to_string(ports[i]) + ".err")).string();
      std::vector<std::string> args = {"--port", std::to_string(ports[i]), "--baud",
                                       std::to_string(options.baud), "bus", OpName(request.op)};
      if (request.op != Op::Scan) args.push_back(request.op == Op::Backup ? folder : request.dir);
      if (request.mfg) args.push_back("--mfg");
      if (request.dryRun) args.push_back("--dry-run");
      args.push_back("--worker");
      worker->started = worker->process.Start(program, args, worker->out, worker->err);
    }
    workers.push_back(std::move(worker));
  }
  const auto deadline = std::chrono::steady_clock::now() + kWorkerBound;
  const bool screen = OnScreen();
  size_t finished = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (workers[i]->started) continue;
    // In this process, one after another.
    records[i] = WorkDrive(options, false, ports[i], request, manifest, folder);
    workers[i]->done = true;
    ++finished;
  }
  while (finished < ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i) {
      Worker& worker = *workers[i];
      if (worker.done) continue;
      int status = -1;
      const bool overdue = std::chrono::steady_clock::now() >= deadline;
      if (!worker.process.Wait(0, &status)) {
        if (!overdue && !Interrupted()) continue;
        worker.process.Kill();
      }
      worker.done = true;
      ++finished;
      DriveRecord& record = records[i];
      JsonValue value;
      std::string why;
      if (ParseJson(ReadAll(worker.out), &value, &why) && value.type == JsonValue::Type::Object) {
        RecordFromJson(value, &record);
      } else {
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
      if (screen) {
        std::fprintf(stderr, "%s: %s\n", record.Where().c_str(), record.result.c_str());
      }
    }
    if (finished < ports.size()) std::this_thread::sleep_for(kPollStep);
  }
  fs::remove_all(scratch, error);
  return records;
}

std::vector<DriveRecord> WorkNodes(const Options& options, const std::vector<int>& nodes,
                                   const Request& request, const Manifest* manifest,
                                   const std::string& folder) {
  std::vector<DriveRecord> records;
  for (int node : nodes) {
    if (Interrupted()) {
      DriveRecord record;
      record.link = "node";
      record.address = node;
      record.status = kBusRefused;
      record.result = "not done";
      record.message = "interrupted";
      records.push_back(record);
      continue;
    }
    records.push_back(WorkDrive(options, true, node, request, manifest, folder));
  }
  return records;
}

std::string Joined(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

void PrintDifferences(const DriveRecord& record, bool dryRun) {
  if (record.differences.empty()) return;
  std::printf("%s (%s)%s:\n", record.Where().c_str(), record.serial.c_str(),
              dryRun ? ", would write" : "");
  const bool both = record.differences.front().set != record.differences.back().set;
  Table table({{"Variable"}, {"Backup", Align::right}, {"Drive", Align::right}, {"Unit"}});
  for (const Difference& d : record.differences) {
    table.AddRow({both && d.set == "mfg" ? d.name + " (mfg)" : d.name, d.file, d.drive, d.unit});
  }
  table.Print();
  std::printf("\n");
}

int Summarise(const Request& request, const std::vector<DriveRecord>& records,
              const std::vector<std::string>& missing, const std::string& where) {
  std::vector<int> silent;
  std::vector<const DriveRecord*> shown;
  bool allOk = true;
  for (const DriveRecord& r : records) {
    if (!r.answered && r.result == "no answer") {
      silent.push_back(r.address);
      // A scan counts the drives that are there; the other commands were
      // asked for every one named.
      if (request.op != Op::Scan) allOk = false;
      continue;
    }
    shown.push_back(&r);
    allOk = allOk && r.Ok();
  }
  if (shown.empty()) allOk = false;
  const std::string what = records.empty() || records.front().link == "node" ? "node" : "port";
  if (request.json) {
    std::string out = "{\"command\": " + JsonQuoted(OpName(request.op));
    if (!where.empty()) out += ", \"folder\": " + JsonQuoted(where);
    out += ", \"ok\": " + std::string(allOk ? "true" : "false") + ", \"drives\": [";
    for (size_t i = 0; i < shown.size(); ++i) {
      out += (i == 0 ? "\n  " : ",\n  ") + RecordJson(*shown[i], false);
    }
    out += "\n], \"no_answer\": [" + Joined(silent) + "], \"missing\": [";
    for (size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : "") + JsonQuoted(missing[i]);
    std::printf("%s]}\n", out.c_str());
    return allOk ? 0 : 1;
  }
  if (request.op == Op::Scan) {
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
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    std::printf("in the backup but not found: %s\n", list.c_str());
  }
  if (!where.empty() && request.op == Op::Backup) std::printf("backup in %s\n", where.c_str());
  return allOk ? 0 : 1;
}

// A new folder beside dir for the backup to grow in.
bool MakeBesideFolder(const fs::path& dir, fs::path* beside, std::string* why) {
  std::error_code error;
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    *beside = parent / ("." + dir.filename().string() + ".partial-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() %
                                       1000000007) +
                        "-" + std::to_string(attempt));
    if (fs::create_directory(*beside, error)) return true;
    if (error) break;
  }
  *why = "cannot write a new folder beside " + dir.string() +
         (error ? " (" + error.message() + ")" : "");
  return false;
}

int RunBus(const Options& options, const Request& request) {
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
  if (request.worker && (fieldbus || addresses.size() != 1)) {
    return Fail("--worker works one serial port");
  }

  Manifest manifest;
  if ((request.op == Op::Diff || request.op == Op::Restore) &&
      !ReadManifest(request.dir, &manifest, &why)) {
    return Fail(why);
  }
  if (request.worker) {
    const DriveRecord record =
        WorkDrive(options, false, addresses.front(), request, &manifest, request.dir);
    std::printf("%s\n", RecordJson(record, false).c_str());
    return record.Ok() ? 0 : 1;
  }

  fs::path beside;
  const fs::path dir(request.dir);
  if (request.op == Op::Backup) {
    std::error_code error;
    if (fs::exists(dir, error) && (!fs::is_directory(dir, error) || !fs::is_empty(dir, error))) {
      return Fail(request.dir + " is not an empty folder: a bus backup goes into a new or empty one");
    }
    if (!MakeBesideFolder(dir, &beside, &why)) return Fail(why);
  }
  platform::CatchTerminationSignals();
  auto work = [&](const Request& r, const std::vector<int>& list) {
    return fieldbus ? WorkNodes(options, list, r, &manifest, beside.string())
                    : WorkPorts(options, list, r, &manifest, beside.string());
  };

  std::vector<DriveRecord> records;
  if (request.op == Op::Restore) {
    // Two drives with one serial number cannot both be the drive of a file.
    Request scan = request;
    scan.op = Op::Scan;
    const std::vector<DriveRecord> found = work(scan, addresses);
    std::map<std::string, std::vector<int>> bySerial;
    for (const DriveRecord& r : found) {
      if (r.answered && !r.serial.empty()) bySerial[r.serial].push_back(r.address);
    }
    std::vector<int> unique;
    std::vector<DriveRecord> refused;
    for (const DriveRecord& r : found) {
      const auto it = bySerial.find(r.serial);
      if (it == bySerial.end() || it->second.size() < 2) {
        unique.push_back(r.address);
        continue;
      }
      DriveRecord copy = r;
      copy.status = kBusRefused;
      copy.result = "refused";
      copy.message = "serial number " + r.serial + " is on more than one " + r.link + " (" +
                     Joined(it->second) + ")";
      refused.push_back(copy);
    }
    records = work(request, unique);
    records.insert(records.end(), refused.begin(), refused.end());
  } else {
    records = work(request, addresses);
  }

  std::vector<std::string> missing;
  if (request.op == Op::Diff || request.op == Op::Restore) {
    for (const DriveRecord& entry : manifest.drives) {
      bool seen = false;
      for (const DriveRecord& r : records) seen = seen || (r.answered && r.serial == entry.serial);
      if (!seen && entry.Ok()) missing.push_back(entry.serial + " (" + entry.Where() + ")");
    }
  }

  if (request.op == Op::Backup) {
    std::error_code error;
    if (Interrupted()) {
      fs::remove_all(beside, error);
      Fail("interrupted: no backup written to " + request.dir);
      return kInterrupted;
    }
    Manifest out;
    out.mfg = request.mfg;
    for (const DriveRecord& r : records) {
      if (r.answered) out.drives.push_back(r);
      if (out.created.empty() || (!r.time.empty() && r.time < out.created)) out.created = r.time;
    }
    const fs::path manifestPath = beside / kManifest;
    std::ofstream file(manifestPath, std::ios::binary | std::ios::trunc);
    file << ManifestText(out);
    file.close();
    bool placed = static_cast<bool>(file);
    if (placed && fs::exists(dir, error)) placed = fs::remove(dir, error);
    if (placed) {
      fs::rename(beside, dir, error);
      placed = !error;
    }
    if (!placed) {
      fs::remove_all(beside, error);
      Summarise(request, records, missing, "");
      return Fail("cannot put the backup in place as " + request.dir);
    }
  }
  const int status = Summarise(request, records, missing, request.op == Op::Scan ? "" : request.dir);
  if (Interrupted()) {
    Fail("interrupted");
    return kInterrupted;
  }
  if (!simBus.Stop()) return Fail("cannot save the state of the virtual bus (--sim-state)");
  return status;
}

}  // namespace

void RegisterBusCommands(CLI::App& app, const Options& options) {
  CLI::App* bus = AddCommandGroup(
      app, {"bus", "scan|backup|diff|restore",
            "every drive on the nodes of --fieldbus NODES or the ports of --port LIST"});
  const struct {
    Op op;
    CommandInfo info;
  } kCommands[] = {
      {Op::Scan, {"scan", "[--json]", "model, firmware, serial number and fault of each drive"}},
      {Op::Backup,
       {"backup", "DIR [--mfg] [--json]",
        "each drive's EEPROM user set (--mfg: and manufacturing set) into DIR"}},
      {Op::Diff,
       {"diff", "DIR [--mfg] [--json]", "each drive against its file in DIR, by serial number"}},
      {Op::Restore,
       {"restore", "DIR [--mfg] [--dry-run] [--json]",
        "each file in DIR into the drive with its serial number"}},
  };
  for (const auto& command : kCommands) {
    auto request = std::make_shared<Request>();
    request->op = command.op;
    auto args = std::make_shared<Args>();
    const Op op = command.op;
    CLI::App* sub = AddCommand(*bus, command.info, [&options, request, args, op] {
      const size_t wanted = op == Op::Scan ? 0 : 1;
      if (args->size() != wanted) {
        return Fail(std::string("usage: velmo bus ") + OpName(op) +
                    (op == Op::Scan ? " [--json]" : " DIR [--mfg] [--json]"));
      }
      if (wanted == 1) request->dir = (*args)[0];
      return RunBus(options, *request);
    });
    if (op != Op::Scan) sub->add_flag("--mfg", request->mfg, "the manufacturing set too");
    if (op == Op::Restore) sub->add_flag("--dry-run", request->dryRun, "say what would be written");
    sub->add_flag("--json", request->json, "the summary as JSON");
    // How the tool runs itself once per serial port; not for users.
    sub->add_flag("--worker", request->worker, "")->group("");
    if (op != Op::Scan) AddFreeArgs(sub, args, "DIR", "the backup folder");
  }
}

}  // namespace velmo::tool
