// Terminal queries through isatty and TIOCGWINSZ.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace velmo::platform {

namespace {

int Descriptor(StdStream stream) {
  return stream == StdStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool IsTerminal(StdStream stream) { return isatty(Descriptor(stream)) == 1; }

// Nothing is switched on here; the answer is only whether the stream is a terminal.
bool EnableScreenControl(StdStream stream) { return IsTerminal(stream); }

int TerminalColumns(StdStream stream) {
  winsize size{};
  // A redirected stream fails the query and gives 0, so 0 means the width is unknown.
  if (ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace velmo::platform
