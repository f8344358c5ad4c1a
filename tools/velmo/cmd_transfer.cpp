/*
 * Moves whole parameter sets between the drive, its EEPROM, the offline image and files, and
 * compares them. The commands that use the drive open it through OpenDrive, then run one job while
 * a BarWatch on the stack shows its progress; a failed job ends in FailJob. Read fills the node's
 * image and the carried files, write sends a carried file, while backup and restore pass between a
 * file and the drive without the image. Diff needs the drive only when neither a second file nor
 * the offline image is the other side.
 */
#include "tools/velmo/cmd_transfer.h"

#include <CLI.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/cmd_sets.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/jobs/jobs.h"
#include "velmo/state/offline_node.h"

namespace velmo::tool {

namespace {

// A bar appears only for a transfer still running after this long.
constexpr auto kMoment = std::chrono::milliseconds(150);

// Shows the library's transfer progress as a bar while a transfer of a job
// runs, and keeps the name of the variable being handled, which a failure
// names.
class BarWatch : public jobs::TransferWatch {
 public:
  // Installs itself as the watch for the jobs that follow and remembers the one it replaces, which
  // the destructor puts back. Watches may therefore nest, but must go in reverse order of their
  // creation.
  BarWatch() : previous_(jobs::SetTransferWatch(this)) {}
  ~BarWatch() override {
    // The progress callback holds this object's address, so it has to be taken out before the
    // object is gone.
    End();
    jobs::SetTransferWatch(previous_);
  }
  // A copy would put the same earlier watch and progress function back a second time, while the
  // installed ones still point at the original.
  BarWatch(const BarWatch&) = delete;
  BarWatch& operator=(const BarWatch&) = delete;

  void Begin(std::string_view label) override {
    // Closes a transfer that is still open. Without this, the function saved below would be this
    // object's own callback, and the real earlier one would be lost.
    End();
    label_ = std::string(label);
    start_ = std::chrono::steady_clock::now();
    current_.clear();
    observing_ = true;
    // The setter hands back the function it replaces, which End puts back.
    previousFn_ = bulk::SetTransferProgress(
        [this](int32_t done, int32_t total, std::string_view name) { Report(done, total, name); });
  }

  // The variable (or EEPROM cell) the last report named; empty after a
  // transfer that ended.
  std::string End() override {
    if (bar_) bar_->Finish();
    bar_.reset();
    // End also runs from Begin and from the destructor, so it must bear repeated calls. The flag
    // lets the earlier function be put back once; a second time it would already have been moved
    // away.
    if (observing_) bulk::SetTransferProgress(std::move(previousFn_));
    observing_ = false;
    return current_;
  }

 private:
  // Runs on each progress report of the library. The name is stored even when no bar is shown,
  // because End returns it for the failure message.
  void Report(int32_t done, int32_t total, std::string_view name) {
    current_ = std::string(name);
    // A negative total counts as 0; converted directly to the unsigned type it would become a huge
    // size.
    const auto size = static_cast<std::size_t>(total < 0 ? 0 : total);
    // A bar has a fixed size, so another total within the same transfer closes it. The start time
    // stays, so the next bar need not wait again.
    if (bar_ && barTotal_ != size) {
      bar_->Finish();
      bar_.reset();
    }
    // A transfer done after 100 ms shows no bar. One that stands at 40 of 200 when 150 ms have
    // passed gets its bar there, starting at 40. A last report, with done equal to total, does not
    // open one.
    if (!bar_ && done < total && std::chrono::steady_clock::now() - start_ >= kMoment) {
      bar_ = std::make_unique<ProgressBar>(size, label_);
      barTotal_ = size;
    }
    if (!bar_) return;
    bar_->Update(static_cast<std::size_t>(done < 0 ? 0 : done), current_);
    // The bar ends with the last step, without waiting for End, which then finds none to finish.
    if (done >= total) {
      bar_->Finish();
      bar_.reset();
    }
  }

