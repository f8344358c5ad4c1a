/*
 * Compares a parameter set with its model's defaults and builds two file operations around that:
 * saving what differs, and restoring chosen variables. The defaults come from the library, which
 * fills a spare image node for the side's model; Diff then compares the side with that node.
 * SaveChanged uses the resulting rows to filter a full save. RestoreOnly needs no defaults and
 * filters the caller's file by name. Both filters go through a scratch file that is removed
 * afterwards.
 */
#include "velmo/jobs/defaults_diff.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/param_text.h"

namespace velmo::jobs {

namespace {

// The node the defaults are built in: one the side does not use.
int32_t DefaultsNodeFor(const Side& side) {
  // Node 4 unless the side is node 4 itself, then node 3: an image in node 2 is compared with node
  // 4. The chosen node is overwritten, so callers must keep nothing there.
  return side.where == Where::kImage && side.node == 4 ? 3 : 4;
}

Outcome Failed(int32_t status, std::string step) {
  Outcome o;
  o.status = status;
  o.step = std::move(step);
  return o;
}

// Folds ASCII letters, so that names compare without regard to case in SaveChanged and
// RestoreOnly.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A scratch file that cannot be removed is left behind without an error.
void Remove(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// The model (and drive type) the side's values are for. A file is read into
// the defaults node for it; the node then holds the file's set.
Outcome ModelOf(const Side& side, Set set, int32_t defaultsNode, int32_t* model, int32_t* type) {
  *type = 0;
  if (side.where == Where::kLive || side.where == Where::kEeprom) {
    DriveInfo info;
    Outcome o = Refresh(&info);
    if (!o.ok()) return o;
    *model = info.model;
    // The drive type is taken from node 0, after Refresh has succeeded.
    SetNode_Velmo(0);
    GetDriveType_Velmo(type);
    return {};
  }
  if (side.where == Where::kImage) {
    int32_t c = SetNode_Velmo(static_cast<uint32_t>(side.node));
    if (c != 1) return Failed(c, "selecting node " + std::to_string(side.node));
    GetModel_Velmo(model);
    GetDriveType_Velmo(type);
    return {};
  }
  // FileSetOf replaces this with the set the file itself holds, so the load follows the file and
  // not the caller's choice.
  Set fileSet = set;
  if (!FileSetOf(side.file, &fileSet)) return Failed(kNoFile, "reading " + side.file);
  Outcome o = Load(fileSet, defaultsNode, side.file);
  if (!o.ok()) return o;
  SetNode_Velmo(defaultsNode);
  GetModel_Velmo(model);
  GetDriveType_Velmo(type);
  return {};
}

// The defaults node holding the model's default set of the side's model.
Outcome BuildDefaults(const Side& side, const Set* set, int32_t defaultsNode, Set* which) {
  *which = set != nullptr ? *set : Set::kUser;
  // With no set given, a file decides for itself; the drive or an image falls back to the user
  // set.
  if (set == nullptr && side.where == Where::kFile && !FileSetOf(side.file, which))
    return Failed(kNoFile, "reading " + side.file);
  int32_t model = 0;
  int32_t type = 0;
  Outcome o = ModelOf(side, *which, defaultsNode, &model, &type);
  if (!o.ok()) return o;
  // Must come after ModelOf, which may have loaded the side's file into this same node. Each call
  // runs only if the one before gave 1, so c holds the first failure. A type of 0 is taken as
  // unknown and not set.
  int32_t c = SetupOfflineNode_Velmo(defaultsNode);
  if (c == 1) c = SetNode_Velmo(defaultsNode);
  if (c == 1) c = SetModel_Velmo(model);
  if (c == 1 && type != 0) c = SetDriveType_Velmo(type);
  if (c != 1) return Failed(c, "preparing the defaults of model " + std::to_string(model));
  // Both sets, so that what one set's values depend on is the model's too.
  for (Set s : {Set::kMfg, Set::kUser}) {
    o = Defaults(s, defaultsNode);
    if (!o.ok()) return o;
  }
  return {};
}

}  // namespace

Outcome DiffDefaults(const Side& side, const Set* set, std::vector<DiffRow>* rows) {
  const int32_t defaultsNode = DefaultsNodeFor(side);
  Set which = Set::kUser;
  Outcome o = BuildDefaults(side, set, defaultsNode, &which);
  if (!o.ok()) return o;
  Side defaults;
  defaults.where = Where::kImage;
  defaults.node = defaultsNode;
  // Passes which and not set, so that a null set is compared as the one BuildDefaults settled on.
  // The side goes first, which puts the default in each row's b.
  o = Diff(side, defaults, &which, rows);
  SetNode_Velmo(0);
  return o;
}

Outcome SaveChanged(Set set, int32_t node, const std::string& file) {
  Side image;
  image.where = Where::kImage;
  image.node = node;
  std::vector<DiffRow> rows;
  Outcome o = DiffDefaults(image, &set, &rows);
  if (!o.ok()) return o;
  const std::string full = ScratchFileName("changed");
  // Saves the whole set and then picks lines from it, so the lines kept are as the library wrote
  // them.
  o = Save(set, node, full);
  ParamText text;
  const bool read = o.ok() && ReadParamText(full, &text);
  // Removed before the checks, so that no failure leaves the scratch file behind.
  Remove(full);
  if (!o.ok()) return o;
  if (!read) return Failed(kWriteFile, "writing " + file);
  std::set<std::string> changed;
  for (const DiffRow& row : rows) changed.insert(Upper(row.name));
  const bool written = WriteLinesIf(
      text, [&](const ParamLine& line) { return changed.count(Upper(line.name)) != 0; }, file);
  return written ? Outcome{} : Failed(kWriteFile, "writing " + file);
}

Outcome RestoreOnly(Set set, const std::string& file, const std::vector<std::string>& names,
                    bool eeprom) {
  ParamText text;
  if (!ReadParamText(file, &text)) return Failed(kNoFile, "reading " + file);
  // A manufacturing file is refused for the user set and the other way round, before anything is
  // written.
  if ((set == Set::kMfg) != text.mfg) return Failed(kFileSet, "reading " + file);
  std::set<std::string> held;
  for (const ParamLine& line : text.lines) held.insert(Upper(line.name));
  Outcome missing = Failed(kArgument, "choosing the variables");
  std::set<std::string> wanted;
  for (const std::string& name : names) {
    // Collects every missing name before refusing, so the caller can report them together. The
    // spelling is the caller's own.
    if (held.count(Upper(name)) == 0) missing.warnings.push_back(name);
    wanted.insert(Upper(name));
  }
  // An empty list of names is refused too, with no warnings to show for it.
  if (!missing.warnings.empty() || wanted.empty()) return missing;
  const std::string chosen = ScratchFileName("only");
  if (!WriteLinesIf(text, [&](const ParamLine& line) { return wanted.count(Upper(line.name)) != 0; },
                  chosen))
    return Failed(kWriteFile, "writing the chosen lines");
  Outcome o;
  // Lives until the function returns, so both writes are journaled under the caller's file. Names
  // are counted once whatever their case: Kp, KP and Ki give "(2 chosen)".
  JournalSourceScope source(file + " (" + std::to_string(wanted.size()) + " chosen)");
  if (eeprom) o = WriteFile(set, Where::kEeprom, chosen);
  // A failed EEPROM write stops here and leaves the live registers alone. Without eeprom the
  // outcome is still the fresh one, which is ok, so the live write runs.
  if (o.ok()) o = WriteFile(set, Where::kLive, chosen);
  Remove(chosen);
  // The chosen lines came from the caller's file: name it, not the scratch copy.
  if (!o.file.empty()) o.file = file;
  return o;
}

}  // namespace velmo::jobs
