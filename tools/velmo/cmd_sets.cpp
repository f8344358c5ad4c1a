/*
 * Saves, loads and resets whole parameter sets of the offline image, and keeps that image between
 * runs in the files of --file. The commands check their usage, refuse a link, prepare the node and
 * run one job; load and defaults then write the carried image back before they report success. The
 * carried image functions, FailJob and ShowWarnings also serve commands outside these three.
 */
#include "tools/velmo/cmd_sets.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/velmo/cmd_offline.h"
#include "velmo.h"
#include "velmo/jobs/jobs.h"

namespace velmo::tool {

namespace {

// Added after the whole name, extension included: pump.par goes with pump.par.mfg.
std::string MfgFileOf(const std::string& file) { return file + ".mfg"; }

// With the error code form nothing is thrown; a path that cannot be examined counts as absent.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Which set a word names: 0 user, 1 manufacturing, -1 neither.
int SetOf(const std::string& word) {
  if (word == "user") return 0;
  if (word == "mfg") return 1;
  return -1;
}

// Everything but 0 counts as manufacturing, here and in SetName, so the -1 of SetOf must be
// refused before either is called.
jobs::Set JobSet(int set) { return set == 0 ? jobs::Set::kUser : jobs::Set::kMfg; }

const char* SetName(int set) { return set == 0 ? "user" : "manufacturing"; }

// A failed load of a file, naming the variable of the refused line.
int FailRead(const std::string& file, const jobs::Outcome& o) {
  // The text already names the file, so FailJob is asked to give only the line number.
  return FailJob("load " + file, o, true);
}

bool Offline(const Options& options, const char* command) {
  if (IsOffline(options)) return true;
  Fail(std::string(command) + " works on the offline image; drop --port, --sim and --fieldbus");
  return false;
}

int RunSave(const Options& options, const Args& args) {
  if (args.size() != 2 || SetOf(args[0]) < 0) return Fail("usage: velmo save user|mfg FILE");
  if (!Offline(options, "save") || !PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  // Saving leaves the image as it is, so nothing is written back to --file here.
  const jobs::Outcome o = jobs::Save(JobSet(set), options.node, args[1]);
  if (!o.ok()) return FailJob("save " + args[1], o);
  std::printf("saved the %s set of node %d to %s\n", SetName(set), options.node, args[1].c_str());
  return 0;
}

int RunLoad(const Options& options, const Args& args) {
  if (args.size() != 2 || SetOf(args[0]) < 0) return Fail("usage: velmo load user|mfg FILE");
  if (!Offline(options, "load") || !PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  const jobs::Outcome o = jobs::Load(JobSet(set), options.node, args[1]);
  ShowWarnings(o);
  if (!o.ok()) return FailRead(args[1], o);
  // Reached only after a complete load, so a refused file leaves the carried files as they were.
  // Both sets are written, and the one not loaded keeps the values PrepareOfflineNode brought in.
  if (!SaveCarriedImage(options)) return 1;
  std::printf("loaded the %s set of %s into node %d\n", SetName(set), args[1].c_str(),
              options.node);
  return 0;
}

int RunDefaults(const Options& options, const Args& args) {
  if (args.size() != 1 || SetOf(args[0]) < 0) return Fail("usage: velmo defaults user|mfg");
  if (!Offline(options, "defaults")) return 1;
  // Refused before the node is prepared, because default sets are applied to the offline nodes
  // alone; 0 is the node of the drive.
  if (options.node == 0) return Fail("defaults needs an offline node: --node 1 to 6");
  if (!PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  const jobs::Outcome o = jobs::Defaults(JobSet(set), options.node);
  if (!o.ok()) return FailJob(std::string("defaults ") + args[0], o);
  if (!SaveCarriedImage(options)) return 1;
  std::printf("applied the default %s set to node %d\n", SetName(set), options.node);
  return 0;
}

}  // namespace

void RegisterSetCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app, {"save", "user|mfg FILE", "write the node's user or manufacturing set to a parameter file"},
                 options, RunSave);
  AddArgsCommand(app, {"load", "user|mfg FILE", "read a parameter file into the node's image"},
                 options, RunLoad);
  AddArgsCommand(app, {"defaults", "user|mfg", "apply the model's default set to the node's image"},
                 options, RunDefaults);
}

int FailJob(const std::string& what, const jobs::Outcome& o, bool lineOnly) {
  std::string text = what;
  // A step that starts with "into " continues the sentence, as in "write user into ..."; any other
  // step is set off by a colon.
  if (!o.step.empty()) text += (o.step.rfind("into ", 0) == 0 ? " " : ": ") + o.step;
  if (o.line > 0) {
    text += lineOnly ? ": line " : ": " + o.file + " line ";
    text += std::to_string(o.line);
    if (!o.variable.empty()) text += ", " + o.variable;
  } else if (!o.at.empty()) {
    text += " at " + o.at;
  }
  return FailStatus(text, o.status);
}

void ShowWarnings(const jobs::Outcome& o) {
  for (const std::string& w : o.warnings) std::fprintf(stderr, "velmo: warning: %s\n", w.c_str());
}

bool LoadCarriedImage(const Options& options) {
  if (options.file.empty()) return true;
  for (int set : {0, 1}) {
    const std::string file = set == 0 ? options.file : MfgFileOf(options.file);
    // A missing file is no error: that set keeps the values the node already has, as on the first
    // run with a new --file.
    if (!Exists(file)) continue;
    const jobs::Outcome o = jobs::Load(JobSet(set), options.node, file);
    ShowWarnings(o);
    if (!o.ok()) {
      FailRead(file, o);
      return false;
    }
  }
  return true;
}

// Writes both files even when the command changed one set. It stops at the first failure, so the
// user file may already be new when the manufacturing file fails.
bool SaveCarriedImage(const Options& options) {
  if (options.file.empty()) return true;
  for (int set : {0, 1}) {
    const std::string file = set == 0 ? options.file : MfgFileOf(options.file);
    const jobs::Outcome o = jobs::Save(JobSet(set), options.node, file);
    if (!o.ok()) {
      FailJob("save " + file, o);
      return false;
    }
  }
  return true;
}

}  // namespace velmo::tool
