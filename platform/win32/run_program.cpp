// CreateProcess, with the wait bounded.

#include <windows.h>

#include "platform/environment.h"
#include "platform/run_program.h"

namespace velmo::platform {

namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // The attributes of a directory can be read as well, so directories are ruled out here.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One argument as the C runtime's command line reader takes it back.
std::string Quoted(const std::string& arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Only a run in front of a quote is doubled, plus one backslash for the quote itself.
    if (c == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

// A name with a slash or backslash is checked as a path and not searched for. Other names are
// tried in each PATH directory in order, bare and then with .exe; an empty result means not found.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find_first_of("/\\") != std::string::npos) return IsFile(name) ? name : "";
  std::string path;
  if (!GetEnvironment("PATH", &path)) return "";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t sep = path.find(';', start);
    const std::string dir = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    for (const char* ext : {"", ".exe"}) {
      const std::string candidate = dir + "\\" + name + ext;
      // An empty PATH entry would give a candidate at the root of the current drive, so it is
      // skipped.
      if (!dir.empty() && IsFile(candidate)) return candidate;
    }
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return "";
}

// Returns the exit code, or -1 when the program did not start, ran out of time or left no readable
// code. argv[0] is passed as the application name, for which CreateProcessA does not search PATH.
int RunProgram(const std::vector<std::string>& argv, uint32_t timeoutMs) {
  if (argv.empty()) return -1;
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + Quoted(a);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process))
    return -1;
  int result = -1;
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result = static_cast<int>(code);
  } else {
    // After a timeout the child is ended and result stays -1, whatever code it ends with.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace velmo::platform
