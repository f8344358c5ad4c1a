// Motor data sequences against a velmo-sim process with --wire-timing and a
// feedback device of either generation (Arg 1 or 2).
//
// BM_ReadBlock         Read_TQKMDB: 384 motor memory bytes at 19200 baud, a
//                      10 ms pause before each.
// BM_WriteVerifyBlock  Write_Verify_TQKMDB of a block that differs from the
//                      device's in 8 words (the two blocks take turns), the
//                      EEPROM port driven at 115200 baud.
//
// Counters:
//   wire_ratio   time taken over the time the sequence must take: each
//                exchange's three bytes of 11 bits at the link speed it ran
//                at, plus the device pauses the sequence prescribes. 1.0 is
//                a link with no cost of its own.
//   cpu_share    this process's processor time over the time taken (the
//                drive runs in its own process).
//   exchanges_19200, exchanges_115200, pauses_ms  per iteration.
//   extra_us_per_exchange  the time beyond wire and pauses, per exchange.
//
// velmo-sim is taken from the build tree beside this program, or from the
// environment variable VELMO_SIM.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "commvelmo.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/platform_state.h"
#include "platform/serial.h"
#include "velmo.h"

namespace {

constexpr int32_t kPort = 23;
constexpr double kBitsPerExchange = 3 * 11;

// The system port, counting register requests by the baud rate they went at.
class CountingPort : public velmo::platform::SerialPort {
 public:
  CountingPort(std::unique_ptr<velmo::platform::SerialPort> port, std::map<uint32_t, int64_t>* counts)
      : port_(std::move(port)), counts_(counts) {}
  bool Apply(const velmo::platform::SerialSettings& s) override {
    const bool ok = port_->Apply(s);
    if (ok) baud_ = s.baud;
    return ok;
  }
  bool SetTimeouts(const velmo::platform::SerialTimeouts& t) override { return port_->SetTimeouts(t); }
  bool ClearError(velmo::platform::SerialStatus* s) override { return port_->ClearError(s); }
  bool ClearErrorBeforeSend(velmo::platform::SerialStatus* s) override { return port_->ClearErrorBeforeSend(s); }
  bool Write(const uint8_t* data, uint32_t size) override {
    const bool ok = port_->Write(data, size);
    if (ok && size == 2) ++(*counts_)[baud_];
    return ok;
  }
  int ReadByte(uint8_t* byte) override { return port_->ReadByte(byte); }
  bool Read(uint8_t* d, uint32_t n, uint32_t* got, uint32_t w) override { return port_->Read(d, n, got, w); }
  bool FlushOutput() override { return port_->FlushOutput(); }

 private:
  std::unique_ptr<velmo::platform::SerialPort> port_;
  std::map<uint32_t, int64_t>* counts_;
  uint32_t baud_ = 19200;
};

std::string SimProgram() {
  std::string named;
  if (velmo::platform::GetEnvironment("VELMO_SIM", &named) && !named.empty()) return named;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / "sim" / "velmo-sim").string();
}

