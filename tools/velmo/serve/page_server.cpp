/*
 * Serves the commissioning page and its JSON interface over HTTP and turns each request into one
 * DriveService call. A request first passes Gate, which checks host, origin, token and body
 * length; only then does a handler from Routes parse its input, call the drive and send the Reply.
 * Stream keeps its connection open and pushes samples, transfer progress and link state until the
 * client leaves or Stop is called. Handlers run on the HTTP library's worker threads, so what
 * changes while serving is atomic, while host and port are fixed by Bind, which must succeed
 * before Run.
 */
#include "tools/velmo/serve/page_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/random.h"
#include "tools/velmo/serve/drive_service.h"
#include "tools/velmo/serve/web_assets.h"

namespace velmo::tool::serve {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Body limits: a parameter file has at most some 150 lines, so 64 KiB holds
// any; a variable's new value is a few bytes of JSON.
constexpr std::size_t kFileBodyLimit = 64 * 1024;
constexpr std::size_t kSmallBodyLimit = 4 * 1024;
// A programming file holds a flash image of at most 512 KiB as text.
constexpr std::size_t kProgramBodyLimit = 4 * 1024 * 1024;
// The stream: samples at a steady rate, sent in batches.
constexpr auto kSamplePeriod = std::chrono::milliseconds(40);  // 25 per second
// Batches bundle several samples into one write: at 40 ms per sample, a 100 ms batch usually
// carries three.
constexpr auto kBatchPeriod = std::chrono::milliseconds(100);
// Each name is sampled on every tick, so 8 names at 25 ticks per second already make 200 values
// per second on the drive's link.
constexpr std::size_t kMaxStreamNames = 8;
// Each open stream holds one of the server's few worker threads: a few pages
// may stream at once, and requests still find a thread.
constexpr int kMaxStreams = 3;

// Everything is forbidden first and then opened kind by kind, so an inline script or style added
// to the page would not run. connect-src 'self' is what lets the page call the interface and open
// the stream.
constexpr const char* kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void SendJson(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  // The replace handler swaps bytes that are not valid UTF-8 for a replacement character; with the
  // default one, dump would throw on such a text.
  res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  SendJson(res, MessageReply(status, message));
}

bool SameText(const std::string& a, const std::string& b) {
  // The token compare takes as long whatever the first differing byte.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Differences are gathered over the whole length without leaving the loop early; diff stays 0
    // only if every byte pair is equal.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

// Whatever is not a plain read counts as a change, so a method nobody thought of also needs the
// extra header in Gate.
bool IsChange(const std::string& method) { return method != "GET" && method != "HEAD"; }

// A host part that is an address written as digits (IPv4) or in brackets
// (IPv6): what a browser sends when no DNS name is involved.
bool IsAddressLiteral(const std::string& host) {
  if (!host.empty() && host.front() == '[') return host.back() == ']';
  if (host.empty()) return false;
  for (char c : host) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// Empty items are dropped, so "a,,b," gives a and b, and "," gives an empty list. Spaces are kept
// as part of a name.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// A body the library may read as a parameter file: text without NUL bytes.
bool IsTextBody(const std::string& body) {
  return !body.empty() && body.find('\0') == std::string::npos;
}

}  // namespace

// 16 random bytes become 32 hex digits, for example 0xa7 becomes "a7". The result is empty when
// the random source fails; the caller has to test for that, because PageServer takes its token as
// given.
std::string NewToken() {
  unsigned char bytes[16] = {};
  if (!platform::RandomBytes(bytes, sizeof bytes)) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

struct PageServer::Impl {
  Impl(DriveService& d, std::string t) : drive(d), token(std::move(t)) {}

  // Held by reference: the service must outlive the server.
  DriveService& drive;
  std::string token;
  httplib::Server http;
  std::string host;
  int port = 0;
  bool anyAddress = false;
  std::atomic<bool> stopping{false};
  // Shared by all streams, so ids rise within one stream but may skip numbers when several are
  // open.
  std::atomic<uint64_t> eventId{0};
  std::atomic<int> streams{0};
  // The common zero of the "t" values in all streams, on a clock that does not jump when the
  // system time is set.
  const Clock::time_point started = Clock::now();

  // Browsers do not keep cookies apart by port, so the port is part of the name; otherwise two
  // servers on one host would overwrite each other's token.
  std::string CookieName() const { return "velmo_token_" + std::to_string(port); }

  bool HostAllowed(const std::string& value) const {
    const std::string suffix = ":" + std::to_string(port);
    // The size test comes first: it rules out an empty name and keeps the subtraction after it
    // from wrapping below zero.
    if (value.size() <= suffix.size() ||
        value.compare(value.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return false;
    }
    const std::string name = value.substr(0, value.size() - suffix.size());
    if (anyAddress) return IsAddressLiteral(name);
    // An IPv6 host is bound without brackets, but a browser sends it with them: "::1" arrives as
    // "[::1]".
    if (name == host || (host.find(':') != std::string::npos && name == "[" + host + "]")) return true;
    return name == "localhost" && (host == "127.0.0.1" || host == "::1");
  }

  // Accepts the token as a Bearer header, for scripts, or as the cookie Gate sets on the first
  // load, for the page.
  bool HasToken(const httplib::Request& req) const {
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0 && SameText(auth.substr(7), token)) return true;
    const std::string cookies = req.get_header_value("Cookie");
    const std::string name = CookieName() + "=";
    std::size_t at = 0;
    // Walks the cookies from one ';' to the next, skipping leading blanks. The name holds no ';',
    // so a match ends at or before end and the length of the value cannot go below zero. A cookie
    // with the right name but a wrong value does not end the search.
    while (at < cookies.size()) {
      std::size_t end = cookies.find(';', at);
      if (end == std::string::npos) end = cookies.size();
      std::size_t first = cookies.find_first_not_of(' ', at);
      if (first != std::string::npos && first < end && cookies.compare(first, name.size(), name) == 0 &&
          SameText(cookies.substr(first + name.size(), end - first - name.size()), token)) {
        return true;
      }
      at = end + 1;
    }
    return false;
  }

  // A new route that takes a large body must be added here, or it gets the small limit.
  static std::size_t BodyLimit(const httplib::Request& req) {
    if (req.path == "/api/diff" || req.path == "/api/restore") return kFileBodyLimit;
    if (req.path == "/api/program") return kProgramBodyLimit;
    return kSmallBodyLimit;
  }

  // The access rules, before any handler runs and before a body is read.
  httplib::Server::HandlerResponse Gate(const httplib::Request& req, httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    // The host check comes first because the origin check below compares against this same header
    // and relies on it being one of the server's own names.
    if (!HostAllowed(req.get_header_value("Host"))) {
      Refuse(res, 403, "the Host header does not name this server");
      return R::Handled;
    }
    // A missing Origin is let through, since browsers leave it out of many plain reads and other
    // clients may not send it at all.
    if (req.has_header("Origin") &&
        req.get_header_value("Origin") != "http://" + req.get_header_value("Host")) {
      Refuse(res, 403, "requests from another origin are refused");
      return R::Handled;
    }
    // The one request that may bring its token in the address; it has to be handled before
    // HasToken, as the browser has no cookie yet.
    const bool firstLoad = req.method == "GET" && req.path == "/" && req.has_param("token");
    if (firstLoad) {
      if (!SameText(req.get_param_value("token"), token)) {
        Refuse(res, 401, "wrong token: open the address velmo serve printed");
        return R::Handled;
      }
      // The token becomes a cookie and leaves the address bar.
      res.status = 303;
      res.set_header("Set-Cookie", CookieName() + "=" + token + "; HttpOnly; SameSite=Strict; Path=/");
      res.set_header("Location", "/");
      return R::Handled;
    }
    if (!HasToken(req)) {
      Refuse(res, 401, "no token: open the address velmo serve printed");
      return R::Handled;
    }
    // An HTML form cannot add a header of its own, so the cookie alone is not enough to change
    // anything.
    if (IsChange(req.method) && req.get_header_value("X-Velmo-Request") != "1") {
      Refuse(res, 403, "a request that changes something needs the header X-Velmo-Request: 1");
      return R::Handled;
    }
    // A body must say its length first, so that its limit holds before any
    // of it is read; this server takes no chunked bodies.
    if (req.has_header("Transfer-Encoding")) {
      Refuse(res, 411, "a body needs Content-Length");
      return R::Handled;
    }
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      // At most 18 digits always fit in 64 bits, so std::stoull below cannot throw.
      const bool digits = !length.empty() && length.size() <= 18 &&
                          length.find_first_not_of("0123456789") == std::string::npos;
      if (!digits) {
        Refuse(res, 400, "malformed Content-Length");
        return R::Handled;
      }
      if (std::stoull(length) > BodyLimit(req)) {
        Refuse(res, 413, "the body is larger than this request takes (" +
                             std::to_string(BodyLimit(req)) + " bytes)");
        return R::Handled;
      }
    }
    // Unhandled means that the request passed and goes on to its route.
    return R::Unhandled;
  }

  void Routes() {
    http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Gate(req, res); });
    // Runs on the way out, so refusals from Gate carry these headers too.
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy", kSecurityPolicy);
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Referrer-Policy", "no-referrer");
      res.set_header("Cache-Control", "no-store");
    });
    // The library has one limit for all routes, so it is set to the largest; the tighter ones are
    // kept by BodyLimit in Gate.
    http.set_payload_max_length(kProgramBodyLimit);
    // Short, so that an idle connection soon gives its worker thread back.
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);

    http.Get(R"(/|/app\.js|/style\.css|/uplot\.js|/uplot\.css)",
             [](const httplib::Request& req, httplib::Response& res) {
               const WebAsset* asset = FindWebAsset(req.path);
               if (asset == nullptr) {
                 Refuse(res, 404, "no such file");
                 return;
               }
               res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
             });
    http.Get("/api/drive", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.Drive());
    });
    http.Get("/api/vars", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.Vars());
    });
    // The pattern limits names to 1 to 40 letters, digits and underscores; anything else finds no
    // route and does not reach the drive.
    http.Get(R"(/api/vars/([A-Za-z0-9_]{1,40}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               SendJson(res, drive.Var(req.matches[1]));
             });
    http.Put(R"(/api/vars/([A-Za-z0-9_]{1,40}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               // With exceptions switched off, a syntax error comes back as a discarded value and
               // is answered with 400.
               const json body = json::parse(req.body, nullptr, false);
               if (body.is_discarded()) {
                 Refuse(res, 400, "the body is not JSON");
                 return;
               }
               SendJson(res, drive.PutVar(req.matches[1], body));
             });
    http.Post("/api/store", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.StoreUser());
    });
    http.Get("/api/faults", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.Faults());
    });
    http.Post("/api/program", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string kind = req.get_param_value("kind");
      // Without mode the flash is programmed; a mere comparison has to be asked for with
      // mode=verify.
      const std::string mode = req.has_param("mode") ? req.get_param_value("mode") : "program";
      if ((kind != "isc" && kind != "i00") || (mode != "program" && mode != "verify")) {
        Refuse(res, 400, "give ?kind=isc|i00 and optionally &mode=program|verify");
        return;
      }
      if (!IsTextBody(req.body)) {
        Refuse(res, 400, "the body must be an .isc or .i00 file");
        return;
      }
      SendJson(res, drive.Program(req.body, kind == "isc", mode == "verify"));
    });
    http.Get("/api/motor", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.MotorData());
    });
    http.Post("/api/reset", [this](const httplib::Request&, httplib::Response& res) {
      SendJson(res, drive.Reset());
    });
    // Success sends the parameter file itself as a download; only a failure is answered as JSON.
    http.Get("/api/backup", [this](const httplib::Request&, httplib::Response& res) {
      std::string file, name;
      Reply failure;
      if (!drive.Backup(&file, &name, &failure)) {
        SendJson(res, failure);
        return;
      }
      res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
      res.set_content(file, "text/plain; charset=utf-8");
    });
    http.Post("/api/diff", [this](const httplib::Request& req, httplib::Response& res) {
      if (!IsTextBody(req.body)) {
        Refuse(res, 400, "the body must be a parameter file");
        return;
      }
      SendJson(res, drive.Diff(req.body));
    });
    http.Post("/api/restore", [this](const httplib::Request& req, httplib::Response& res) {
      if (!IsTextBody(req.body)) {
        Refuse(res, 400, "the body must be a parameter file");
        return;
      }
      const std::vector<std::string> only =
          req.has_param("only") ? SplitCommas(req.get_param_value("only")) : std::vector<std::string>{};
      // An empty list makes RestoreToDrive take the whole file, so "only=" or "only=," is refused
      // rather than widened from no variable to all of them.
      if (req.has_param("only") && only.empty()) {
        Refuse(res, 400, "only= names no variable");
        return;
      }
      SendJson(res, drive.Restore(req.body, only));
    });
    http.Get("/api/stream", [this](const httplib::Request& req, httplib::Response& res) { Stream(req, res); });
  }

  // Server-Sent Events: one event per sample ({"t": seconds, "values":
  // {...}}, numbered with id:), written in batches; the progress of a
  // transfer and the state of the link as events of their own.
  void Stream(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::string> names;
    Reply failure;
    const std::vector<std::string> typed = SplitCommas(req.get_param_value("names"));
    if (typed.empty() || typed.size() > kMaxStreamNames) {
      Refuse(res, 400, "names= takes 1 to " + std::to_string(kMaxStreamNames) + " variables");
      return;
    }
    // names comes back in the catalogue's spelling, and the keys of each sample use that, whatever
    // the client typed.
    if (!drive.StreamNames(typed, &names, &failure)) {
      SendJson(res, failure);
      return;
    }
    struct State {
      std::vector<std::string> names;
      Clock::time_point next;
      uint64_t progressSerial = 0;
      int link = -1;
      std::vector<double> values;
      std::string batch;
    };
    // The slot is claimed before it is checked, so two requests at once cannot both take the last
    // one: with 3 open, fetch_add returns 3 and the claim is given back. Once the provider is
    // installed, its release callback frees the slot, so nothing between here and there may return
    // early.
    if (streams.fetch_add(1) >= kMaxStreams) {
      streams.fetch_sub(1);
      Refuse(res, 503, "too many open streams; close another page first");
      return;
    }
    // The provider runs after Stream has returned, so what it keeps between batches lives on the
    // heap and is shared with the lambda.
    auto state = std::make_shared<State>();
    state->names = std::move(names);
    state->next = Clock::now();
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream", [this, state](std::size_t, httplib::DataSink& sink) {
          State& s = *state;
          s.batch.clear();
          const Clock::time_point batchEnd = Clock::now() + kBatchPeriod;
          // The time is tested before the sleep, so a batch may run past its end by one sample:
          // starting at 0 ms, samples fall at 0, 40, 80 and 120 ms.
          while (!stopping.load() && Clock::now() < batchEnd) {
            std::this_thread::sleep_until(s.next);
            const Clock::time_point now = Clock::now();
            s.next += kSamplePeriod;
            // A slow line does not build a backlog: the next sample is one
            // period from now.
            if (s.next < now) s.next = now + kSamplePeriod;
            bool lost = false;
            // Waits at most one period for the drive, so a running transfer costs this stream
            // samples but does not block it.
            const bool got = drive.Sample(s.names, kSamplePeriod, &s.values, &lost);
            // A failed read means down; a sample, or a busy drive whose link is up, means up;
            // otherwise the last state stands. It starts at -1, so the first known state is always
            // sent.
            const int link = lost ? 0 : (got || drive.LinkUp() ? 1 : s.link);
            if (link != s.link && link >= 0) {
              s.link = link;
              s.batch += std::string("event: link\ndata: {\"link\":") + (link ? "true" : "false") + "}\n\n";
            }
            // Looked at even when no sample was had, because the drive is busy exactly while a
            // transfer reports. Reports between two looks are merged into the latest.
            const JobProgress p = drive.Progress();
            if (p.serial != s.progressSerial) {
              s.progressSerial = p.serial;
              const json event = {{"job", p.job}, {"done", p.done}, {"total", p.total}, {"name", p.name}};
              s.batch += "event: progress\ndata: " + event.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
            }
            if (!got) continue;
            json values = json::object();
            for (std::size_t i = 0; i < s.names.size(); ++i) {
              const double v = s.values[i];
              // JSON has no NaN or infinity, so such a value is sent as null and the name keeps
              // its place.
              values[s.names[i]] = std::isfinite(v) ? json(v) : json(nullptr);
            }
            const double t = std::chrono::duration<double>(now - started).count();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.3f", t);
            s.batch += "id: " + std::to_string(++eventId) + "\ndata: {\"t\":" + stamp +
                       ",\"values\":" + values.dump() + "}\n\n";
          }
          // Closes the chunked answer properly, dropping the samples of the unfinished batch.
          if (stopping.load()) {
            sink.done();
            return false;
          }
          // A line starting with a colon is a comment in an event stream: the client ignores it,
          // but the write still shows whether the connection is alive.
          if (s.batch.empty()) s.batch = ": waiting\n\n";
          return sink.write(s.batch.data(), s.batch.size());
        },
        [this](bool) { streams.fetch_sub(1); });
  }
};

