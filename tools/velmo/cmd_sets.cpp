/*
 * Saves, loads and resets whole parameter sets of an offline node, and carries the node's image
 * between runs in the files of --file. Each command checks its words, refuses a link, prepares the
 * node and then calls the library for the user or manufacturing set. Commands that change the
 * image write it back through SaveCarriedImage before they report success. LoadCarriedImage and
 * SaveCarriedImage also serve other commands of the tool.
 */
#include "tools/velmo/cmd_sets.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/velmo/cmd_offline.h"
#include "velmo.h"
#include "velmo/files/param_line.h"

namespace velmo::tool {

namespace {

// The parameter-file and default codes that name a parameter line or a
// default row: context (5 read, 6 write, 10 defaults) x 10000 + line x 100 + code.
constexpr int32_t kReadContext = 5;
constexpr int32_t kLastNamedLine = 98;  // from line 99 the line number is capped

// Appends to the whole name and replaces no extension: "a.txt" gives "a.txt.mfg".
std::string MfgFileOf(const std::string& file) { return file + ".mfg"; }

bool Exists(const std::string& path) {
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Which set a word names: 0 user, 1 manufacturing, -1 neither.
int SetOf(const std::string& word) {
  if (word == "user") return 0;
  if (word == "mfg") return 1;
  return -1;
}

// A failed read, naming the variable of the refused line where there is one.
int FailRead(const std::string& file, int32_t status) {
  const int32_t line = (status / 100) % 100;
  if (status / 10000 == kReadContext && line >= 1 && line <= kLastNamedLine) {
    const std::string name = files::ParamLineName(file.c_str(), line);
    if (!name.empty()) {
      return FailStatus("load " + file + ": line " + std::to_string(line) + ", " + name, status);
    }
  }
  return FailStatus("load " + file, status);
}

// Anything but 0 selects the manufacturing set, so callers must rule out the -1 of SetOf first.
int32_t ReadSet(const std::string& file, int set) {
  return set == 0 ? RDFromFileUser_Velmo(file.c_str()) : RDFromFileMfg_Velmo(file.c_str());
}

int32_t WriteSet(const std::string& file, int set) {
  return set == 0 ? WRToFileUser_Velmo(file.c_str()) : WRToFileMfg_Velmo(file.c_str());
}

const char* SetName(int set) { return set == 0 ? "user" : "manufacturing"; }

bool Offline(const Options& options, const char* command) {
  if (IsOffline(options)) return true;
  Fail(std::string(command) + " works on the offline image; drop --port, --sim and --fieldbus");
  return false;
}

int RunSave(const Options& options, const Args& args) {
  if (args.size() != 2 || SetOf(args[0]) < 0) return Fail("usage: velmo save user|mfg FILE");
  // Preparing the node brings in the carried image, so with --file the set saved is the carried
  // one. The image itself does not change, and nothing is written back.
  if (!Offline(options, "save") || !PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  const int32_t c = WriteSet(args[1], set);
  if (c != 1) return FailStatus("save " + args[1], c);
  std::printf("saved the %s set of node %d to %s\n", SetName(set), options.node, args[1].c_str());
  return 0;
}

int RunLoad(const Options& options, const Args& args) {
  if (args.size() != 2 || SetOf(args[0]) < 0) return Fail("usage: velmo load user|mfg FILE");
  if (!Offline(options, "load") || !PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  const int32_t c = ReadSet(args[1], set);
  // A refused file returns before the write-back, so the carried files keep their earlier contents
  // even if part of the set was read.
  if (c != 1) return FailRead(args[1], c);
  if (!SaveCarriedImage(options)) return 1;
  std::printf("loaded the %s set of %s into node %d\n", SetName(set), args[1].c_str(),
              options.node);
  return 0;
}

int RunDefaults(const Options& options, const Args& args) {
  if (args.size() != 1 || SetOf(args[0]) < 0) return Fail("usage: velmo defaults user|mfg");
  if (!Offline(options, "defaults")) return 1;
  // Node 0 is the drive's node and is refused here, though save and load accept it.
  if (options.node == 0) return Fail("defaults needs an offline node: --node 1 to 6");
  if (!PrepareOfflineNode(options)) return 1;
  const int set = SetOf(args[0]);
  const int32_t c = set == 0 ? SetDefaultUser_Velmo() : SetDefaultMfg_Velmo();
  if (c != 1) return FailStatus(std::string("defaults ") + args[0], c);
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

bool LoadCarriedImage(const Options& options) {
  if (options.file.empty()) return true;
  for (int set : {0, 1}) {
    const std::string file = set == 0 ? options.file : MfgFileOf(options.file);
    // A missing file is no error: on a first run the node keeps the values it already has.
    if (!Exists(file)) continue;
    const int32_t c = ReadSet(file, set);
    if (c != 1) {
      FailRead(file, c);
      return false;
    }
  }
  return true;
}

bool SaveCarriedImage(const Options& options) {
  if (options.file.empty()) return true;
  for (int set : {0, 1}) {
    const std::string file = set == 0 ? options.file : MfgFileOf(options.file);
    const int32_t c = WriteSet(file, set);
    if (c != 1) {
      FailStatus("save " + file, c);
      return false;
    }
  }
  return true;
}

}  // namespace velmo::tool
