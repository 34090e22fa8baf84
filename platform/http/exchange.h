// One HTTP/1.1 exchange (a request and its reply) over http:// or https://, bounded in time and
// memory: it ends by its deadline whatever the server does (drips one byte a second, never
// ends its headers, sends an endless body), holds no more of the reply than the limits
// (reply.h), and can be abandoned from another thread, which makes it return at once.
//
//   auto stop = std::make_shared<http::Abandon>();
//   worker:  http::Result r = http::exchange({"GET", url, {{"Accept", "application/json"}}},
//                                            limits, stop.get());
//   quitting: stop->abandon();   // the worker's exchange returns now; join it
//
// https:// verifies the server's certificate against the system's authorities and its name.
// Redirects are not followed. One connection per exchange (Connection: close).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/http/reply.h"

namespace http {

// scheme://host[:port][/path]; only plain http and https with a host, no user info, no blanks
// or control characters.
struct Url {
  std::string scheme;  // "http" or "https"
  std::string host;    // "127.0.0.1", "cfg.example", "::1"
  int port = 0;
  std::string path;  // "/config?x=1" ("/" when empty), fragment dropped
  // host:port as a message names the server.
  std::string server() const;
};
bool parseUrl(const std::string& text, Url* out, std::string* error);

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct Result {
  // A complete reply arrived within the limits (whatever its status).
  bool ok = false;
  Reply reply;
  // Why not, naming the server: "no reply from 127.0.0.1:8080 (cannot connect: Connection
  // refused)", "127.0.0.1:8080 did not finish its reply within 10 s (reading the headers)"...
  std::string error;
  // Head bytes the server sent before the end (or the refusal); never over the limit.
  std::size_t headBytes = 0;
};

// Ends an exchange in flight from another thread. Thread-safe; abandoning twice is fine.
class Abandon {
 public:
  Abandon();
  ~Abandon();
  Abandon(const Abandon&) = delete;
  Abandon& operator=(const Abandon&) = delete;
  void abandon();
  bool abandoned() const;
  // Readable once abandoned (for poll).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Runs on the calling thread until the reply is complete, refused, the deadline passes or
// `abandon` fires. Never throws.
Result exchange(const Request& request, const Limits& limits, const Abandon* abandon = nullptr);

}  // namespace http
