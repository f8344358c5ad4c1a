// Programming the configuration flash through a velmo-sim process whose line
// is paced like a real 8O1 line (--wire-timing), and the file readers alone.
//
// BM_ProgramIsc, BM_ProgramI00: one whole program run each (262144 and
// 524288 raw bytes at 115200 baud, 25 s and 50 s of line time).
//   wire_s  line time of what the run sent: the raw bytes at 115200 baud,
//           the register exchanges (three bytes each, counted from the
//           drive's trace) at the speed they ran at, plus the answer delays
//           the engine was given
//   ratio   the run's wall time / wire_s
// BM_ReadIsc, BM_ReadI00: the readers on files in memory, bytes of file text
// per second.
//
// VELMO_SIM_TOOL may name the velmo-sim program; by default it is the one
// of this build tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/sim_process.h"
#include "commvelmo.h"
#include "platform/environment.h"
#include "tools/velmo/flash_files.h"
#include "velmo.h"
#include "velmo/programming/i00_file.h"
#include "velmo/programming/isc_file.h"

namespace {

namespace flash = velmo::tool::flash;

constexpr int32_t kPort = 24;
constexpr int kReadyDelayMs = 40;
constexpr int kFinishedDelayMs = 60;
constexpr double kBitsPerByte = 11;  // start, 8 data, parity, stop

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

// Line time of the traced traffic: register exchanges at 19200 baud before
// the first raw byte and after the last, raw bytes at 115200.
double WireSeconds(const velmo::bench::SimProcess& sim) {
  long exchanges = 0, raw = 0;
  std::ifstream in(sim.Path("trace"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("velmo-sim: raw", 0) == 0) ++raw;
    else if (line.rfind("velmo-sim: read", 0) == 0 || line.rfind("velmo-sim: write", 0) == 0) ++exchanges;
  }
  return exchanges * 3 * kBitsPerByte / 19200.0 + raw * kBitsPerByte / 115200.0 +
         (kReadyDelayMs + kFinishedDelayMs) / 1000.0;
}

void Program(benchmark::State& state, int logic) {
  // A paced velmo-sim process of one logic version, tracing to a file.
  const velmo::bench::SimProcess sim("programming-" + std::to_string(logic),
                                     "--logic " + std::to_string(logic) + " --wire-timing --trace --isp-ready-delay " +
                                         std::to_string(kReadyDelayMs) + " --isp-finished-delay " +
                                         std::to_string(kFinishedDelayMs));
  if (!sim.Ready() || !velmo::platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), sim.Device()) ||
      InitComPort(kPort, 19200) != 1) {
    state.SkipWithError("cannot start velmo-sim --wire-timing");
    return;
  }
  const bool isc = logic < 4;
  const std::string path = sim.Path(isc ? "image.isc" : "image.i00");
  {
    std::ofstream out(path, std::ios::binary);
    out << (isc ? flash::MakeIscFile(Pattern(flash::kIscImageBytes))
                : flash::MakeI00File(Pattern(flash::kI00ImageBytes), logic));
  }
  double wall = 0, wire = 0;
  for (auto _ : state) {
    sim.ClearTrace();
    const auto start = std::chrono::steady_clock::now();
    const int32_t status = isc ? HandleISCFile_Velmo(path.c_str(), 0, 0) : HandleI00File_Velmo(path.c_str(), 0, 0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 1) {
      state.SkipWithError(("programming failed with status " + std::to_string(status)).c_str());
      break;
    }
    // The trace file is written by the drive's process: let it settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    wire += WireSeconds(sim);
  }
  InitComPort(0, 19200);
  if (wire > 0) {
    state.counters["wire_s"] = wire / static_cast<double>(state.iterations());
    state.counters["ratio"] = wall / wire;
  }
}

void BM_ProgramIsc(benchmark::State& state) { Program(state, 3); }
void BM_ProgramI00(benchmark::State& state) { Program(state, 4); }
BENCHMARK(BM_ProgramIsc)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProgramI00)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadIsc(benchmark::State& state) {
  const std::string text = flash::MakeIscFile(Pattern(flash::kIscImageBytes));
  for (auto _ : state) {
    velmo::programming::IscFile file;
    benchmark::DoNotOptimize(velmo::programming::ReadIscFile(text, &file));
    benchmark::DoNotOptimize(file.image.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadIsc)->Unit(benchmark::kMillisecond);

void BM_ReadI00(benchmark::State& state) {
  const std::string text = flash::MakeI00File(Pattern(flash::kI00ImageBytes), 4);
  for (auto _ : state) {
    velmo::programming::I00File file;
    benchmark::DoNotOptimize(velmo::programming::ReadI00File(text, "x.i00", &file));
    benchmark::DoNotOptimize(file.image.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadI00)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
