// Parameter files as text: the jobs read their lines as the library's reader
// does (four header lines, then one parameter line per variable; blank lines
// and comments skipped) to learn which variables a file holds, to warn of a
// variable given twice, to find the line a failure stopped at, and to write
// each variable once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmo::jobs {

struct ParamLine {
  std::string name;   // at most 16 characters, as the reader takes it
  std::string value;  // the value word, at most 48 characters
  int32_t number = 0;  // parameter line: 1 = the first after the header
  std::string text;    // the whole line as written, without its line end
};

struct ParamText {
  bool mfg = false;                  // the header names the manufacturing set
  std::vector<std::string> header;   // the lines up to the first parameter line
  std::vector<ParamLine> lines;      // parameter lines in file order
};

// False when the file cannot be opened.
bool ReadParamText(const std::string& file, ParamText* out);

// The names in file order, each once.
std::vector<std::string> NamesOnce(const ParamText& text);

// One warning per variable the file gives two different values, naming the
// line that wins (the last one: the reader keeps it).
std::vector<std::string> DuplicateWarnings(const std::string& file, const ParamText& text);

// Rewrites the file with each variable once, where it first appears, with
// the value the reader would keep. False when it cannot be written.
bool WriteEachOnce(const std::string& file);

// Writes the header and the parameter lines keep takes to a file.
bool WriteLinesIf(const ParamText& text, const std::function<bool(const ParamLine&)>& keep,
                  const std::string& file);

// Writes the header and the first count parameter lines to another file.
bool WritePrefix(const ParamText& text, int32_t count, const std::string& file);

// A fresh name for a scratch file in the system's temporary folder.
std::string ScratchFileName(const char* stem);

}  // namespace velmo::jobs
