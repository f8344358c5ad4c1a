// Comparing parameter sets variable by variable: the names a parameter file
// holds, a file loaded into an offline node, and a variable's value in a node
// as the tool shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::tool {

struct FileSet {
  bool mfg = false;
  std::vector<std::string> names;  // in file order, each once
};

// The set a parameter file holds and the names of its lines. False when it
// cannot be read.
bool ReadFileSet(const std::string& file, FileSet* out);

// Loads a parameter file into an offline node. 1 or the failure.
int32_t LoadInto(uint32_t node, const std::string& file, bool mfg);

// A variable's value in a node, in engineering units (with the text of a
// choice), and its unit.
struct Shown {
  bool ok = false;
  double value = 0;
  std::string text;
  std::string unit;
};

Shown ValueIn(uint32_t node, const std::string& name);

// Whether two shown values differ beyond rounding.
bool Differ(const Shown& a, const Shown& b);

}  // namespace velmo::tool
