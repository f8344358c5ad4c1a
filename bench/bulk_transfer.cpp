// Whole-set transfers against a velmo-sim process whose line is paced like a
// real 19200 baud 8O1 line (--wire-timing).
//
// For each transfer: the register exchanges it made (counted from the drive's
// trace), its wall time, and the time a plain client needs on the same drive
// in the same run for the same number of exchanges (two bytes written, the
// reply awaited with poll and read), plus the waits the link must make: 6 ms
// after each EEPROM cell read request. The EEPROM's write completion is waited
// for by polling register 58, so those polls are exchanges like any other.
//
//   ratio      transfer time / (plain client time + mandated waits)
//   cpu_share  the process's processor time over the wall time of the transfer
//
// VELMO_SIM_TOOL may name the velmo-sim program; by default it is the one
// of this build tree.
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
#include <thread>

#include "bench/support/sim_process.h"
#include "commvelmo.h"
#include "platform/environment.h"
#include "platform/serial.h"
#include "velmo.h"

namespace {

constexpr int32_t kPort = 23;
constexpr int32_t kBaud = 19200;
constexpr double kEepromReadWaitS = 0.006;

// The register exchanges the drive has traced so far.
struct Counts {
  long exchanges = 0;
  long eepromReads = 0;  // cell read requests: register 20 written with 2
};
Counts Traced(const velmo::bench::SimProcess& sim) {
  Counts c;
  std::ifstream in(sim.Path("trace"));
  for (std::string line; std::getline(in, line);) {
    if (line.find("velmo-sim: read") == 0 || line.find("velmo-sim: write") == 0) ++c.exchanges;
    if (line.find("write  20 = 0x02") != std::string::npos) ++c.eepromReads;
  }
  return c;
}

// A velmo-sim process with its line paced and every exchange traced.
velmo::bench::SimProcess& Sim() {
  static velmo::bench::SimProcess sim("bulk", "--wire-timing --trace");
  return sim;
}

// n register reads of register 30 on the same drive, without the link.
double PlainClientSeconds(long n) {
  std::unique_ptr<velmo::platform::SerialPort> port = velmo::platform::OpenSerialPort(kPort);
  if (!port) return 0;
  velmo::platform::SerialSettings settings;
  settings.baud = kBaud;
  if (!port->Apply(settings)) return 0;
  const uint8_t request[2] = {60, 0x55};
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    uint8_t reply = 0;
    uint32_t got = 0;
    if (!port->Write(request, 2) || !port->Read(&reply, 1, &got, 300) || got != 1) return 0;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
  long exchanges = 0;
  long eepromReads = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  int32_t status = 0;
};

bool Connect() { return InitComPort(kPort, kBaud) == 1; }

Figures Measure(int32_t (*transfer)()) {
  Figures f;
  const Counts before = Traced(Sim());
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  f.status = transfer();
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  const Counts after = Traced(Sim());
  f.exchanges = after.exchanges - before.exchanges;
  f.eepromReads = after.eepromReads - before.eepromReads;
  return f;
}

void RunTransfer(benchmark::State& state, int32_t (*prepare)(), int32_t (*transfer)()) {
  if (!Sim().Ready() ||
      !velmo::platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), Sim().Device())) {
    state.SkipWithError("cannot start velmo-sim --wire-timing");
    return;
  }
  Figures best;
  double bestPlain = 0;
  for (auto _ : state) {
    if (!Connect()) {
      state.SkipWithError("cannot open the link");
      return;
    }
    if (prepare != nullptr && prepare() != 1) {
      state.SkipWithError("preparing read failed");
      return;
    }
    const Figures f = Measure(transfer);
    InitComPort(0, kBaud);
    if (f.status != 1) {
      state.SkipWithError(("transfer failed with " + std::to_string(f.status)).c_str());
      return;
    }
    const double plain = PlainClientSeconds(f.exchanges);
    if (plain <= 0) {
      state.SkipWithError("plain client failed");
      return;
    }
    state.SetIterationTime(f.seconds);
    if (best.seconds == 0 || f.seconds < best.seconds) best = f;
    if (bestPlain == 0 || plain < bestPlain) bestPlain = plain;
  }
  const double reference = bestPlain + kEepromReadWaitS * static_cast<double>(best.eepromReads);
  state.counters["exchanges"] = static_cast<double>(best.exchanges);
  state.counters["eeprom_reads"] = static_cast<double>(best.eepromReads);
  state.counters["transfer_s"] = best.seconds;
  state.counters["plain_s"] = bestPlain;
  state.counters["reference_s"] = reference;
  state.counters["ratio"] = reference > 0 ? best.seconds / reference : 0;
  state.counters["cpu_share"] = best.seconds > 0 ? best.cpuSeconds / best.seconds : 0;
}

void BM_RDFromDriveUser(benchmark::State& state) {
  RunTransfer(state, nullptr, RDFromDriveUser_Velmo);
}
// The EEPROM is read into the image first, so the write stores what is there.
void BM_WRToNVUser(benchmark::State& state) {
  RunTransfer(state, RDFromNVUser_Velmo, WRToNVUser_Velmo);
}
BENCHMARK(BM_RDFromDriveUser)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WRToNVUser)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
