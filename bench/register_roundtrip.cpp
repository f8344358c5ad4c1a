// Register round trip over a pseudo-terminal against the virtual drive.
//
// BM_RegisterRead/0  no wire timing: exchanges per second over the pty.
// BM_RegisterRead/1  the drive paces its line like 19200 baud 8O1; wire_ratio
//                    is the measured time of a read over the wire time of its
//                    three bytes (3 x 11 bits = 1.72 ms).
// BM_LinkVersusPyserial  the link and a plain pyserial loop
//                    (bench/pyserial_loop.py) sending the same requests to the
//                    same unpaced drive, in turns.
//
// The cpu column is the calling thread's processor time, the link's own
// cost: cpu over time is its share of one core while it waits for replies.
// process_cpu_share and process_cpu_us_per_read count the whole process, the
// drive's serving thread included.
//
// VELMO_BENCH_DEVICE and VELMO_BENCH_WIRE_DEVICE may name the devices of
// velmo-sim processes (the second started with --wire-timing) to keep the
// drive out of the measured process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "commvelmo.h"
#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/pty_server.h"

namespace {

constexpr double kWireMs = 3 * 11 * 1000.0 / 19200.0;  // 1.71875 ms

// A virtual drive served on its own pseudo-terminal, reachable as port `port`.
// With the environment variable `external` naming a device (a velmo-sim
// started beside the benchmark), that drive is used instead.
struct Rig {
  Rig(bool wireTiming, int32_t portNumber, const char* external) : port(portNumber) {
    if (velmo::platform::GetEnvironment(external, &device) && !device.empty()) {
      ok = true;
    } else {
      velmo::sim::PtyServer::Options options;
      options.wireTiming = wireTiming;
      server = std::make_unique<velmo::sim::PtyServer>(drive, options);
      ok = server->Start();
      device = ok ? server->DevicePath() : "";
    }
    if (ok) ok = velmo::platform::SetEnvironment(Variable(), device);
  }
  ~Rig() {
    if (server) server->Stop();
  }
  std::string Variable() const { return "VELMO_COM" + std::to_string(port); }

  velmo::sim::Drive drive;
  std::unique_ptr<velmo::sim::PtyServer> server;
  std::string device;
  int32_t port;
  bool ok = false;
};

Rig& DriveRig(bool wireTiming) {
  static Rig plain(false, 21, "VELMO_BENCH_DEVICE");
  static Rig paced(true, 22, "VELMO_BENCH_WIRE_DEVICE");
  return wireTiming ? paced : plain;
}

void BM_RegisterRead(benchmark::State& state) {
  const bool wire = state.range(0) != 0;
  Rig& rig = DriveRig(wire);
  if (!rig.ok || InitComPort(rig.port, 19200) != 1) {
    state.SkipWithError("cannot reach the virtual drive");
    return;
  }
  int32_t value = 0;
  int32_t second = 0;
  int64_t failures = 0;
  const std::clock_t cpuStart = std::clock();
  const auto wallStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (GetVarFromFPGA(30, &value, &second) != 1) ++failures;
    benchmark::DoNotOptimize(value);
  }
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  InitComPort(0, 19200);

  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["process_cpu_share"] = wallS > 0 ? cpuS / wallS : 0;
  state.counters["process_cpu_us_per_read"] = n > 0 ? cpuS * 1e6 / n : 0;
  if (wire) state.counters["wire_ratio"] = n > 0 ? (wallS * 1000.0 / n) / kWireMs : 0;
}
BENCHMARK(BM_RegisterRead)->Arg(0)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegisterRead)->Arg(1)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::string ScriptPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "pyserial_loop.py").string();
}

struct LoopFigures {
  double readsPerSecond = 0;
  double cpuUsPerRead = 0;
  double failures = 0;
};

// Runs bench/pyserial_loop.py for `count` reads against `device`.
bool RunPyserialLoop(const std::string& device, int count, LoopFigures* figures) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / "velmo-pyserial-loop.txt";
  const std::string command = "/usr/bin/python3 " + ScriptPath() + " " + device + " " +
                              std::to_string(count) + " > " + out.string();
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  in.close();
  std::filesystem::remove(out);
  for (char& c : line) {
    if (c == '=') c = ' ';
  }
  std::istringstream fields(line);
  std::string key;
  double number = 0;
  bool any = false;
  while (fields >> key >> number) {
    any = true;
    if (key == "reads_per_second") figures->readsPerSecond = number;
    if (key == "cpu_us_per_read") figures->cpuUsPerRead = number;
    if (key == "failures") figures->failures = number;
  }
  return any;
}

// The same number of reads through the link, timed like the python loop.
bool RunLinkLoop(int32_t port, int count, LoopFigures* figures) {
  if (InitComPort(port, 19200) != 1) return false;
  int32_t value = 0;
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (GetVarFromFPGA(30, &value, nullptr) != 1) ++failures;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  InitComPort(0, 19200);
  figures->readsPerSecond = seconds > 0 ? count / seconds : 0;
  figures->failures = failures;
  return true;
}

// The link and the pyserial loop take turns on the same unpaced drive, so
// both see the same machine load; the best round of each is reported.
void BM_LinkVersusPyserial(benchmark::State& state) {
  Rig& rig = DriveRig(false);
  if (!rig.ok) {
    state.SkipWithError("cannot reach the virtual drive");
    return;
  }
  constexpr int kReads = 20000;
  constexpr int kRounds = 5;
  LoopFigures bestLink;
  LoopFigures bestPython;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      LoopFigures link;
      LoopFigures python;
      if (!RunLinkLoop(rig.port, kReads, &link)) {
        state.SkipWithError("cannot open the link");
        return;
      }
      if (!RunPyserialLoop(rig.device, kReads, &python)) {
        state.SkipWithError("pyserial loop failed (is python3-serial installed?)");
        return;
      }
      if (link.readsPerSecond > bestLink.readsPerSecond) bestLink = link;
      if (python.readsPerSecond > bestPython.readsPerSecond) bestPython = python;
    }
  }
  state.counters["link_reads_per_second"] = bestLink.readsPerSecond;
  state.counters["pyserial_reads_per_second"] = bestPython.readsPerSecond;
  state.counters["link_over_pyserial"] =
      bestPython.readsPerSecond > 0 ? bestLink.readsPerSecond / bestPython.readsPerSecond : 0;
  state.counters["pyserial_cpu_us_per_read"] = bestPython.cpuUsPerRead;
  state.counters["failures"] = bestLink.failures + bestPython.failures;
}
BENCHMARK(BM_LinkVersusPyserial)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
