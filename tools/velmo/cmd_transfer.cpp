#include "tools/velmo/cmd_transfer.h"

#include <CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/cmd_sets.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/param_compare.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/files/param_line.h"
#include "velmo/state/offline_node.h"

namespace velmo::tool {

namespace {

constexpr int32_t kReadFileContext = 5;
constexpr int32_t kLastNamedLine = 98;
// A bar appears only for a transfer still running after this long.
constexpr auto kMoment = std::chrono::milliseconds(150);

// Shows the library's transfer progress as a bar while it lives, and keeps
// the name of the variable being handled, which a failure names.
class TransferProgress {
 public:
  explicit TransferProgress(std::string label)
      : label_(std::move(label)), start_(std::chrono::steady_clock::now()) {
    previous_ = bulk::SetTransferProgress(
        [this](int32_t done, int32_t total, std::string_view name) { Report(done, total, name); });
  }
  ~TransferProgress() {
    if (bar_) bar_->Finish();
    bulk::SetTransferProgress(std::move(previous_));
  }
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  // The variable (or EEPROM cell) the last report named; empty after a
  // transfer that ended.
  const std::string& Current() const { return current_; }

 private:
  void Report(int32_t done, int32_t total, std::string_view name) {
    current_ = std::string(name);
    const auto size = static_cast<std::size_t>(total < 0 ? 0 : total);
    if (bar_ && barTotal_ != size) {
      bar_->Finish();
      bar_.reset();
    }
    if (!bar_ && done < total && std::chrono::steady_clock::now() - start_ >= kMoment) {
      bar_ = std::make_unique<ProgressBar>(size, label_);
      barTotal_ = size;
    }
    if (!bar_) return;
    bar_->Update(static_cast<std::size_t>(done < 0 ? 0 : done), current_);
    if (done >= total) {
      bar_->Finish();
      bar_.reset();
    }
  }

