// Memory of a long fieldbus session through our motion library: its call
// log keeps only the latest calls, so a fast watch and many open/close
// cycles leave the process as large as it was once the log is full.
//
//   BM_FieldbusWatch:     reads of an online variable on one open node
//   BM_FieldbusOpenClose: opening and closing the node
// Counters: rss_growth_kb (resident size after the loop minus after a first
// warm-up round that fills the log) and bytes_per_op.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "commvelmo/fieldbus_seam.h"
#include "velmo.h"

namespace {

constexpr int32_t kLinkFieldbus = 2;
constexpr int kWarmUp = 5000;

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4;
}

bool OpenNode() { return UsePort(0, 0, kLinkFieldbus, 1, 0, nullptr) == 1; }

void Report(benchmark::State& state, long before, long after, int64_t ops) {
  state.counters["rss_growth_kb"] = static_cast<double>(after - before);
  state.counters["bytes_per_op"] =
      ops > 0 ? static_cast<double>(after - before) * 1024.0 / static_cast<double>(ops) : 0;
}

void BM_FieldbusWatch(benchmark::State& state) {
  if (!velmo::comm::UseGeneration4MotionLibrary(std::string(VELMO_MOTION_DIR) + "/gen4") ||
      !OpenNode()) {
    state.SkipWithError("our motion library did not open node 1");
    return;
  }
  double value = 0;
  for (int i = 0; i < kWarmUp; ++i) GetVariableOnline_Velmo("VBus", &value);
  const long before = ResidentKb();
  int64_t reads = 0;
  for (auto _ : state) {
    GetVariableOnline_Velmo("VBus", &value);
    ++reads;
  }
  Report(state, before, ResidentKb(), reads);
  ClosePort();
}
BENCHMARK(BM_FieldbusWatch)->Iterations(100000);

void BM_FieldbusOpenClose(benchmark::State& state) {
  if (!velmo::comm::UseGeneration4MotionLibrary(std::string(VELMO_MOTION_DIR) + "/gen4")) {
    state.SkipWithError("our motion library cannot be used");
    return;
  }
  for (int i = 0; i < kWarmUp / 5; ++i) {
    OpenNode();
    ClosePort();
  }
  const long before = ResidentKb();
  int64_t cycles = 0;
  for (auto _ : state) {
    if (!OpenNode()) {
      state.SkipWithError("node 1 did not open");
      break;
    }
    ClosePort();
    ++cycles;
  }
  Report(state, before, ResidentKb(), cycles);
}
BENCHMARK(BM_FieldbusOpenClose)->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();
