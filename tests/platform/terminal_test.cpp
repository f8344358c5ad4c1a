// Whether standard error is a terminal, and the terminal's width: checked by
// pointing the process's standard error at a pseudo-terminal, a pipe and a
// file in turn.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/terminal.h"

namespace velmo::platform {
namespace {

// Standard error pointed at fd for the object's lifetime, then put back.
class StderrOn {
 public:
  explicit StderrOn(int fd) : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fd, STDERR_FILENO);
  }
  ~StderrOn() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrOn(const StderrOn&) = delete;
  StderrOn& operator=(const StderrOn&) = delete;

 private:
  int saved_;
};

// Both ends of a fresh pseudo-terminal, closed at the end.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  int master = -1;
  int slave = -1;
};

TEST(Terminal, APseudoTerminalIsOneWithItsWidth) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  winsize size{};
  size.ws_col = 97;
  size.ws_row = 30;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  StderrOn redirected(pty.slave);
  EXPECT_TRUE(IsTerminal(StdStream::error));
  EXPECT_EQ(TerminalColumns(StdStream::error), 97);
}

TEST(Terminal, PipesFilesAndClosedStreamsAreNot) {
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  {
    StderrOn redirected(pipeEnds[1]);
    EXPECT_FALSE(IsTerminal(StdStream::error));
    EXPECT_EQ(TerminalColumns(StdStream::error), 0);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  std::FILE* file = std::tmpfile();  // removed when closed
  ASSERT_NE(file, nullptr);
  {
    StderrOn redirected(fileno(file));
    EXPECT_FALSE(IsTerminal(StdStream::error));
  }
  std::fclose(file);

  const int saved = dup(STDERR_FILENO);
  close(STDERR_FILENO);
  EXPECT_FALSE(IsTerminal(StdStream::error));
  EXPECT_EQ(TerminalColumns(StdStream::error), 0);
  dup2(saved, STDERR_FILENO);
  close(saved);
}

}  // namespace
}  // namespace velmo::platform

#endif  // !defined(_WIN32)
