// Serial port on a POSIX terminal device.
//
// The descriptor stays non-blocking; every wait is a poll() with a deadline,
// so a read that has to wait sleeps in the kernel instead of spinning, and the
// termios VMIN/VTIME timers are not used.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <linux/serial.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/clock.h"
#include "platform/platform_state.h"
#include "platform/serial.h"

namespace velmo::platform {

namespace {

struct BaudRate {
  uint32_t rate;
  speed_t speed;
};

// The standard termios rates.
constexpr BaudRate kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedOf(uint32_t rate) {
  for (const BaudRate& b : kBaudRates) {
    if (b.rate == rate) return b.speed;
  }
  return std::nullopt;
}

// Milliseconds one transfer of n bytes may take; nullopt waits without limit.
std::optional<uint64_t> TotalTimeout(uint32_t multiplier, uint32_t constant, uint32_t n) {
  uint64_t total = uint64_t{multiplier} * n + constant;
  if (total == 0) return std::nullopt;
  return total;
}

// Remaining milliseconds of a deadline as a poll() timeout (-1 = no limit).
int PollTimeout(std::optional<uint64_t> deadline) {
  if (!deadline) return -1;
  uint64_t now = MilliClock();
  if (now >= *deadline) return 0;
  uint64_t left = *deadline - now;
  return left > 1000000 ? 1000000 : static_cast<int>(left);
}

enum class Wait { kReady, kTimeout, kError };

// Waits on the deadline until the descriptor is ready for events.
Wait WaitFor(int fd, short events, std::optional<uint64_t> deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, PollTimeout(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Wait::kError;
    }
    if (r == 0) {
      if (deadline && MilliClock() < *deadline) continue;  // woke early
      return Wait::kTimeout;
    }
    if (p.revents & events) return Wait::kReady;
    return Wait::kError;  // hung up or failed without data
  }
}

// The slave side of a Unix 98 pseudo-terminal (character major 136 to 143).
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned int device = major(st.st_rdev);
  return device >= 136 && device <= 143;
}

class PosixSerialPort final : public SerialPort {
 public:
  explicit PosixSerialPort(int fd) : fd_(fd), pseudoTerminal_(IsPseudoTerminal(fd)) {}
  ~PosixSerialPort() override {
    if (!pseudoTerminal_) ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool Apply(const SerialSettings& settings) override {
    std::optional<speed_t> speed = SpeedOf(settings.baud);
    if (!speed) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;

    // Raw bytes: no translation, no echo, no signals, no canonical lines.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | IGNPAR);
    t.c_iflag |= INPCK;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // 8O1, receiver on, modem lines ignored, no hardware flow control, and
    // DTR is not dropped (nor anything else driven) on close.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | PARENB | PARODD | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);

    // A pseudo-terminal takes everything but parity on the first call and
    // then refuses an identical call with EINVAL; what counts is what the
    // device holds afterwards.
    tcsetattr(fd_, TCSANOW, &t);
    termios held{};
    if (tcgetattr(fd_, &held) != 0 || !HoldsAllButParity(held, t)) return false;

    // DTR and RTS off, as with flow control disabled (not every device has them).
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &lines);
    return true;
  }

  bool SetTimeouts(const SerialTimeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }

  bool ClearError(SerialStatus* status) override {
    int in = 0;
    if (ioctl(fd_, FIONREAD, &in) != 0) return false;
    TakeErrorAndOutputQueue(status);
    status->inQueue = in > 0 ? static_cast<uint32_t>(in) : 0;
    return true;
  }

  bool ClearErrorBeforeSend(SerialStatus* status) override {
    TakeErrorAndOutputQueue(status);
    status->inQueue = 0;  // not asked: one system call fewer per request
    return true;
  }

  bool Write(const uint8_t* data, uint32_t size) override {
    // The error-state read just before a request has counted the output
    // queue already; ask again only when it has not.
    const bool knownEmpty = outQueueKnownEmpty_;
    outQueueKnownEmpty_ = false;
    int queued = 0;
    if (!knownEmpty && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) return false;
    if (size == 0) return true;
    std::optional<uint64_t> deadline;
    if (auto total = TotalTimeout(timeouts_.writeTotalMultiplierMs, timeouts_.writeTotalConstantMs, size)) {
      deadline = MilliClock() + *total;
    }
    uint32_t done = 0;
    for (;;) {
      // The whole request goes in one call; only a device that takes part of
      // it gets the rest after waiting for room.
      ssize_t n = write(fd_, data + done, size - done);
      if (n > 0) {
        done += static_cast<uint32_t>(n);
        if (done == size) return true;
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      }
      if (WaitFor(fd_, POLLOUT, deadline) != Wait::kReady) return false;
    }
  }

  int ReadByte(uint8_t* byte) override {
    std::optional<uint64_t> deadline;
    if (timeouts_.readIntervalMs == kSerialNoWait && timeouts_.readTotalMultiplierMs == 0 &&
        timeouts_.readTotalConstantMs == 0) {
      deadline = MilliClock();  // take what is there
    } else if (auto total = TotalTimeout(timeouts_.readTotalMultiplierMs, timeouts_.readTotalConstantMs, 1)) {
      deadline = MilliClock() + *total;
    }
    // A reply is awaited right after its request, so it is hardly ever there
    // yet: wait first, then read, one system call fewer per exchange.
    for (;;) {
      switch (WaitFor(fd_, POLLIN, deadline)) {
        case Wait::kReady: break;
        case Wait::kTimeout: return 0;
        case Wait::kError: return -1;
      }
      ssize_t n = read(fd_, byte, 1);
      if (n == 1) return 1;
      if (n == 0) return -1;  // end of file: the other side is gone
      if (errno != EAGAIN && errno != EINTR) return -1;
    }
  }

  bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) override {
    *got = 0;
    uint64_t deadline = MilliClock() + waitMs;
    while (*got < size) {
      ssize_t n = read(fd_, data + *got, size - *got);
      if (n > 0) {
        *got += static_cast<uint32_t>(n);
        continue;
      }
      if (n == 0) return false;
      if (errno != EAGAIN && errno != EINTR) return false;
      switch (WaitFor(fd_, POLLIN, deadline)) {
        case Wait::kReady: break;
        case Wait::kTimeout: return true;
        case Wait::kError: return false;
      }
    }
    return true;
  }

  bool FlushOutput() override {
    for (;;) {
      if (tcdrain(fd_) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

 private:
  // Line errors since the last call and the output queue count.
  void TakeErrorAndOutputQueue(SerialStatus* status) {
    int out = 0;
    // What is written to a pseudo-terminal is handed on at once: its output
    // queue is always empty, and asking costs a system call per request.
    if (!pseudoTerminal_ && ioctl(fd_, TIOCOUTQ, &out) != 0) out = 0;  // unknown counts as sent
    status->outQueue = out > 0 ? static_cast<uint32_t>(out) : 0;
    outQueueKnownEmpty_ = status->outQueue == 0;
    status->errors = TakeLineErrors();
  }

  static bool HoldsAllButParity(const termios& held, const termios& wanted) {
    constexpr tcflag_t kParity = PARENB | PARODD;
    constexpr tcflag_t kIflags = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                 IXANY | IGNPAR | INPCK;
    constexpr tcflag_t kCflags = (CSIZE | CSTOPB | CRTSCTS | HUPCL | CREAD | CLOCAL) & ~kParity;
    constexpr tcflag_t kLflags = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    return (held.c_iflag & kIflags) == (wanted.c_iflag & kIflags) &&
           (held.c_oflag & OPOST) == (wanted.c_oflag & OPOST) &&
           (held.c_cflag & kCflags) == (wanted.c_cflag & kCflags) &&
           (held.c_lflag & kLflags) == (wanted.c_lflag & kLflags) &&
           cfgetispeed(&held) == cfgetispeed(&wanted) && cfgetospeed(&held) == cfgetospeed(&wanted) &&
           held.c_cc[VMIN] == wanted.c_cc[VMIN] && held.c_cc[VTIME] == wanted.c_cc[VTIME];
  }

  // Line errors the device counted since the last call; 0 where it counts none.
  uint32_t TakeLineErrors() {
    if (noCounts_) return 0;
    serial_icounter_struct now{};
    if (ioctl(fd_, TIOCGICOUNT, &now) != 0) {
      // Pseudo-terminals and some adaptors keep no counters: stop asking.
      noCounts_ = errno == ENOTTY || errno == EINVAL;
      return 0;
    }
    uint32_t errors = 0;
    if (haveCounts_) {
      if (now.buf_overrun != counts_.buf_overrun) errors |= kSerialErrorRxOver;
      if (now.overrun != counts_.overrun) errors |= kSerialErrorOverrun;
      if (now.parity != counts_.parity) errors |= kSerialErrorParity;
      if (now.frame != counts_.frame) errors |= kSerialErrorFrame;
      if (now.brk != counts_.brk) errors |= kSerialErrorBreak;
    }
    counts_ = now;
    haveCounts_ = true;
    return errors;
  }

  int fd_;
  SerialTimeouts timeouts_{};
  serial_icounter_struct counts_{};
  bool haveCounts_ = false;
  const bool pseudoTerminal_;
  bool outQueueKnownEmpty_ = false;  // ClearError saw it empty, nothing written since
  bool noCounts_ = false;  // the device keeps no line error counters
};

}  // namespace

std::string SerialDeviceName(int32_t portNumber) {
  if (portNumber < 1) return {};
  std::string variable = "VELMO_COM" + std::to_string(portNumber);
  const char* path = std::getenv(variable.c_str());
  if (path != nullptr && *path != '\0') return path;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::unique_ptr<SerialPort> OpenSystemSerialPort(int32_t portNumber, SerialOpenFailure* why) {
  SerialOpenFailure unasked = SerialOpenFailure::kNone;
  if (why == nullptr) why = &unasked;
  std::string path = SerialDeviceName(portNumber);
  *why = SerialOpenFailure::kNoDevice;
  if (path.empty()) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A real port another program holds with TIOCEXCL answers EBUSY.
    if (errno == EBUSY) *why = SerialOpenFailure::kInUse;
    if (errno == EACCES || errno == EPERM) *why = SerialOpenFailure::kNoAccess;
    return nullptr;
  }
  // Exclusive: the lock keeps out every other opener of this device, then
  // TIOCEXCL keeps out programs that take no lock (it is no bar to a
  // privileged one). The lock comes first so that a device held by someone
  // else is left without our exclusive flag. A pseudo-terminal gets the lock
  // only: its flag outlives a holder that dies without closing while the
  // other side stays open, and would lock every later opener out, where the
  // lock goes with its holder.
  bool held = false;
  if (!isatty(fd)) {
    *why = SerialOpenFailure::kNotSerial;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *why = errno == EWOULDBLOCK ? SerialOpenFailure::kInUse : SerialOpenFailure::kNoDevice;
  } else if (!IsPseudoTerminal(fd) && ioctl(fd, TIOCEXCL) != 0) {
    *why = SerialOpenFailure::kNoDevice;
  } else {
    held = true;
  }
  if (!held) {
    close(fd);
    return nullptr;
  }
  *why = SerialOpenFailure::kNone;
  return std::make_unique<PosixSerialPort>(fd);
}

}  // namespace velmo::platform
