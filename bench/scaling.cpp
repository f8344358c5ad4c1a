// Value scaling speed: raw -> engineering -> raw for every register variable
// of the catalogue, and the heap allocations a conversion makes (counted by
// replacing the global allocation functions in this program).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/scaling.h"

namespace {

struct Sample {
  int32_t datatype;
  int32_t raw;
};

// Every catalogue variable with a register and a conversion both ways, with
// its initial image value.
std::vector<Sample> CatalogueSamples() {
  std::vector<Sample> samples;
  for (const velmo::online::RegEntry& e : velmo::online::Map().Entries()) {
    const velmo::catalogue::Descriptor* d = velmo::Lib().catalogue.FindVar(e.name);
    if (d == nullptr) continue;
    int32_t raw = 0;
    if (velmo::EngineeringToRawWith(d->datatype, 1, 31, 1.0, velmo::DriveInputs{3, 5}, &raw) !=
        1) {
      continue;
    }
    samples.push_back({d->datatype, e.slots[1]});
  }
  return samples;
}

void Report(benchmark::State& state, std::size_t perIteration, int64_t allocations) {
  const auto conversions = static_cast<double>(state.iterations() * perIteration * 2);
  state.counters["conversions/s"] = benchmark::Counter(conversions, benchmark::Counter::kIsRate);
  state.counters["allocs/conversion"] = static_cast<double>(allocations) / conversions;
}

// The arithmetic alone, with the drive inputs given.
void BM_ScalingArithmetic(benchmark::State& state) {
  const std::vector<Sample> samples = CatalogueSamples();
  const velmo::DriveInputs inputs{3, 5};
  const int64_t before = velmo::bench::Allocations();
  for (auto _ : state) {
    for (const Sample& s : samples) {
      double v = 0;
      int32_t raw = 0;
      benchmark::DoNotOptimize(velmo::RawToEngineeringWith(s.datatype, 1, 31, s.raw, inputs, &v));
      benchmark::DoNotOptimize(velmo::EngineeringToRawWith(s.datatype, 1, 31, v, inputs, &raw));
      benchmark::DoNotOptimize(raw);
    }
  }
  Report(state, samples.size(), velmo::bench::Allocations() - before);
}
BENCHMARK(BM_ScalingArithmetic);

// The conversions of an offline node: the logic version from the node's
// record. DeadBand also asks the drive for motor memory byte 511, here with
// no link open, so that read fails at once.
void BM_ScalingOfflineNode(benchmark::State& state) {
  velmo::state::Nodes().At(1)->logicVersion = 3;
  const std::vector<Sample> samples = CatalogueSamples();
  const int64_t before = velmo::bench::Allocations();
  for (auto _ : state) {
    for (const Sample& s : samples) {
      double v = 0;
      int32_t raw = 0;
      benchmark::DoNotOptimize(velmo::RawToEngineering(s.datatype, 1, 31, s.raw, 1, &v));
      benchmark::DoNotOptimize(velmo::EngineeringToRaw(s.datatype, 1, 31, v, 1, &raw));
      benchmark::DoNotOptimize(raw);
    }
  }
  Report(state, samples.size(), velmo::bench::Allocations() - before);
}
BENCHMARK(BM_ScalingOfflineNode);

}  // namespace

BENCHMARK_MAIN();
