// Parameter-file speed: writing and reading the user set of an offline node,
// and the heap allocations each call makes (counted by replacing the global
// allocation functions in this program). Target: under 1 ms per call.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "velmo.h"
#include "velmo/defaults/defaults.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace {

// A folder of the benchmark's own, removed at the end.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("velmo-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Node 1: an RM-60 of the analog edition, logic version 3, with its defaults.
void PrepareNode() {
  velmo::ResetLibrary();
  velmo::state::NodeRecord& r = *velmo::Lib().nodes.At(1);
  r.driveType = 1;
  r.model = 28;
  r.logicVersion = 3;
  SetNode_Velmo(1);
  velmo::defaults::LoadUserDefaults(1);
  velmo::defaults::LoadMfgDefaults(1);
  SetOpMode_Velmo(1);
}

void BM_WriteUserFile(benchmark::State& state) {
  Folder folder;
  PrepareNode();
  const std::string file = (folder.path / "user.txt").string();
  int64_t calls = 0;
  const int64_t before = velmo::bench::Allocations();
  for (auto _ : state) {
    if (WRToFileUser_Velmo(file.c_str()) != 1) state.SkipWithError("write failed");
    ++calls;
  }
  state.counters["allocs/call"] =
      static_cast<double>(velmo::bench::Allocations() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_WriteUserFile)->Unit(benchmark::kMicrosecond);

void BM_ReadUserFile(benchmark::State& state) {
  Folder folder;
  PrepareNode();
  const std::string file = (folder.path / "user.txt").string();
  WRToFileUser_Velmo(file.c_str());
  SetNode_Velmo(2);
  int64_t calls = 0;
  const int64_t before = velmo::bench::Allocations();
  for (auto _ : state) {
    if (RDFromFileUser_Velmo(file.c_str()) != 1) state.SkipWithError("read failed");
    ++calls;
  }
  state.counters["allocs/call"] =
      static_cast<double>(velmo::bench::Allocations() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_ReadUserFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
