// Applicability answers and the service reads, as a setup client uses them.
//
// BM_ParamEnabledOffline  every catalogue variable for an offline node (image
//                         and record only): time per answer.
// BM_SampleOverPty/W      one sample of PosFBMTrn (two register reads) over a
//                         pseudo-terminal; W = 1 paces the drive's line like
//                         19200 baud 8O1. samples_per_s is what a sampling or
//                         a watch of one variable can reach.
// BM_FaultEntryOverPty/W  one fault history entry (eight bytes, each selected
//                         through MTRAddress): the faults command reads 64.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/live_script.h"
#include "sim/pty_server.h"
#include "velmo.h"
#include "velmo/state/node_state.h"

namespace {

struct Rig {
  Rig(bool wireTiming, int32_t portNumber) : port(portNumber) {
    velmo::sim::PtyServer::Options options;
    options.wireTiming = wireTiming;
    drive.SetEepromDelayMs(0);
    velmo::sim::LiveScript script;
    velmo::sim::ParseLiveScript("87/2:ramp:0:3", &script, nullptr);
    drive.Script(script);
    server = std::make_unique<velmo::sim::PtyServer>(drive, options);
    ok = server->Start() &&
         velmo::platform::SetEnvironment("VELMO_COM" + std::to_string(port), server->DevicePath());
  }
  ~Rig() {
    if (server) server->Stop();
  }
  velmo::sim::Drive drive;
  std::unique_ptr<velmo::sim::PtyServer> server;
  int32_t port;
  bool ok = false;
};

Rig& DriveRig(bool wireTiming) {
  static Rig plain(false, 23);
  static Rig paced(true, 24);
  return wireTiming ? paced : plain;
}

void BM_ParamEnabledOffline(benchmark::State& state) {
  std::vector<std::string> names;
  for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
    char name[32] = {};
    if (GetVarName_Velmo(n, name)) names.push_back(name);
  }
  SetupOfflineNode_Velmo(2);
  // SelTQKParam below logic version 4 consults the firmware text.
  velmo::state::Nodes().firmwareVersionText = "3.2B";
  int64_t failures = 0;
  for (auto _ : state) {
    for (const std::string& name : names) {
      int32_t flag = 0;
      if (GetParamEnabled_Velmo(name.c_str(), 2, &flag) != 1) ++failures;
      benchmark::DoNotOptimize(flag);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_ParamEnabledOffline)->Unit(benchmark::kMicrosecond);

void BM_SampleOverPty(benchmark::State& state) {
  Rig& rig = DriveRig(state.range(0) != 0);
  if (!rig.ok || InitComPort(rig.port, 19200) != 1) {
    state.SkipWithError("cannot reach the virtual drive");
    return;
  }
  int64_t failures = 0;
  for (auto _ : state) {
    double mean = 0, spread = 0;
    if (GetParmMeanRMS_VelmoT("PosFBMTrn", 1, &mean, &spread) != 1) ++failures;
    benchmark::DoNotOptimize(mean);
  }
  InitComPort(0, 19200);
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleOverPty)->Arg(0)->Arg(1)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FaultEntryOverPty(benchmark::State& state) {
  Rig& rig = DriveRig(state.range(0) != 0);
  if (!rig.ok || InitComPort(rig.port, 19200) != 1) {
    state.SkipWithError("cannot reach the virtual drive");
    return;
  }
  int32_t entry = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < 8; ++i) {
      uint8_t fault = 0;
      GetFaultHistory_Velmo(entry, i, &fault);
      benchmark::DoNotOptimize(fault);
    }
    entry = (entry + 1) % 64;
  }
  InitComPort(0, 19200);
}
BENCHMARK(BM_FaultEntryOverPty)->Arg(0)->Arg(1)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
