/*
 * Reads the variable names out of a parameter file, loads such a file into an offline node, and
 * fetches and compares values as the tool shows them. LoadInto and ValueIn both select the node
 * they are given and leave it selected.
 */
#include "tools/velmo/param_compare.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "velmo.h"

namespace velmo::tool {

bool ReadFileSet(const std::string& file, FileSet* out) {
  std::ifstream in(file);
  if (!in) return false;
  std::set<std::string> seen;
  std::string line;
  int header = 0;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // The first four lines that are neither blank nor comments are the header; the start of the
    // first one tells a mfg set from a user set.
    if (header < 4) {
      if (header == 0) out->mfg = line.compare(first, 27, "Drive--Orvex_Base_Unit--Mfg") == 0;
      ++header;
      continue;
    }
    const std::size_t end = line.find_first_of(" \t=", first);
    const std::string name = line.substr(first, end == std::string::npos ? end : end - first);
    if (!name.empty() && seen.insert(name).second) out->names.push_back(name);
  }
  return true;
}

int32_t LoadInto(uint32_t node, const std::string& file, bool mfg) {
  int32_t c = SetupOfflineNode_Velmo(static_cast<int32_t>(node));
  if (c == 1) c = SetNode_Velmo(node);
  if (c != 1) return c;
  return mfg ? RDFromFileMfg_Velmo(file.c_str()) : RDFromFileUser_Velmo(file.c_str());
}

namespace {

std::string Trimmed(const char* text) {
  std::string s = text;
  const std::size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first);
}

}  // namespace

Shown ValueIn(uint32_t node, const std::string& name) {
  Shown s;
  SetNode_Velmo(node);
  if (GetVariable_Velmo(name.c_str(), &s.value) != 1) {
    s.text = "-";
    return s;
  }
  s.ok = true;
  int32_t datatype = 0;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  const int32_t p = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
  if (p == 1) s.unit = Trimmed(unit);
  char choice[240] = {};
  // Tested before the cast below, which is only defined for values that fit an int32_t.
  const bool whole = s.value == std::trunc(s.value) && std::fabs(s.value) < 2147483647.0;
  if ((p == 1 || p == 99) && datatype >= 0 && datatype <= 3 && whole &&
      GetValStr_Velmo(name.c_str(), static_cast<int32_t>(s.value), choice)) {
    s.text = choice;
    s.unit.clear();
    return s;
  }
  char number[64];
  // Negative zero compares equal to 0 and so prints as "0", not "-0".
  std::snprintf(number, sizeof number, "%.7g", s.value == 0 ? 0.0 : s.value);
  s.text = number;
  return s;
}

bool Differ(const Shown& a, const Shown& b) {
  if (a.ok != b.ok) return true;
  if (!a.ok) return false;
  // The tolerance is absolute up to 1 and relative above it: 2000 and 2000.001 count as equal,
  // since 0.001 is below 1e-6 * 2000 = 0.002.
  const double scale = std::fmax(1.0, std::fmax(std::fabs(a.value), std::fabs(b.value)));
  return std::fabs(a.value - b.value) > 1e-6 * scale;
}

}  // namespace velmo::tool
