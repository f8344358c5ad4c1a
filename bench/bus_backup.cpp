// Whole-bus backups through the velmo tool, as a user runs them.
//
//   BM_SerialBus: eight virtual drives on eight ports of one velmo-sim --bus
//     process, each line paced like a real 19200 baud line (--wire-timing).
//     ratio = time of "bus backup" over all eight / time over one port
//     (the ports are worked at once, one process each: target at most 1.3).
//   BM_FieldbusBus: N virtual nodes served by our motion library (--sim
//     --sim-bus). ratio = time over N nodes / (N x time over one node)
//     (the nodes share one controller and are worked in turn: target at most 1.05).
//
// VELMO_SIM_TOOL and VELMO_TOOL may name the programs; by default they are
// the ones of this build tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/sim_process.h"
#include "platform/environment.h"

namespace {

namespace fs = std::filesystem;

std::string Tool() {
  std::string tool;
  if (velmo::platform::GetEnvironment("VELMO_TOOL", &tool) && !tool.empty()) return tool;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / "tools" / "velmo" / "velmo").string();
}

fs::path Scratch(const std::string& stem) {
  const fs::path folder = fs::temp_directory_path() / ("velmo-bench-bus-" + stem);
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  return folder;
}

// Seconds one run of the tool takes; negative when it failed.
double Timed(const std::string& env, const std::string& args, const fs::path& dir) {
  std::error_code error;
  fs::remove_all(dir, error);
  const std::string command = env + " '" + Tool() + "' " + args + " bus backup '" + dir.string() +
                              "' > /dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return status == 0 ? took.count() : -1;
}

std::string Layout(int drives, int model) {
  std::string layout;
  for (int i = 1; i <= drives; ++i) {
    layout += (layout.empty() ? "" : ",") + std::to_string(i) + ":" + std::to_string(model);
  }
  return layout;
}

void BM_SerialBus(benchmark::State& state) {
  constexpr int kDrives = 8;
  velmo::bench::SimProcess sim("bus-serial", "--bus " + Layout(kDrives, 28) + " --wire-timing");
  if (!sim.Ready()) {
    state.SkipWithError("velmo-sim did not start");
    return;
  }
  // The link file holds every port's VELMO_COMn=PATH line.
  std::string env = "env";
  std::ifstream in(sim.Path("link"));
  for (std::string line; std::getline(in, line);) env += " '" + line + "'";
  const fs::path folder = Scratch("serial");
  double one = 0, all = 0;
  for (auto _ : state) {
    one = Timed(env, "--port 1", folder / "one");
    all = Timed(env, "--port 1-" + std::to_string(kDrives), folder / "all");
    state.SetIterationTime(one + all);
  }
  if (one <= 0 || all <= 0) state.SkipWithError("a backup failed");
  state.counters["one_s"] = one;
  state.counters["all_s"] = all;
  state.counters["drives"] = kDrives;
  state.counters["ratio"] = one > 0 ? all / one : 0;
  std::error_code error;
  fs::remove_all(folder, error);
}
BENCHMARK(BM_SerialBus)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FieldbusBus(benchmark::State& state) {
  const int drives = static_cast<int>(state.range(0));
  const std::string sim = "--sim --sim-bus " + Layout(drives, 28);
  const fs::path folder = Scratch("fieldbus");
  double one = 0, all = 0;
  for (auto _ : state) {
    one = Timed("env", sim + " --fieldbus 1", folder / "one");
    all = Timed("env", sim + " --fieldbus 1-" + std::to_string(drives), folder / "all");
    state.SetIterationTime(one + all);
  }
  if (one <= 0 || all <= 0) state.SkipWithError("a backup failed");
  state.counters["one_s"] = one;
  state.counters["all_s"] = all;
  state.counters["drives"] = drives;
  state.counters["ratio"] = one > 0 ? all / (drives * one) : 0;
  std::error_code error;
  fs::remove_all(folder, error);
}
BENCHMARK(BM_FieldbusBus)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
