/*
 * Creates a raw pseudo-terminal and moves bytes through its master end, and turns termination
 * signals into a flag that callers poll. Opening sets up both descriptors, then hands them to one
 * object that closes them when destroyed. The master is set non-blocking, so reads and writes wait
 * in poll() with a limit, while the slave is held to keep the line up and to read the speed a
 * client has set. The signal handlers must be installed before the flag can change.
 */
#include "platform/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

namespace velmo::platform {

namespace {

uint32_t SpeedToBaud(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

class PosixPseudoTerminal : public PseudoTerminal {
 public:
  PosixPseudoTerminal(int master, int slave, std::string path)
      : master_(master), slave_(slave), path_(std::move(path)) {}
  ~PosixPseudoTerminal() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  std::string SlavePath() const override { return path_; }

  int Read(uint8_t* data, uint32_t size, uint32_t waitMs) override {
    if (size == 0) return 0;
    pollfd pfd{master_, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(waitMs));
    // A signal ends the wait early and reads as no data, so the caller gets a chance to check for
    // termination.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    // A hang-up makes poll() return at once, so without the pause a caller retrying in a loop
    // would spin.
    if ((pfd.revents & POLLIN) == 0) {
      // No client end open at the moment (we keep one, so this is rare): wait a little.
      if (waitMs > 0) {
        timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
      }
      return 0;
    }
    ssize_t n = ::read(master_, data, size);
    // EIO is what Linux returns once no client end is open; it counts as no data, not as a
    // failure.
    if (n < 0) return (errno == EINTR || errno == EAGAIN || errno == EIO) ? 0 : -1;
    return static_cast<int>(n);
  }

  bool Write(const uint8_t* data, uint32_t size) override {
    uint32_t done = 0;
    while (done < size) {
      ssize_t n = ::write(master_, data + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd pfd{master_, POLLOUT, 0};
          // The one second limits each wait for room, not the whole call, and false can follow a
          // partial write.
          if (::poll(&pfd, 1, 1000) <= 0) return false;
          continue;
        }
        return false;
      }
      done += static_cast<uint32_t>(n);
    }
    return true;
  }

  uint32_t ClientBaud() override {
    termios t{};
    if (::tcgetattr(slave_, &t) != 0) return 0;
    return SpeedToBaud(::cfgetospeed(&t));
  }

  void DiscardInput() override {
    uint8_t buffer[256];
    // A zero wait ends the loop as soon as nothing is queued; an error ends it too.
    while (Read(buffer, sizeof buffer, 0) > 0) {
    }
  }

 private:
  int master_;
  int slave_;
  std::string path_;
};

// Nothing here sets it back to 0, so one signal is remembered for good.
volatile sig_atomic_t g_terminate = 0;

extern "C" void OnTerminationSignal(int) { g_terminate = 1; }

}  // namespace

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal() {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return nullptr;
  // Programs started from this process must not inherit either end: a stray
  // copy keeps the terminal alive after the virtual drive has closed it.
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ::close(master);
    return nullptr;
  }
  std::string path;
  {
    static std::mutex nameMutex;  // ptsname uses a static buffer
    std::lock_guard<std::mutex> lock(nameMutex);
    const char* name = ::ptsname(master);
    if (name == nullptr) {
      ::close(master);
      return nullptr;
    }
    path = name;
  }
  // Holding the client end open keeps the terminal alive while clients come and go.
  int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return nullptr;
  }
  termios t{};
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  int flags = ::fcntl(master, F_GETFL);
  if (flags >= 0) ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  return std::make_unique<PosixPseudoTerminal>(master, slave, path);
}

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return g_terminate != 0; }

void WaitForTerminationSignal() {
  // The flag is tested again after each 50 ms step, so a signal landing just before the sleep, or
  // taken by another thread, is still noticed.
  while (g_terminate == 0) {
    timespec pause{0, 50 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace velmo::platform
