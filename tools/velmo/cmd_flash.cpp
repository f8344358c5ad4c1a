/*
 * Implements the commands for the drive's configuration flash. The make command builds a
 * programming file from a byte image and needs no drive. The others open a link, give a simulated
 * drive its programming engine, and then call the library, in that order. Program and verify share
 * one routine and differ in a mode number; their file operation runs on a worker thread while the
 * calling thread handles the progress messages it sends.
 */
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

#include "platform/messages.h"
#include "sim/drive.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/flash_files.h"
#include "tools/velmo/ui.h"
#include "velmo.h"

namespace velmo::tool {

namespace {

// The window handler in WithProgress ignores messages with any other number.
constexpr uint32_t kProgressMessage = 0x40E;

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

// Runs a file operation on a worker thread while this thread, which owns
// the progress window, draws the bar from the progress messages.
int32_t WithProgress(const std::string& label, int32_t (*operation)(const char*, int32_t, int64_t),
                     const std::string& path, int32_t mode) {
  // Created by the first progress message, because the total is not known earlier. An operation
  // that sends none draws no bar.
  std::unique_ptr<ProgressBar> bar;
  // Registered before the worker starts, since the worker needs the handle. The handler holds
  // references to bar and label, so the window must be unregistered before this function returns.
  const platform::WindowHandle window =
      platform::RegisterWindow([&bar, &label](uint32_t message, uintptr_t step, intptr_t total) {
        if (message != kProgressMessage || total <= 0) return;
        if (!bar) bar = std::make_unique<ProgressBar>(static_cast<std::size_t>(total), label);
        // Steps count from 0, so step 0 of 10 is shown as 1 and step 9 fills the bar.
        bar->Update(static_cast<std::size_t>(step) + 1, "");
      });
  std::atomic<bool> done{false};
  // A plain variable is enough: the worker writes it, and this thread reads it only after join.
  int32_t status = 0;
  std::thread worker([&] {
    status = operation(path.c_str(), mode, static_cast<int64_t>(window));
    done = true;
  });
  // Empties the message queue, then sleeps briefly so that waiting does not keep a processor busy.
  while (!done) {
    while (platform::PumpOneMessage()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  // Progress sent after the loop's last pump may still be queued; it is drawn now, while the
  // window exists.
  while (platform::PumpOneMessage()) {
  }
  platform::UnregisterWindow(window);
  if (bar) bar->Finish();
  return status;
}

// Mode 0 programs and mode 1 verifies; the number is handed on to the library.
int RunFileOperation(const Options& options, const Args& args, int32_t mode) {
  const char* what = mode == 0 ? "program" : "verify";
  if (args.size() != 1) return Usage(mode == 0 ? "program FILE" : "verify FILE");
  const std::string& path = args[0];
  const std::string ext = LowerExtension(path);
  // The extension alone picks the library function below. It is checked before the link is opened,
  // so a wrong file name does not touch the drive.
  if (ext != "isc" && ext != "i00") return Fail("FILE must be an .isc or an .i00 file, not '" + path + "'");
  Connection link;
  if (!link.Open(options)) return 1;
  AttachEngine(link);
  const int32_t status =
      WithProgress(std::string(what) + " " + ext, ext == "isc" ? HandleISCFile_Velmo : HandleI00File_Velmo, path, mode);
  if (status != 1) return FailStatus(std::string("flash ") + what, status);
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
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t limit = isc ? flash::kIscImageBytes : flash::kI00ImageBytes;
  // Only an image that is too large is refused here; a shorter one goes on to the file maker as it
  // is.
  if (image.size() > limit) {
    return Fail("the image has " + std::to_string(image.size()) + " bytes; an " + args[0] + " file holds " +
                std::to_string(limit));
  }
  int logic = 4;  // I00 files are for logic version 4 drives
  // Only an i00 file takes a logic version; for isc the option is not looked at.
  if (!isc && !options.logic.empty()) {
    std::size_t used = 0;
    try {
      logic = std::stoi(options.logic, &used);
    } catch (...) {
      used = 0;
    }
    // std::stoi stops at the first character that does not fit, so "4x" uses 1 of 2 characters and
    // is refused. If it throws, used is 0, which cannot equal the length of a text that is not
    // empty.
    if (used != options.logic.size() || logic < 0 || logic > 999) {
      return Fail("--logic must be a logic version number, not '" + options.logic + "'");
    }
  }
  const std::string text = isc ? flash::MakeIscFile(image) : flash::MakeI00File(image, logic);
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the rest of the text, so the test below also notices a write that fails only
  // at the end, besides a file that could not be opened.
  out.close();
  if (!out) return Fail("cannot write " + args[2]);
  std::printf("%s: %zu image bytes\n", args[2].c_str(), image.size());
  return 0;
}

int RunFlashProgram(const Options& options, const Args& args) { return RunFileOperation(options, args, 0); }
int RunFlashVerify(const Options& options, const Args& args) { return RunFileOperation(options, args, 1); }

// Takes no file and shows no progress bar: the library call runs on this thread and returns when
// it is done.
int RunFlashErase(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("erase");
  Connection link;
  if (!link.Open(options)) return 1;
  AttachEngine(link);
  const int32_t status = EraseFlash_Velmo();
  if (status != 1) return FailStatus("flash erase", status);
  std::printf("flash erased\n");
  return 0;
}

int RunFlashConfig(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("config");
  Connection link;
  if (!link.Open(options)) return 1;
  // Attached here as well, so a simulated drive has its engine before the library asks for the
  // reload.
  AttachEngine(link);
  const int32_t status = ConfigFlash_Velmo();
  if (status != 1) return FailStatus("flash config", status);
  std::printf("the drive reloaded its FPGA from the flash\n");
  return 0;
}

}  // namespace velmo::tool
