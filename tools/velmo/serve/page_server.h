// The commissioning page's web server: the page's files, its JSON interface
// and the live stream, behind the access rules of a server that can change
// hardware:
//   - every request carries the token (the first page load's ?token= becomes
//     an HttpOnly, SameSite=Strict cookie; scripts send Authorization:
//     Bearer TOKEN): otherwise 401;
//   - Host names the address listened on (no DNS rebinding), an Origin, when
//     sent, this server's own origin: otherwise 403;
//   - a request that changes something carries X-Velmo-Request: 1, which a
//     cross-site form cannot send: otherwise 403; no CORS headers are sent;
//   - bodies are limited to what each endpoint takes: otherwise 413;
//   - every answer forbids framing and inline script (Content-Security-Policy).
#pragma once

#include <memory>
#include <string>

namespace velmo::tool::serve {

class DriveService;

class PageServer {
 public:
  PageServer(DriveService& drive, std::string token);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds host:port (port 0: a free one). False with *why on failure.
  bool Bind(const std::string& host, int port, std::string* why);
  int Port() const;
  // Serves until Stop; call from one thread.
  void Run();
  // Ends Run and every open stream; from any thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A fresh random token for the page's address (32 hex digits), or empty when
// the system's random source fails.
std::string NewToken();

}  // namespace velmo::tool::serve