  std::string label_;
  std::chrono::steady_clock::time_point start_;
  bulk::ProgressFn previous_;
  std::unique_ptr<ProgressBar> bar_;
  std::size_t barTotal_ = 0;
  std::string current_;
};

// Which set a word names: 0 user, 1 manufacturing, -1 neither.
int SetOf(const std::string& word) {
  if (word == "user") return 0;
  if (word == "mfg") return 1;
  return -1;
}
const char* SetName(int set) { return set == 0 ? "user" : "manufacturing"; }

// A failed transfer: the variable it stopped at where known, or for a file
// read the variable of the refused line.
int FailTransfer(const std::string& what, int32_t status, const std::string& at,
                 const std::string& file = "") {
  const int32_t line = (status / 100) % 100;
  if (!file.empty() && status / 10000 == kReadFileContext && line >= 1 && line <= kLastNamedLine) {
    const std::string name = files::ParamLineName(file.c_str(), line);
    if (!name.empty()) {
      return FailStatus(what + ": " + file + " line " + std::to_string(line) + ", " + name, status);
    }
  }
  return FailStatus(at.empty() ? what : what + " at " + at, status);
}

// What the application asks a drive right after connecting: its model and
// mode, which node 0's conversions use, and its firmware text, which the
// version rules of its sets need.
void GreetDrive() {
  int32_t model = 0;
  int32_t mode = 0;
  char firmware[32] = {};
  GetModelOnline_Velmo(&model);
  GetModeOnline_Velmo(&mode);
  GetStringOnline_Velmo("VerLW", "", firmware);
}

bool NeedLink(const Options& options, const char* command) {
  if (!IsOffline(options)) return true;
  Fail(std::string(command) + " needs a drive: --port N, --sim or --fieldbus");
  return false;
}

// --- read, write ---

int RunRead(const Options& options, int set, bool nv) {
  if (!NeedLink(options, "read")) return 1;
  Connection link;
  if (!link.Open(options)) return 1;
  GreetDrive();
  if (!PrepareOfflineNode(options)) return 1;
  const std::string what = std::string("read ") + (set == 0 ? "user" : "mfg") + (nv ? " --nv" : "");
  int32_t c = 0;
  std::string at;
  {
    TransferProgress progress(nv ? "reading EEPROM" : "reading");
    c = nv ? (set == 0 ? RDFromNVUser_Velmo() : RDFromNVMfg_Velmo())
           : (set == 0 ? RDFromDriveUser_Velmo() : RDFromDriveMfg_Velmo());
    at = progress.Current();
  }
  if (c != 1) return FailTransfer(what, c, at);
  // An offline node now holds the drive's values, encoded for the drive's
  // logic version: the node takes that version, so they read back as read.
  double logic = 0;
  if (options.node != 0 && GetVariableOnline_Velmo("LogicVer", &logic) == 1) {
    state::SetOfflineLogicVersion(options.node, static_cast<int32_t>(logic));
  }
  if (!SaveCarriedImage(options)) return 1;
  std::printf("read the %s set from the drive's %s into node %d%s%s\n", SetName(set),
              nv ? "EEPROM" : "registers", options.node, options.file.empty() ? "" : ", saved to ",
              options.file.c_str());
  return 0;
}

int RunWrite(const Options& options, int set, bool nv) {
  if (!NeedLink(options, "write")) return 1;
  // Without a carried image the node holds the library's initial values,
  // which are no drive's settings: refuse rather than send them.
  std::error_code error;
  if (options.file.empty() || !std::filesystem::exists(options.file, error)) {
    return Fail("write needs the image to send: --file F, written before by read, load or save");
  }
  Connection link;
  if (!link.Open(options)) return 1;
  GreetDrive();
  Options withoutFile = options;
  withoutFile.file.clear();
  if (!PrepareOfflineNode(withoutFile)) return 1;
  const std::string what = std::string("write ") + (set == 0 ? "user" : "mfg") + (nv ? " --nv" : "");
  int32_t c = 0;
  std::string at;
  {
    // The drive's own values first: the set written holds variables that a
    // parameter file does not carry, and those stay as the drive has them.
    TransferProgress progress(nv ? "reading EEPROM" : "reading");
    c = nv ? (set == 0 ? RDFromNVUser_Velmo() : RDFromNVMfg_Velmo())
           : (set == 0 ? RDFromDriveUser_Velmo() : RDFromDriveMfg_Velmo());
    at = progress.Current();
  }
  if (c != 1) return FailTransfer(what + ": reading the drive", c, at);
  if (!LoadCarriedImage(options)) return 1;
  c = CKModel_Velmo();
  if (c != 1) return FailStatus(what + ": the image is for another model than the drive's", c);
  {
    TransferProgress progress(nv ? "writing EEPROM" : "writing");
    c = nv ? (set == 0 ? WRToNVUser_Velmo() : WRToNVMfg_Velmo())
           : (set == 0 ? WRToDriveUser_Velmo() : WRToDriveMfg_Velmo());
    at = progress.Current();
  }
  if (c != 1) return FailTransfer(what, c, at);
  std::printf("wrote the %s set of node %d into the drive's %s\n", SetName(set), options.node,
              nv ? "EEPROM" : "registers");
  return 0;
}

// --- backup, restore ---

int RunBackup(const Options& options, const std::string& file, bool mfg) {
  if (!NeedLink(options, "backup")) return 1;
  Connection link;
  if (!link.Open(options)) return 1;
  GreetDrive();
  int32_t c = 0;
  std::string at;
  {
    TransferProgress progress("reading EEPROM");
    c = mfg ? GetMfgParamsNV_VelmoT(file.c_str()) : GetUserParamsNV_VelmoT(file.c_str());
    at = progress.Current();
  }
  if (c != 1) return FailTransfer("backup " + file, c, at);
  std::printf("saved the %s set of the drive's EEPROM to %s\n", SetName(mfg ? 1 : 0),
              file.c_str());
  return 0;
}

int RunRestore(const Options& options, const std::string& file, bool mfg) {
  if (!NeedLink(options, "restore")) return 1;
  Connection link;
  if (!link.Open(options)) return 1;
  GreetDrive();
  int32_t c = 0;
  std::string at;
  // The node the file goes through starts as a copy of the drive's live set,
  // so the live write below keeps what a parameter file does not carry (the
  // auxiliary feedback flags of a user file, for one).
  const uint32_t node = mfg ? 0 : 1;
  SetNode_Velmo(node);
  {
    TransferProgress progress("reading");
    c = mfg ? RDFromDriveMfg_Velmo() : RDFromDriveUser_Velmo();
    at = progress.Current();
  }
  SetNode_Velmo(0);
  if (c != 1) return FailTransfer("restore " + file + ": reading the drive", c, at);
  {
    TransferProgress progress("writing EEPROM");
    c = mfg ? SetMfgParamsNV_VelmoT(file.c_str()) : SetUserParamsNV_VelmoT(file.c_str());
    at = progress.Current();
  }
  if (c != 1) return FailTransfer("restore " + file, c, at, file);
  // The same set into the live registers, so the drive runs with it now: the
  // user file went through node 1, the manufacturing file into node 0.
  SetNode_Velmo(node);
  {
    TransferProgress progress("writing");
    c = mfg ? WRToDriveMfg_Velmo() : WRToDriveUser_Velmo();
    at = progress.Current();
  }
  SetNode_Velmo(0);
  if (c != 1) return FailTransfer("restore " + file + " into the live registers", c, at);
  std::printf("restored the %s set of %s into the drive's EEPROM and registers\n",
              SetName(mfg ? 1 : 0), file.c_str());
  return 0;
}

// --- diff ---

int RunDiff(const Options& options, const Args& args, bool nv) {
  if (args.empty() || args.size() > 2) return Fail("usage: velmo diff FILE [FILE2] [--nv]");
  const std::string& file = args[0];
  FileSet set;
  if (!ReadFileSet(file, &set)) return Fail("cannot read " + file);
  const bool twoFiles = args.size() == 2;
  if (twoFiles && !IsOffline(options)) return Fail("diff of two files needs no drive");
  if (nv && (twoFiles || IsOffline(options))) return Fail("--nv compares with a drive's EEPROM");

  // Scratch nodes for the files, apart from the node the options name.
  std::vector<uint32_t> scratch;
  for (uint32_t n = 6; n >= 1 && scratch.size() < 2; --n) {
    if (static_cast<int>(n) != options.node) scratch.push_back(n);
  }
  std::unique_ptr<Connection> link;
  uint32_t other = 0;
  std::string otherTitle;
  if (twoFiles) {
    other = scratch[1];
    otherTitle = std::filesystem::path(args[1]).filename().string();
    const int32_t c = LoadInto(other, args[1], set.mfg);
    if (c != 1) return FailTransfer("diff: reading " + args[1], c, "", args[1]);
  } else if (IsOffline(options)) {
    if (!PrepareOfflineNode(options)) return 1;
    other = static_cast<uint32_t>(options.node);
    otherTitle = "node " + std::to_string(options.node);
  } else {
    link = std::make_unique<Connection>();
    if (!link->Open(options)) return 1;
    GreetDrive();
    SetNode_Velmo(0);
    int32_t c = 0;
    std::string at;
    {
      TransferProgress progress(nv ? "reading EEPROM" : "reading");
      c = nv ? (set.mfg ? RDFromNVMfg_Velmo() : RDFromNVUser_Velmo())
             : (set.mfg ? RDFromDriveMfg_Velmo() : RDFromDriveUser_Velmo());
      at = progress.Current();
    }
    if (c != 1) return FailTransfer("diff: reading the drive", c, at);
    other = 0;
    otherTitle = nv ? "drive EEPROM" : "drive";
  }
  const uint32_t mine = scratch[0];
  const int32_t c = LoadInto(mine, file, set.mfg);
  if (c != 1) return FailTransfer("diff: reading " + file, c, "", file);

  Table table({{"Variable"}, {std::filesystem::path(file).filename().string(), Align::right},
               {otherTitle, Align::right}, {"Unit"}});
  for (const std::string& name : set.names) {
    const Shown a = ValueIn(mine, name);
    const Shown b = ValueIn(other, name);
    if (!Differ(a, b)) continue;
    table.AddRow({name, a.text, b.text, a.unit.empty() ? b.unit : a.unit});
  }
  SetNode_Velmo(static_cast<uint32_t>(options.node));
  if (table.Rows() > 0) table.Print();
  return 0;
}

}  // namespace

void RegisterTransferCommands(CLI::App& app, const Options& options) {
  for (const bool isRead : {true, false}) {
    auto nv = std::make_shared<bool>(false);
    auto args = std::make_shared<Args>();
    const CommandInfo info =
        isRead ? CommandInfo{"read", "user|mfg [--nv]",
                             "the drive's set (--nv: from its EEPROM) into the node's image"}
               : CommandInfo{"write", "user|mfg [--nv]",
                             "the node's image from --file into the drive (--nv: its EEPROM)"};
    CLI::App* command = AddCommand(app, info, [&options, nv, args, isRead] {
      if (args->size() != 1 || SetOf((*args)[0]) < 0) {
        return Fail(std::string("usage: velmo ") + (isRead ? "read" : "write") +
                    " user|mfg [--nv]");
      }
      const int set = SetOf((*args)[0]);
      return isRead ? RunRead(options, set, *nv) : RunWrite(options, set, *nv);
    });
    command->add_flag("--nv", *nv, "the drive's EEPROM instead of its live registers");
    AddFreeArgs(command, args, "SET", "user or mfg");
  }
  for (const bool isBackup : {true, false}) {
    auto mfg = std::make_shared<bool>(false);
    auto args = std::make_shared<Args>();
    const CommandInfo info =
        isBackup ? CommandInfo{"backup", "FILE [--mfg]",
                               "the drive's EEPROM user set (--mfg: manufacturing) into a file"}
                 : CommandInfo{"restore", "FILE [--mfg]",
                               "a parameter file into the drive's EEPROM and live registers"};
    CLI::App* command = AddCommand(app, info, [&options, mfg, args, isBackup] {
      if (args->size() != 1) {
        return Fail(std::string("usage: velmo ") + (isBackup ? "backup" : "restore") +
                    " FILE [--mfg]");
      }
      return isBackup ? RunBackup(options, (*args)[0], *mfg)
                      : RunRestore(options, (*args)[0], *mfg);
    });
    command->add_flag("--mfg", *mfg, "the manufacturing set");
    AddFreeArgs(command, args, "FILE", "parameter file");
  }
  auto nv = std::make_shared<bool>(false);
  auto args = std::make_shared<Args>();
  CLI::App* diff = AddCommand(
      app, {"diff", "FILE [FILE2] [--nv]",
            "what differs between a parameter file and the drive, the image or FILE2"},
      [&options, nv, args] { return RunDiff(options, *args, *nv); });
  diff->add_flag("--nv", *nv, "the drive's EEPROM instead of its live registers");
  AddFreeArgs(diff, args, "FILE", "parameter files");
}

}  // namespace velmo::tool
