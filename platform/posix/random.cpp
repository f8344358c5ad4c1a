// Random bytes from the kernel, and the desktop's URL opener.

#include <errno.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <cstdint>
#include <thread>

#include "platform/random.h"

extern char** environ;

namespace velmo::platform {

bool RandomBytes(void* data, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  // getrandom returns at most 32 MiB at once and may be interrupted; a few
  // tries are plenty for a token.
  for (int tries = 0; done < size && tries < 16; ++tries) {
    const ssize_t n = getrandom(out + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return done == size;
}

bool OpenInBrowser(const std::string& url) {
  // No shell: the address is one argument, whatever it holds.
  char program[] = "xdg-open";
  std::string argument = url;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open may wait for the browser it starts: its exit is collected on a
  // thread of its own, so that it leaves no zombie and holds nothing up.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace velmo::platform
