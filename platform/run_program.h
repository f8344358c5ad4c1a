// Starting another program and waiting for it, bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::platform {

// The full path of a program found on PATH (or the name itself when it holds
// a path separator and exists), or empty.
std::string FindProgram(const std::string& name);

// Runs argv[0] with the arguments argv[1...], no shell in between, its
// standard input empty and its output discarded. Waits at most timeoutMs and
// ends it when it takes longer. The program's exit status, or -1 when it could
// not be started, ran too long or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, uint32_t timeoutMs);

}  // namespace velmo::platform