PageServer::PageServer(DriveService& drive, std::string token)
    : impl_(std::make_unique<Impl>(drive, std::move(token))) {
  // Routes are registered before the server can listen, so the routing tables do not change while
  // requests are served.
  impl_->Routes();
}

PageServer::~PageServer() { Stop(); }

// Port 0 lets the system choose. The port really bound is stored, since HostAllowed and CookieName
// are built from it. On failure *why gets the text for the user.
bool PageServer::Bind(const std::string& host, int port, std::string* why) {
  impl_->host = host;
  impl_->anyAddress = host == "0.0.0.0" || host == "::";
  if (port == 0) {
    const int bound = impl_->http.bind_to_any_port(host);
    if (bound <= 0) {
      *why = "cannot listen on " + host;
      return false;
    }
    impl_->port = bound;
    return true;
  }
  if (!impl_->http.bind_to_port(host, port)) {
    *why = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  impl_->port = port;
  return true;
}

int PageServer::Port() const { return impl_->port; }

// Blocks until Stop is called, from another thread or a handler.
void PageServer::Run() { impl_->http.listen_after_bind(); }

void PageServer::Stop() {
  // Set before the server is stopped, so that an open stream leaves its sampling loop at the next
  // check instead of finishing its batch.
  impl_->stopping.store(true);
  impl_->http.stop();
}

}  // namespace velmo::tool::serve
