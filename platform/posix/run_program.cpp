// fork and exec, with the wait bounded by polling waitpid.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_program.h"

namespace velmo::platform {

namespace {

// Finds a program and runs it within a time limit, returning its exit status alone, since its
// standard streams go to /dev/null. FindProgram yields the path of an executable regular file or
// an empty string. RunProgram hands its first argument to execv, which does not search PATH, so a
// bare name has to be resolved beforehand.
bool Executable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
  std::string path;
  if (!GetEnvironment("PATH", &path)) path = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t colon = path.find(':', start);
    const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty PATH entries are skipped, not taken as the current folder.
    if (!dir.empty() && Executable(dir + "/" + name)) return dir + "/" + name;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

int RunProgram(const std::vector<std::string>& argv, uint32_t timeoutMs) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::setpgid(0, 0);  // its own group, so whatever it starts ends with it
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  const uint64_t end = MilliClock() + timeoutMs;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    // A failed execv shows up here as status 127, while death by a signal gives -1.
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    // Tested after waitpid, so a child that has already ended keeps its own status even when the
    // time is up.
    if (MilliClock() >= end) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    SleepMs(20);
  }
}

}  // namespace velmo::platform
