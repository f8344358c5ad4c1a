// How long a ReadByte attempt with the drive link's timeouts (1 ms per byte
// + 100 ms) waits when no reply comes, and how quickly a waiting reply is
// taken, on a pseudo-terminal pair.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/serial.h"

namespace {

// The constructor publishes the pseudo-terminal's other end in VELMO_COM31 before it opens port
// 31. Any failed step leaves port null, so a non-null port is the one sign that setup succeeded.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    // In canonical mode a terminal holds input back until a newline. Raw mode passes on a lone
    // byte such as the 0x5A written below.
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    setenv("VELMO_COM31", ptsname(master), 1);
    port = velmo::platform::OpenSerialPort(31);
    if (port == nullptr || !port->Apply({}) || !port->SetTimeouts({})) port.reset();
  }
  ~Pty() {
    // Members are destroyed only after this body, so without the reset the port would outlive the
    // close of master.
    port.reset();
    if (master >= 0) close(master);
    unsetenv("VELMO_COM31");
  }
  int master = -1;
  std::unique_ptr<velmo::platform::SerialPort> port;
};

void BM_ReadByteDeadline(benchmark::State& state) {
  Pty pty;
  if (!pty.port) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    uint8_t b = 0;
    auto start = std::chrono::steady_clock::now();
    // Nothing is written to master here, so each read waits out its timeout.
    int r = pty.port->ReadByte(&b);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(r);
    if (ms > worst) worst = ms;
  }
  state.counters["worst_ms"] = worst;
}
// A fixed count bounds the run: 20 waits of about 101 ms take some 2 s.
BENCHMARK(BM_ReadByteDeadline)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ReadBytePendingReply(benchmark::State& state) {
  Pty pty;
  if (!pty.port) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const uint8_t reply = 0x5A;
  for (auto _ : state) {
    // The write stays outside the timing, and each iteration queues one byte for its one read.
    state.PauseTiming();
    if (write(pty.master, &reply, 1) != 1) state.SkipWithError("write failed");
    state.ResumeTiming();
    uint8_t b = 0;
    benchmark::DoNotOptimize(pty.port->ReadByte(&b));
  }
}
BENCHMARK(BM_ReadBytePendingReply)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