// velmo-sim in its own process, stopped at the end.
class SimProcess {
 public:
  explicit SimProcess(int generation) {
    folder_ = std::filesystem::temp_directory_path() / ("velmo-md-bench-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(generation));
    std::filesystem::create_directories(folder_);
    const std::string link = (folder_ / "link").string();
    const std::string pid = (folder_ / "pid").string();
    const std::string command = "'" + SimProgram() + "' --wire-timing --firmware 3.2N --feedback gen" +
                                std::to_string(generation) + " --link-file '" + link +
                                "' >/dev/null 2>&1 & echo $! > '" + pid + "'";
    if (std::system(command.c_str()) != 0) return;
    for (int i = 0; i < 100 && device_.empty(); ++i) {
      std::ifstream in(link);
      std::string line;
      if (std::getline(in, line) && !line.empty()) device_ = line;
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream p(pid);
    p >> pid_;
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  const std::string& Device() const { return device_; }

 private:
  std::filesystem::path folder_;
  std::string device_;
  pid_t pid_ = 0;
};

// The library connected to a fresh velmo-sim through the counting port.
struct Rig {
  explicit Rig(int generation) : sim(generation) {
    if (sim.Device().empty()) return;
    velmo::platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), sim.Device());
    velmo::platform::SetSerialOpener([this](int32_t n) -> std::unique_ptr<velmo::platform::SerialPort> {
      auto port = velmo::platform::OpenSystemSerialPort(n);
      if (!port) return nullptr;
      return std::make_unique<CountingPort>(std::move(port), &counts);
    });
    ok = InitComPort(kPort, 19200) == 1;
  }
  ~Rig() {
    InitComPort(0, 19200);
    velmo::platform::SetSerialOpener(nullptr);
  }
  SimProcess sim;
  std::map<uint32_t, int64_t> counts;
  bool ok = false;
};

struct Figures {
  double wallS = 0, cpuS = 0, wireS = 0, pausesS = 0;
  int64_t slow = 0, fast = 0;
};

template <typename Step>
void Measure(benchmark::State& state, Rig& rig, Step step) {
  Figures f;
  for (auto _ : state) {
    rig.counts.clear();
    const uint64_t pausesBefore = velmo::platform::PausedMsTotal();
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    if (!step()) {
      state.SkipWithError("the sequence failed");
      return;
    }
    f.wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    f.cpuS += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    f.pausesS += static_cast<double>(velmo::platform::PausedMsTotal() - pausesBefore) / 1000.0;
    for (const auto& [baud, n] : rig.counts) {
      f.wireS += static_cast<double>(n) * kBitsPerExchange / baud;
      (baud == 115200 ? f.fast : f.slow) += n;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wire_ratio"] = f.wireS + f.pausesS > 0 ? f.wallS / (f.wireS + f.pausesS) : 0;
  state.counters["cpu_share"] = f.wallS > 0 ? f.cpuS / f.wallS : 0;
  state.counters["exchanges_19200"] = static_cast<double>(f.slow) / n;
  state.counters["exchanges_115200"] = static_cast<double>(f.fast) / n;
  state.counters["pauses_ms"] = f.pausesS * 1000.0 / n;
  // What is left over, per exchange: the link's and the line's own latency.
  const double exchanges = static_cast<double>(f.slow + f.fast);
  state.counters["extra_us_per_exchange"] = exchanges > 0 ? (f.wallS - f.wireS - f.pausesS) * 1e6 / exchanges : 0;
}

void BM_ReadBlock(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  if (!rig.ok) {
    state.SkipWithError("cannot reach velmo-sim");
    return;
  }
  std::array<int32_t, 384> block{};
  Measure(state, rig, [&] { return Read_TQKMDB(block.data()) == 1; });
}
BENCHMARK(BM_ReadBlock)->Arg(1)->Arg(2)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteVerifyBlock(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  std::array<int32_t, 384> blocks[2]{};
  if (!rig.ok || Read_TQKMDB(blocks[0].data()) != 1) {
    state.SkipWithError("cannot reach velmo-sim");
    return;
  }
  // Eight words changed, each pair's sum kept so that the block stays valid.
  blocks[1] = blocks[0];
  for (int k = 0; k < 8; ++k) {
    const std::size_t at = static_cast<std::size_t>(2 * (20 * k + 3));
    blocks[1][at] = (blocks[0][at] + 1) % 256;
    blocks[1][at + 1] = (blocks[0][at + 1] + 255) % 256;
  }
  int turn = 1;
  Measure(state, rig, [&] {
    int32_t retries = 0, index = 0, readBack = 0, expected = 0;
    const int32_t status = Write_Verify_TQKMDB(blocks[turn].data(), &retries, &index, &readBack, &expected);
    turn = 1 - turn;
    return status == 1;
  });
}
BENCHMARK(BM_WriteVerifyBlock)->Arg(1)->Arg(2)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
