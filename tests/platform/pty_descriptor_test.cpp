// The virtual drive's pseudo-terminal keeps its descriptors to itself.

#ifndef _WIN32  // pseudo-terminals

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>

#include <set>

#include <gtest/gtest.h>

#include "platform/pty.h"

namespace velmo::platform {
namespace {

std::set<int> OpenDescriptors() {
  std::set<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = atoi(entry->d_name);
    if (fd != own) fds.insert(fd);
  }
  closedir(dir);
  return fds;
}

// A child program that inherited either end would keep the terminal alive
// after the virtual drive closed it.
TEST(PseudoTerminal, BothEndsAreClosedOnExecAndOnDestruction) {
  const std::set<int> before = OpenDescriptors();
  if (before.empty()) GTEST_SKIP() << "no /proc/self/fd";
  auto pty = OpenPseudoTerminal();
  ASSERT_NE(pty, nullptr);
  std::set<int> added;
  for (int fd : OpenDescriptors()) {
    if (before.count(fd) == 0) added.insert(fd);
  }
  EXPECT_EQ(added.size(), 2u);  // the server end and the client end it holds
  for (int fd : added) {
    const int flags = fcntl(fd, F_GETFD);
    ASSERT_GE(flags, 0) << fd;
    EXPECT_NE(flags & FD_CLOEXEC, 0) << fd;
  }
  pty.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace velmo::platform

#endif  // _WIN32
