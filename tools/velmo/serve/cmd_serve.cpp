// velmo serve: the commissioning page on this machine, over the link the
// global options name. Its first line on standard output is the address to
// open; SIGINT or SIGTERM ends it and closes the link.
#include "tools/velmo/serve/cmd_serve.h"

#include <CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/pty.h"
#include "platform/random.h"
#include "sim/drive.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/connection.h"
#include "tools/velmo/fieldbus_option.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/serve/drive_service.h"
#include "tools/velmo/serve/page_server.h"
#include "tools/velmo/typed_input.h"
#include "velmo.h"
#include "velmo/jobs/jobs.h"

namespace velmo::tool {

namespace {

struct ServeOptions {
  std::string http = "127.0.0.1:0";
  bool open = false;
};

// "ADDRESS:PORT", the address an IPv4 one or [IPv6] in brackets.
bool ParseListen(const std::string& text, std::string* host, int* port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string h = text.substr(0, colon);
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  }
  int64_t number = 0;
  if (!ParseWholeNumber(text.substr(colon + 1), 0, 65535, false, &number)) return false;
  *host = h;
  *port = static_cast<int>(number);
  return true;
}

bool IsLoopback(const std::string& host) {
  return host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

// Opens the link again after the drive stopped answering.
bool Reconnect(const Options& options, const Connection& link) {
  ClosePort();
  if (WantsFieldbus(options)) {
    if (!OpenFieldbus(options)) return false;
  } else if (UsePort(link.Port(), options.baud, 1, 0, 0, nullptr) != 1) {
    return false;
  }
  // The drive that answers now may be another one: its model, mode, firmware
  // and serial number, which the conversions and the journal go by.
  return jobs::Refresh().ok();
}

int RunServe(const Options& options, const ServeOptions& serve) {
  if (IsOffline(options)) return Fail("serve needs a drive: --port N, --sim or --fieldbus");
  std::string host;
  int port = 0;
  if (!ParseListen(serve.http, &host, &port)) {
    return Fail("--http takes ADDRESS:PORT (such as 127.0.0.1:8080), not '" + serve.http + "'");
  }
  if (host == "localhost") host = "127.0.0.1";
  const std::string token = serve::NewToken();
  if (token.empty()) return Fail("the system's random source failed; no token for the page");
  platform::CatchTerminationSignals();
  Connection link;
  if (!link.Open(options)) return 1;
  if (!RefreshModelAndMode()) {
    std::fprintf(stderr, "velmo: serving anyway; the page shows the link as lost\n");
  }
  serve::DriveService drive([&options, &link] { return Reconnect(options, link); },
                            [&link] {
                              // A --sim drive gets a programming engine of its logic version.
                              if (sim::Drive* d = link.SimDrive()) {
                                d->AttachProgrammingEngine(sim::MakeProgrammingEngine(d->Config().logic));
                              }
                            });
  // Every change made from the page goes into the drive's change journal
  // (--journal DIR, --no-journal).
  drive.SetJournal([&options](const std::string& command) { return JournalFor(options, command); });
  serve::PageServer server(drive, token);
  std::string why;
  if (!server.Bind(host, port, &why)) return Fail(why);
  if (!IsLoopback(host)) {
    std::fprintf(stderr,
                 "velmo: warning: the page listens on %s, reachable from other machines; anyone "
                 "with the token can change the drive\n",
                 host.c_str());
  }
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  const std::string url =
      "http://" + shownHost + ":" + std::to_string(server.Port()) + "/?token=" + token;
  std::printf("%s\n", url.c_str());
  std::fflush(stdout);
  if (serve.open && !platform::OpenInBrowser(url)) {
    std::fprintf(stderr, "velmo: could not start a browser; open the address above\n");
  }
  std::thread listener([&server] { server.Run(); });
  platform::WaitForTerminationSignal();
  server.Stop();
  listener.join();
  std::fprintf(stderr, "velmo: stopped serving\n");
  return 0;
}

}  // namespace

void RegisterServeCommand(CLI::App& app, const Options& options) {
  auto serve = std::make_shared<ServeOptions>();
  CLI::App* command = AddCommand(
      app, {"serve", "[--http ADDRESS:PORT] [--open]",
            "the commissioning page in a web browser, on this machine"},
      [&options, serve] { return RunServe(options, *serve); });
  command->add_option("--http", serve->http,
                      "where to listen (default 127.0.0.1:0, loopback on a free port)");
  command->add_flag("--open", serve->open, "start the browser on the page's address");
}

}  // namespace velmo::tool
