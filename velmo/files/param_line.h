// Tool seam (tools/velmo may include this header): which variable a
// parameter file names on a given parameter line, so that a refused line can
// be reported by its variable.
#pragma once

#include <cstdint>
#include <string>

namespace velmo::files {

// The name on parameter line n (1 = the first line after the four header
// lines; skipped lines do not count), as the reader takes it: at most 16
// characters. Empty when the file cannot be read or has no such line.
std::string ParamLineName(const char* fileName, int32_t n);

}  // namespace velmo::files
