// velmo serve with a page left open on its live stream.
//
// BM_PageOnStream/S   a client that does what an open page does for S
//                     seconds: the live stream of four variables (VBus, IFB,
//                     VelFB, HSTemp) and the drive header every 2 s, the drive
//                     on a pseudo-terminal paced like 19200 baud 8O1.
//                     events_per_s: samples the stream delivered per second
//                     (each carries all four values); rss_start_kB: the
//                     process's resident memory once the stream runs (after
//                     the first tenth of the run); rss_growth_kB: its growth
//                     from there to the end, which stays flat when nothing
//                     accumulates per event.
// The full run is ten minutes: --benchmark_filter=BM_PageOnStream/600; /30 is
// the short one.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "tools/velmo/serve/drive_service.h"
#include "tools/velmo/serve/page_server.h"
#include "velmo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kPort = 25;

// VmRSS of this process in kB, 0 when unknown.
double ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(4096, '\n');
  }
  return 0;
}

struct Rig {
  Rig() {
    velmo::sim::PtyServer::Options options;
    options.wireTiming = true;
    drive = std::make_unique<velmo::sim::Drive>(velmo::sim::DriveConfig{});
    pty = std::make_unique<velmo::sim::PtyServer>(*drive, options);
    ok = pty->Start() &&
         velmo::platform::SetEnvironment("VELMO_COM" + std::to_string(kPort), pty->DevicePath()) &&
         UsePort(kPort, 19200, 1, 0, 0, nullptr) == 1;
    int32_t value = 0;
    ok = ok && GetModelOnline_Velmo(&value) == 1 && GetModeOnline_Velmo(&value) == 1;
    token = velmo::tool::serve::NewToken();
    service = std::make_unique<velmo::tool::serve::DriveService>([] { return false; });
    server = std::make_unique<velmo::tool::serve::PageServer>(*service, token);
    std::string why;
    ok = ok && server->Bind("127.0.0.1", 0, &why);
    if (ok) listener = std::thread([this] { server->Run(); });
  }
  ~Rig() {
    if (server) server->Stop();
    if (listener.joinable()) listener.join();
    ClosePort();
    if (pty) pty->Stop();
  }
  std::unique_ptr<velmo::sim::Drive> drive;
  std::unique_ptr<velmo::sim::PtyServer> pty;
  std::unique_ptr<velmo::tool::serve::DriveService> service;
  std::unique_ptr<velmo::tool::serve::PageServer> server;
  std::thread listener;
  std::string token;
  bool ok = false;
};

void BM_PageOnStream(benchmark::State& state) {
  Rig rig;
  if (!rig.ok) {
    state.SkipWithError("no virtual drive or server");
    return;
  }
  const auto seconds = std::chrono::seconds(state.range(0));
  const httplib::Headers auth = {{"Authorization", "Bearer " + rig.token}};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + seconds;
    const Clock::time_point settled = start + seconds / 10;
    std::atomic<bool> done{false};
    // The page's header refresh.
    std::thread header([&] {
      httplib::Client client("127.0.0.1", rig.server->Port());
      while (!done.load()) {
        client.Get("/api/drive", auth);
        for (int i = 0; i < 20 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    httplib::Client client("127.0.0.1", rig.server->Port());
    client.set_read_timeout(5, 0);
    int64_t events = 0;
    int64_t eventsAtSettled = -1;
    double rssSettled = 0;
    std::string tail;
    client.Get("/api/stream?names=VBus,IFB,VelFB,HSTemp", auth,
               [&](const char* data, std::size_t size) {
                 // Counts "id: " at line starts, across chunk boundaries.
                 std::string text = tail + std::string(data, size);
                 for (std::size_t at = text.find("\nid: "); at != std::string::npos;
                      at = text.find("\nid: ", at + 1)) {
                   ++events;
                 }
                 tail = text.size() > 4 ? text.substr(text.size() - 4) : text;
                 const Clock::time_point now = Clock::now();
                 if (eventsAtSettled < 0 && now >= settled) {
                   eventsAtSettled = events;
                   rssSettled = ResidentKb();
                 }
                 return now < end;
               });
    done.store(true);
    header.join();
    const double rssEnd = ResidentKb();
    const double measured = std::chrono::duration<double>(Clock::now() - settled).count();
    state.counters["events_per_s"] = static_cast<double>(events - eventsAtSettled) / measured;
    state.counters["rss_start_kB"] = rssSettled;
    state.counters["rss_growth_kB"] = rssEnd - rssSettled;
  }
}
BENCHMARK(BM_PageOnStream)->Arg(30)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
