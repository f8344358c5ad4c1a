// Child processes through posix_spawn, reaped with waitpid.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/process.h"

// Runs one child per object, its output going to two files, and tracks it in running_, id_ and
// status_. Start sets them; Wait or Kill collects the child and clears running_, so its process id
// is not used again. Later calls of Wait answer from the stored status_.
extern char** environ;

namespace velmo::platform {

std::string OwnProgramPath() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so one byte of the buffer is kept back for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outFile, const std::string& errFile) {
  if (running_) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all;
  all.reserve(args.size() + 1);
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must stay unchanged until the spawn has
  // returned.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  id_ = pid;
  running_ = true;
  status_ = -1;
  return true;
}

bool ChildProcess::Wait(uint32_t waitMs, int* status) {
  if (!running_) {
    if (status != nullptr) *status = status_;
    return true;
  }
  // Polled in short steps: waitpid has no timeout of its own.
  constexpr uint32_t kStepMs = 5;
  // Steps are counted, not clock time: with waitMs 12 the child is asked at 0, 5, 10 and 15, and
  // then the answer is false. With waitMs 0 it is asked once, without a sleep.
  for (uint32_t waited = 0;; waited += kStepMs) {
    int raw = 0;
    const pid_t done = waitpid(static_cast<pid_t>(id_), &raw, WNOHANG);
    if (done == static_cast<pid_t>(id_) || (done < 0 && errno != EINTR)) {
      running_ = false;
      // A child ended by a signal, or one that waitpid cannot report on, gives -1.
      status_ = done > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      if (status != nullptr) *status = status_;
      return true;
    }
    if (waited >= waitMs) return false;
    timespec step{0, static_cast<long>(kStepMs) * 1000000L};
    nanosleep(&step, nullptr);
  }
}

void ChildProcess::Kill() {
  if (!running_) return;
  kill(static_cast<pid_t>(id_), SIGKILL);
  int raw = 0;
  // The killed child must still be collected, or it would remain as a zombie.
  while (waitpid(static_cast<pid_t>(id_), &raw, 0) < 0 && errno == EINTR) {
  }
  running_ = false;
  status_ = -1;
}

}  // namespace velmo::platform
