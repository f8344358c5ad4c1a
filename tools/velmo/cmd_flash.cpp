#include "tools/velmo/cmd_flash.h"

#include <CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commvelmo/fieldbus_seam.h"
#include "platform/messages.h"
#include "sim/drive.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/flash_files.h"
#include "tools/velmo/flash_state.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/sha256.h"

namespace velmo::tool {

namespace {

constexpr uint32_t kProgressMessage = 0x40E;
constexpr int32_t kSuccess = 1;
constexpr int32_t kBlockRefused = 4;  // a block the engine did not take: in a verify, one that differs
// Progress totals of the two file kinds, and their blocks. Block b's step is
// total - 3 - blocks + b, posted once the engine has taken the block.
constexpr int64_t kIscSteps = 542, kIscBlocks = 512;
constexpr int64_t kI00Steps = 2058, kI00Blocks = 2048;
// I00 files stream through the SPI switch, which drives have from logic version 4.
constexpr int kI00LogicVersion = 4;

int Usage(const char* usage) { return Fail(std::string("usage: velmo flash ") + usage); }

// Folds ASCII letters by hand, so the result does not depend on the locale: "A.ISC" gives "isc". A
// path without a dot gives an empty text, which RunFileOperation refuses.
std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// A --sim drive gets a programming engine of its logic version.
void AttachEngine(const Connection& link) {
  // The pointer is null when the link has no simulated drive, and then nothing is attached. The
  // callers open the link first, since the drive's logic version is read here.
  if (sim::Drive* drive = link.SimDrive()) {
    drive->AttachProgrammingEngine(sim::MakeProgrammingEngine(drive->Config().logic));
  }
}

// The last progress step an operation posted, and the total it gave.
struct LastStep {
  int64_t step = -1;
  int64_t total = 0;
};

// Runs a file operation on a worker thread while this thread, which owns
// the progress window, draws the bar from the progress messages.
int32_t WithProgress(const std::string& label, int32_t (*operation)(const char*, int32_t, int64_t),
                     const std::string& path, int32_t mode, LastStep* last) {
  std::unique_ptr<ProgressBar> bar;
  const platform::WindowHandle window =
      platform::RegisterWindow([&bar, &label, last](uint32_t message, uintptr_t step, intptr_t total) {
        if (message != kProgressMessage || total <= 0) return;
        if (!bar) bar = std::make_unique<ProgressBar>(static_cast<std::size_t>(total), label);
        bar->Update(static_cast<std::size_t>(step) + 1, "");
        last->step = static_cast<int64_t>(step);
        last->total = static_cast<int64_t>(total);
      });
  std::atomic<bool> done{false};
  int32_t status = 0;
  std::thread worker([&] {
    status = operation(path.c_str(), mode, static_cast<int64_t>(window));
    done = true;
  });
  while (!done) {
    while (platform::PumpOneMessage()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  while (platform::PumpOneMessage()) {
  }
  platform::UnregisterWindow(window);
  if (bar) bar->Finish();
  return status;
}

// The block a failed verify stopped at, from the progress it posted: -1 when
// it stopped before the first block or the steps are not a file's.
int64_t FailedBlock(const LastStep& last) {
  const int64_t blocks = last.total == kIscSteps ? kIscBlocks : last.total == kI00Steps ? kI00Blocks : 0;
  if (blocks == 0) return -1;
  const int64_t block = last.step - (last.total - 3 - blocks) + 1;
  return block >= 0 && block < blocks ? block : -1;
}

// " (the motion library answered 0x207: text)" when the motion library
// refused a call since it was last asked; else empty.
std::string FieldbusCause() {
  std::string text;
  const int32_t code = comm::TakeFieldbusRefusal(&text);
  if (code == 0) return "";
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
  return std::string(" (the motion library answered ") + hex + (text.empty() ? "" : ": " + text) + ")";
}

// A failed run: the failure, what the motion library refused, and the state
// the drive is left in, all of it journaled.
int FailRun(const std::string& what, int32_t status, const std::string& detail, const DriveStateBefore& before,
            jobs::ChangeRecorder& recorder, const std::string& name, const std::string& file) {
  const std::string cause = FieldbusCause();
  char text[120] = {};  // the library writes up to 120 bytes
  ErrorMessage_Velmo(status, text);
  std::fprintf(stderr, "velmo: %s failed: %sstatus %d: %s%s\n", what.c_str(), detail.c_str(), status, text,
               cause.c_str());
  std::string warnings;
  for (const std::string& warning : DriveStateAfterFailure(before)) {
    std::fprintf(stderr, "velmo: %s\n", warning.c_str());
    warnings += (warnings.empty() ? "" : "; ") + warning;
  }
  JournalFlash(recorder, name, file, status, warnings);
  return 1;
}

// An I00 file needs a drive of logic version 4 or later: false, with the
// reason printed, for an older drive or when its version cannot be read.
bool DriveTakesI00Files(const std::string& what) {
  double version = 0;
  const int32_t status = GetVariableOnline_Velmo("LogicVer", &version);
  if (status != kSuccess) {
    FailStatus(what + ": reading the drive's logic version", status);
    return false;
  }
  if (version < kI00LogicVersion) {
    Fail(what + ": this drive has logic version " + std::to_string(static_cast<int>(version)) +
         "; I00 files are for logic version 4 and later (they stream through the SPI switch an older drive "
         "lacks): use an .isc file");
    return false;
  }
  return true;
}

int RunFileOperation(const Options& options, const Args& args, int32_t mode) {
  const char* what = mode == 0 ? "program" : "verify";
  if (args.size() != 1) return Usage(mode == 0 ? "program FILE" : "verify FILE");
  const std::string& path = args[0];
  const std::string ext = LowerExtension(path);
  if (ext != "isc" && ext != "i00") return Fail("FILE must be an .isc or an .i00 file, not '" + path + "'");
  Connection link;
  if (!link.Open(options)) return 1;
  AttachEngine(link);
  const std::string command = std::string("flash ") + what;
  if (ext == "i00" && !DriveTakesI00Files(command)) return 1;
  // A verify changes nothing: only programming is journaled.
  jobs::ChangeRecorder recorder =
      mode == 0 ? JournalFor(options, command) : jobs::ChangeRecorder(jobs::JournalSettings{false, ""}, command);
  if (!ReadyToJournal(recorder)) return 1;
  const DriveStateBefore before = ReadDriveStateBefore();
  FieldbusCause();  // forgets what the library refused before the run
  LastStep last;
  const int32_t status = WithProgress(std::string(what) + " " + ext,
                                      ext == "isc" ? HandleISCFile_Velmo : HandleI00File_Velmo, path, mode, &last);
  if (status != kSuccess) {
    std::string detail;
    if (mode != 0 && status == kBlockRefused) {
      const int64_t block = FailedBlock(last);
      detail = "the drive's flash differs from the file";
      if (block >= 0) {
        detail += " at block " + std::to_string(block) + " (bytes from " +
                  std::to_string(block * (ext == "isc" ? 512 : 256)) + ")";
      }
      detail += "; ";
    }
    return FailRun(command, status, detail, before, recorder, "flash", path);
  }
  JournalFlash(recorder, "flash", path, status, "");
  std::printf("%s: %s\n", path.c_str(), mode == 0 ? "programmed" : "verified");
  return 0;
}

}  // namespace

void RegisterFlashCommands(CLI::App& app, const Options& options) {
  CLI::App* flash = AddCommandGroup(
      app, {"flash", "make|program|verify|erase|config ...", "the drive's configuration flash"});
  AddArgsCommand(*flash, {"make", "isc|i00 IMAGE FILE", "write a programming file of a byte image"}, options,
                 RunFlashMake);
  AddArgsCommand(*flash, {"program", "FILE", "program the flash with an .isc or .i00 file"}, options,
                 RunFlashProgram);
  AddArgsCommand(*flash, {"verify", "FILE", "compare the flash with an .isc or .i00 file"}, options,
                 RunFlashVerify);
  AddArgsCommand(*flash, {"erase", "", "erase the flash"}, options, RunFlashErase);
  AddArgsCommand(*flash, {"config", "", "make the drive reload its FPGA from the flash"}, options,
                 RunFlashConfig);
}

int RunFlashMake(const Options& options, const Args& args) {
  if (args.size() != 3 || (args[0] != "isc" && args[0] != "i00")) return Usage("make isc|i00 IMAGE FILE");
  const bool isc = args[0] == "isc";
  std::ifstream in(args[1], std::ios::binary);
  if (!in) return Fail("cannot read the image " + args[1]);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t limit = isc ? flash::kIscImageBytes : flash::kI00ImageBytes;
  if (image.size() > limit) {
    return Fail("the image has " + std::to_string(image.size()) + " bytes; an " + args[0] + " file holds " +
                std::to_string(limit));
  }
  int logic = kI00LogicVersion;
  if (!isc && !options.logic.empty()) {
    std::size_t used = 0;
    try {
      logic = std::stoi(options.logic, &used);
    } catch (...) {
      used = 0;
    }
    if (used != options.logic.size() || logic < 0 || logic > 999) {
      return Fail("--logic must be a logic version number, not '" + options.logic + "'");
    }
    if (logic < kI00LogicVersion) {
      return Fail("an I00 file is for logic version 4 and later, not " + std::to_string(logic) +
                  " (it streams through the SPI switch older drives lack): make an isc file");
    }
  }
  const std::string text = isc ? flash::MakeIscFile(image) : flash::MakeI00File(image, logic);
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return Fail("cannot write " + args[2]);
  std::printf("%s: %zu image bytes\n", args[2].c_str(), image.size());
  return 0;
}

int RunFlashProgram(const Options& options, const Args& args) { return RunFileOperation(options, args, 0); }
int RunFlashVerify(const Options& options, const Args& args) { return RunFileOperation(options, args, 1); }

int RunFlashErase(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("erase");
  Connection link;
  if (!link.Open(options)) return 1;
  AttachEngine(link);
  jobs::ChangeRecorder recorder = JournalFor(options, "flash erase");
  if (!ReadyToJournal(recorder)) return 1;
  const DriveStateBefore before = ReadDriveStateBefore();
  FieldbusCause();
  const int32_t status = EraseFlash_Velmo();
  if (status != kSuccess) return FailRun("flash erase", status, "", before, recorder, "flash", "");
  JournalFlash(recorder, "flash", "", status, "erased");
  std::printf("flash erased\n");
  return 0;
}

int RunFlashConfig(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("config");
  Connection link;
  if (!link.Open(options)) return 1;
  AttachEngine(link);
  jobs::ChangeRecorder recorder = JournalFor(options, "flash config");
  if (!ReadyToJournal(recorder)) return 1;
  const DriveStateBefore before = ReadDriveStateBefore();
  FieldbusCause();
  const int32_t status = ConfigFlash_Velmo();
  if (status != kSuccess) return FailRun("flash config", status, "", before, recorder, "flash", "");
  JournalFlash(recorder, "flash", "", status, "FPGA reloaded from the flash");
  std::printf("the drive reloaded its FPGA from the flash\n");
  return 0;
}

}  // namespace velmo::tool