  // Borrowed, not owned: it must outlive this object, which hands it back on destruction.
  jobs::TransferWatch* previous_;
  std::string label_;
  std::chrono::steady_clock::time_point start_;
  bool observing_ = false;
  bulk::ProgressFn previousFn_;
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
// As in SetName, everything but 0 is manufacturing, so the -1 of SetOf must be refused before it
// gets here.
jobs::Set JobSet(int set) { return set == 0 ? jobs::Set::kUser : jobs::Set::kMfg; }
jobs::Where Store(bool nv) { return nv ? jobs::Where::kEeprom : jobs::Where::kLive; }

bool NeedLink(const Options& options, const char* command) {
  if (!IsOffline(options)) return true;
  Fail(std::string(command) + " needs a drive: --port N, --sim or --fieldbus");
  return false;
}

// Opens the link and takes the drive's model, mode and firmware text.
bool OpenDrive(const Options& options, Connection* link, const std::string& what) {
  if (!link->Open(options)) return false;
  const jobs::Outcome o = jobs::Refresh();
  if (!o.ok()) {
    FailJob(what, o);
    return false;
  }
  return true;
}

// --- read, write ---

int RunRead(const Options& options, int set, bool nv) {
  if (!NeedLink(options, "read")) return 1;
  // Repeats the command as typed, such as "read mfg --nv", to start the failure messages.
  const std::string what = std::string("read ") + (set == 0 ? "user" : "mfg") + (nv ? " --nv" : "");
  Connection link;
  if (!OpenDrive(options, &link, what)) return 1;
  // Loads the carried image before the drive's set goes over it. SaveCarriedImage writes both
  // sets, so without this step the set that was not read would lose its carried values.
  if (!PrepareOfflineNode(options)) return 1;
  BarWatch watch;
  const jobs::Outcome o = jobs::ReadSet(JobSet(set), Store(nv), options.node);
  if (!o.ok()) return FailJob(what, o);
  // An offline node now holds the drive's values, encoded for the drive's
  // logic version: the node takes that version, so they read back as read.
  double logic = 0;
  // Node 0 is left out because it is not an offline node.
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
  // Tested before the link is opened, so the drive is not contacted when there is nothing to send.
  if (options.file.empty() || !std::filesystem::exists(options.file, error)) {
    return Fail("write needs the image to send: --file F, written before by read, load or save");
  }
  const std::string what = std::string("write ") + (set == 0 ? "user" : "mfg") + (nv ? " --nv" : "");
  Connection link;
  if (!OpenDrive(options, &link, what)) return 1;
  // The set's file of the carried image, over the drive's own set: what the
  // file does not carry stays as the drive has it.
  const std::string file = set == 0 ? options.file : options.file + ".mfg";
  BarWatch watch;
  const jobs::Outcome o = jobs::WriteFile(JobSet(set), Store(nv), file);
  // Shown before the result is tested, so the warnings also appear when the job failed.
  ShowWarnings(o);
  if (!o.ok()) return FailJob(what, o);
  std::printf("wrote the %s set of node %d into the drive's %s\n", SetName(set), options.node,
              nv ? "EEPROM" : "registers");
  return 0;
}

// --- backup, restore ---

int RunBackup(const Options& options, const std::string& file, bool mfg) {
  if (!NeedLink(options, "backup")) return 1;
  Connection link;
  if (!OpenDrive(options, &link, "backup " + file)) return 1;
  BarWatch watch;
  const jobs::Outcome o = jobs::Backup(mfg ? jobs::Set::kMfg : jobs::Set::kUser, file);
  if (!o.ok()) return FailJob("backup " + file, o);
  std::printf("saved the %s set of the drive's EEPROM to %s\n", SetName(mfg ? 1 : 0),
              file.c_str());
  return 0;
}

// Takes the parameter file named on the command line, whereas RunWrite sends the one that belongs
// to --file.
int RunRestore(const Options& options, const std::string& file, bool mfg) {
  if (!NeedLink(options, "restore")) return 1;
  Connection link;
  if (!OpenDrive(options, &link, "restore " + file)) return 1;
  BarWatch watch;
  const jobs::Outcome o = jobs::Restore(mfg ? jobs::Set::kMfg : jobs::Set::kUser, file);
  ShowWarnings(o);
  if (!o.ok()) return FailJob("restore " + file, o);
  std::printf("restored the %s set of %s into the drive's EEPROM and registers\n",
              SetName(mfg ? 1 : 0), file.c_str());
  return 0;
}

// --- diff ---

int RunDiff(const Options& options, const Args& args, bool nv) {
  if (args.empty() || args.size() > 2) return Fail("usage: velmo diff FILE [FILE2] [--nv]");
  const std::string& file = args[0];
  // Asks only whether the file can be read, which is why no place for its set is given. A mistyped
  // name thus fails before a drive is opened.
  if (!jobs::FileSetOf(file, nullptr)) return Fail("cannot read " + file);
  const bool twoFiles = args.size() == 2;
  if (twoFiles && !IsOffline(options)) return Fail("diff of two files needs no drive");
  // The EEPROM is a side only with one file and a link: "diff a b --nv" is refused, and so is
  // "diff a --nv" without a link.
  if (nv && (twoFiles || IsOffline(options))) return Fail("--nv compares with a drive's EEPROM");

  jobs::Side mine;
  mine.file = file;
  jobs::Side other;
  std::string otherTitle;
  // Declared outside the branches, so that the link opened in the last one is still there when the
  // job runs; in the other two it stays null.
  std::unique_ptr<Connection> link;
  if (twoFiles) {
    other.file = args[1];
    otherTitle = std::filesystem::path(args[1]).filename().string();
  } else if (IsOffline(options)) {
    if (!PrepareOfflineNode(options)) return 1;
    other.where = jobs::Where::kImage;
    other.node = options.node;
    otherTitle = "node " + std::to_string(options.node);
  } else {
    link = std::make_unique<Connection>();
    if (!OpenDrive(options, link.get(), "diff")) return 1;
    other.where = Store(nv);
    otherTitle = nv ? "drive EEPROM" : "drive";
  }
  std::vector<jobs::DiffRow> rows;
  jobs::Outcome o;
  {
    // The inner scope ends the watch, and with it any bar, before warnings and the table are
    // printed.
    BarWatch watch;
    o = jobs::Diff(mine, other, nullptr, &rows);
  }
  ShowWarnings(o);
  if (!o.ok()) return FailJob("diff", o);
  // Makes the options' node current, whatever node the job left selected.
  SetNode_Velmo(static_cast<uint32_t>(options.node));
  Table table({{"Variable"}, {std::filesystem::path(file).filename().string(), Align::right},
               {otherTitle, Align::right}, {"Unit"}});
  for (const jobs::DiffRow& row : rows) table.AddRow({row.name, row.a, row.b, row.unit});
  // Without differences nothing is printed. The result is 0 either way, so a script has to look at
  // the output, not at the exit code.
  if (table.Rows() > 0) table.Print();
  return 0;
}

}  // namespace

void RegisterTransferCommands(CLI::App& app, const Options& options) {
  for (const bool isRead : {true, false}) {
    // Made anew in each pass, so read and write do not share a flag or arguments. The handler's
    // copies keep them alive until parsing, when the options write into them.
    auto nv = std::make_shared<bool>(false);
    auto args = std::make_shared<Args>();
    const CommandInfo info =
        isRead ? CommandInfo{"read", "user|mfg [--nv]",
                             "the drive's set (--nv: from its EEPROM) into the node's image"}
               : CommandInfo{"write", "user|mfg [--nv]",
                             "the node's image from --file into the drive (--nv: its EEPROM)"};
    CLI::App* command = AddCommand(app, info, [&options, nv, args, isRead] {
      // The word is checked here, so RunRead and RunWrite get 0 or 1 and never -1.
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
  // Unlike the commands above, diff leaves the count of its arguments to RunDiff, which takes one
  // or two.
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
