/*
 * Carries one HTTP request over a non-blocking socket, sleeping in poll() so that the deadline,
 * the idle timeout or an Abandon event can end each wait. exchange() builds an Exchange whose
 * run() parses the URL, connects, sets up TLS, sends and receives, in that order, and stops at the
 * first step that returns false with error_ filled in. Received bytes go to a ReplyParser, which
 * decides when the reply is complete or refused. The steps share the descriptor, the TLS objects
 * and one deadline counted from construction.
 */
#include "platform/http/exchange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace http {

// ---- URL ---------------------------------------------------------------------------------

std::string Url::server() const {
  // The brackets keep an IPv6 address apart from the port: "::1" with port 8080 gives
  // "[::1]:8080".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

bool parseUrl(const std::string& text, Url* out, std::string* error) {
  // Refusing these bytes before any splitting keeps CR and LF out of the path, which send() copies
  // as it is into the request line.
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) {
      *error = "the URL holds blanks or control characters";
      return false;
    }
  }
  Url u;
  std::size_t sep = text.find("://");
  if (sep == std::string::npos) {
    *error = "not a URL (no scheme://)";
    return false;
  }
  u.scheme = text.substr(0, sep);
  if (u.scheme != "http" && u.scheme != "https") {
    *error = "only http:// and https:// are allowed, not " + u.scheme + "://";
    return false;
  }
  std::size_t hostStart = sep + 3;
  std::size_t pathStart = text.find_first_of("/?#", hostStart);
  std::string hostPort = text.substr(
      hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
  if (hostPort.empty() || hostPort.find('@') != std::string::npos) {
    *error = "no usable host in the URL";
    return false;
  }
  std::string portText;
  // An IPv6 literal needs its own branch because its colons look like port separators; after the
  // bracket only ":port" or nothing may follow.
  if (hostPort[0] == '[') {
    std::size_t close = hostPort.find(']');
    if (close == std::string::npos) {
      *error = "no usable host in the URL";
      return false;
    }
    u.host = hostPort.substr(1, close - 1);
    std::string rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') {
        *error = "no usable host in the URL";
        return false;
      }
      portText = rest.substr(1);
    }
  } else {
    // With no colon, substr(0, npos) takes the whole text as the host. An unbracketed "::1" splits
    // into ":" and "1", and the colon left in the host gets it refused.
    std::size_t colon = hostPort.rfind(':');
    u.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) portText = hostPort.substr(colon + 1);
    if (u.host.find(':') != std::string::npos) {
      *error = "no usable host in the URL";
      return false;
    }
  }
  if (u.host.empty()) {
    *error = "no usable host in the URL";
    return false;
  }
  u.port = u.scheme == "https" ? 443 : 80;
  if (!portText.empty()) {
    if (portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
      *error = "the port \"" + portText + "\" is not a number from 1 to 65535";
      return false;
    }
    u.port = std::stoi(portText);
  }
  u.path = pathStart == std::string::npos ? "/" : text.substr(pathStart);
  if (std::size_t hash = u.path.find('#'); hash != std::string::npos) u.path.erase(hash);
  if (u.path.empty() || u.path[0] != '/') u.path = "/" + u.path;
  *out = std::move(u);
  return true;
}

// ---- Abandon ------------------------------------------------------------------------------

Abandon::Abandon() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Abandon::~Abandon() {
  if (fd_ >= 0) ::close(fd_);
}

// Nothing here reads the eventfd's counter back, so the descriptor stays readable from the first
// call on: a wait that starts later ends as well, and a second call changes nothing a waiter can
// see.
void Abandon::abandon() {
  std::uint64_t one = 1;
  if (fd_ >= 0) {
    ssize_t n = ::write(fd_, &one, sizeof one);
    (void)n;
  }
}

// The zero timeout makes this a mere look that leaves the event set for the exchange.
bool Abandon::abandoned() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// ---- The exchange -------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

// NaN fails the comparison and takes the fallback, like zero, negative and infinite values. The
// cap of an hour keeps the later conversion to microseconds within long long.
double sane(double s, double fallback) {
  return s > 0 && std::isfinite(s) ? std::min(s, 3600.0) : fallback;
}

// Reports the earliest queued error and clears the rest, because SSL_get_error also looks at this
// thread's queue and a stale entry would mislead it.
std::string tlsError() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "the TLS connection failed";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// Host names resolve on a thread of their own: getaddrinfo cannot be interrupted, and a slow
// resolver must not hold the exchange past its deadline. The thread outlives an exchange that
// gave up on it and then only frees what it holds.
struct Lookup {
  std::mutex m;
  int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int rc = 0;
  addrinfo* result = nullptr;
  // Runs when the last holder of the shared_ptr lets go, be it the exchange or the lookup thread,
  // so neither frees the list or closes doneFd under the other.
  ~Lookup() {
    if (result) ::freeaddrinfo(result);
    if (doneFd >= 0) ::close(doneFd);
  }
};

class Exchange {
 public:
  // The clock starts here, so name lookup, connecting, TLS and the transfer all draw on one
  // deadline. `req` is kept by reference and must outlive the object.
  Exchange(const Request& req, const Limits& limits, const Abandon* abandon)
      : req_(req),
        limits_(limits),
        abandonFd_(abandon ? abandon->fd() : -1),
        parser_(limits, req.method == "HEAD") {
    limits_.deadlineSeconds = sane(limits.deadlineSeconds, 10);
    limits_.connectTimeoutSeconds = sane(limits.connectTimeoutSeconds, 3);
    limits_.idleTimeoutSeconds = sane(limits.idleTimeoutSeconds, 5);
    start_ = Clock::now();
    deadline_ = start_ + std::chrono::microseconds(
                             static_cast<long long>(limits_.deadlineSeconds * 1e6));
  }
  // SSL_set_fd does not hand over the descriptor, so it is closed separately, after the SSL object
  // that refers to it is gone.
  ~Exchange() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
  }

  Result run() {
    Result r;
    std::string why;
    if (!parseUrl(req_.url, &url_, &why)) {
      r.error = "the URL " + req_.url + " is refused: " + why;
      return r;
    }
    server_ = url_.server();
    if (!connect() || !handshake() || !send() || !receive()) {
      r.error = error_;
      r.headBytes = parser_.headBytes();
      return r;
    }
    r.ok = true;
    r.headBytes = parser_.headBytes();
    r.reply = parser_.takeReply();
    return r;
  }

 private:
  bool failed(std::string why) {
    error_ = std::move(why);
    return false;
  }

  // Waits until fd_ is ready for `events`, within the idle timeout (or `timeout` seconds when
  // given) and the deadline. False (with error_) when the time is up or the exchange was
  // abandoned.
  bool wait(short events, const char* doing, double timeout = 0) {
    auto now = Clock::now();
    if (now >= deadline_) return overDeadline(doing);
    double idle = timeout > 0 ? timeout : limits_.idleTimeoutSeconds;
    auto idleEnd = now + std::chrono::microseconds(static_cast<long long>(idle * 1e6));
    // With an idle timeout of 5 s and 2 s left to the deadline, the wait ends after 2 s, and the
    // check below the loop then reports the deadline instead of an idle server.
    auto end = std::min(idleEnd, deadline_);
    for (;;) {
      now = Clock::now();
      if (now >= end) break;
      // The cast truncates, so without the added millisecond a remainder below 1 ms would become a
      // zero timeout and the loop would spin until `end`.
      long long ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
      pollfd p[2] = {{fd_, events, 0}, {abandonFd_, POLLIN, 0}};
      int n = ::poll(p, abandonFd_ >= 0 ? 2 : 1, static_cast<int>(std::min(ms, 60000LL)));
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed("no reply from " + server_ + " (poll: " + std::strerror(errno) + ")");
      }
      if (abandonFd_ >= 0 && (p[1].revents & POLLIN))
        return failed("the exchange with " + server_ + " was abandoned (the game is quitting)");
      // POLLERR and POLLHUP arrive unasked and count as ready too; the caller's next socket or TLS
      // call then finds out what happened.
      if (p[0].revents) return true;
    }
    if (Clock::now() >= deadline_) return overDeadline(doing);
    return failed("no reply from " + server_ + ": nothing for " + seconds(idle) + " while " +
                  doing);
  }

  bool overDeadline(const std::string& doing) {
    return failed(server_ + " did not answer in full within the deadline of " +
                  seconds(limits_.deadlineSeconds) + " (" + doing + ")");
  }

  bool connect() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_NUMERICHOST a name fails at once instead of going to a resolver, so a literal
    // address is settled here without a thread.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    std::string port = std::to_string(url_.port);
    std::shared_ptr<Lookup> lookup = std::make_shared<Lookup>();
    addrinfo* list = nullptr;
    if (::getaddrinfo(url_.host.c_str(), port.c_str(), &hints, &list) == 0) {
      lookup->result = list;
    } else {
      if (lookup->doneFd < 0) return failed("no reply from " + server_ + " (no event fd)");
      hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
      // The thread may still run after this Exchange is gone, so it captures copies and the shared
      // Lookup, never `this`.
      std::string host = url_.host;
      try {
        std::thread([lookup, host, port, hints] {
          addrinfo* res = nullptr;
          int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
          std::lock_guard lock(lookup->m);
          lookup->rc = rc;
          lookup->result = res;
          std::uint64_t one = 1;
          ssize_t n = ::write(lookup->doneFd, &one, sizeof one);
          (void)n;
        }).detach();
      } catch (const std::system_error& e) {
        return failed("no reply from " + server_ + " (cannot start the name lookup: " +
                      e.what() + ")");
      }
      fd_ = lookup->doneFd;  // wait() polls fd_; it is given back below
      bool ready = wait(POLLIN, "looking up the host name", limits_.connectTimeoutSeconds);
      // Must be reset before any return: Lookup owns doneFd, and ~Exchange would otherwise close
      // it a second time.
      fd_ = -1;
      if (!ready) return false;
      // This lock ends with the else block, before the same non-recursive mutex is taken again for
      // the address loop.
      std::lock_guard lock(lookup->m);
      if (lookup->rc != 0)
        return failed("no reply from " + server_ + " (the host name does not resolve: " +
                      ::gai_strerror(lookup->rc) + ")");
    }
    std::string lastError = "no address";
    std::lock_guard lock(lookup->m);
    for (addrinfo* a = lookup->result; a; a = a->ai_next) {
      int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        a->ai_protocol);
      if (fd < 0) {
        lastError = std::strerror(errno);
        continue;
      }
      fd_ = fd;
      int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
      if (rc != 0 && errno == EINPROGRESS) {
        if (!wait(POLLOUT, "connecting", limits_.connectTimeoutSeconds)) {
          // Running out of the connect timeout moves on to the next address, while the deadline
          // and an abandoned exchange end the whole attempt. They are told apart by words in
          // error_, so the messages of wait() and overDeadline() must keep "abandoned" and
          // "deadline".
          if (error_.find("abandoned") != std::string::npos ||
              error_.find("deadline") != std::string::npos)
            return false;
          lastError = "no connection within " + seconds(limits_.connectTimeoutSeconds);
          ::close(fd);
          fd_ = -1;
          continue;
        }
        // Being writable only means that the attempt has ended; SO_ERROR says how. Copying it into
        // errno lets the strerror below serve immediate and delayed failures alike.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        rc = soError == 0 ? 0 : -1;
        errno = soError;
      }
      if (rc == 0) {
        // send() writes head and body separately, and without TCP_NODELAY the second small write
        // could be held back until the first is acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
      }
      lastError = std::strerror(errno);
      ::close(fd);
      fd_ = -1;
    }
    return failed("no reply from " + server_ + " (cannot connect: " + lastError + ")");
  }

  bool handshake() {
    if (url_.scheme != "https") return true;
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) return failed("no reply from " + server_ + " (" + tlsError() + ")");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);
    // In this mode SSL_connect itself fails on a chain that does not verify or on a name other
    // than the one given to SSL_set1_host; a client without it would complete the handshake
    // anyway.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1)
      return failed("no reply from " + server_ + " (" + tlsError() + ")");
    // The name travels in the first handshake message, so a server with several sites can pick the
    // matching certificate; it has to be set before SSL_connect.
    SSL_set_tlsext_host_name(ssl_, url_.host.c_str());
    // The certificate must name the host we asked for.
    SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(ssl_, url_.host.c_str()) != 1)
      return failed("no reply from " + server_ + " (" + tlsError() + ")");
    for (;;) {
      int rc = SSL_connect(ssl_);
      if (rc == 1) return true;
      // On a non-blocking socket the handshake stops whenever it lacks input or buffer room. The
      // loop waits for the direction OpenSSL names and calls SSL_connect again to resume.
      int e = SSL_get_error(ssl_, rc);
      if (e == SSL_ERROR_WANT_READ) {
        if (!wait(POLLIN, "setting up TLS")) return false;
      } else if (e == SSL_ERROR_WANT_WRITE) {
        if (!wait(POLLOUT, "setting up TLS")) return false;
      } else {
        long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK)
          return failed(server_ + " is refused: its certificate does not check out (" +
                        X509_verify_cert_error_string(verify) + ")");
        return failed("no reply from " + server_ + " (TLS: " + tlsError() + ")");
      }
    }
  }

  // Sends all of `data`; false with error_.
  bool sendAll(std::string_view data) {
    while (!data.empty()) {
      // Successful writes never pass through wait(), so the deadline needs its own check on each
      // round.
      if (Clock::now() >= deadline_) return overDeadline("sending the request");
      if (ssl_) {
        // The 1 MiB cap keeps the length within int. After a WANT result `data` is unchanged, so
        // the retry repeats the same buffer and length, as SSL_write requires.
        int n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        int e = SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_READ) {
          if (!wait(POLLIN, "sending the request")) return false;
        } else if (e == SSL_ERROR_WANT_WRITE) {
          if (!wait(POLLOUT, "sending the request")) return false;
        } else {
          return failed("no reply from " + server_ + " (sending: " + tlsError() + ")");
        }
        continue;
      }
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait(POLLOUT, "sending the request")) return false;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A send that returns 0 sets no errno, so EPIPE supplies the text.
        return failed("no reply from " + server_ + " (sending: " +
                      std::strerror(n < 0 ? errno : EPIPE) + ")");
      }
    }
    return true;
  }

  bool send() {
    std::string head = req_.method + " " + url_.path + " HTTP/1.1\r\nHost: " +
                       (url_.host.find(':') != std::string::npos ? "[" + url_.host + "]"
                                                                 : url_.host);
    if ((url_.scheme == "http" && url_.port != 80) || (url_.scheme == "https" && url_.port != 443))
      head += ":" + std::to_string(url_.port);
    // "identity" matches ReplyParser::headComplete(), which refuses any other content encoding.
    head += "\r\nConnection: close\r\nAccept-Encoding: identity\r\n";
    for (const auto& [k, v] : req_.headers) {
      // A line break would end this header early and begin another line of the request. Since
      // sendAll() has not run yet, a refusal leaves nothing sent.
      if ((k + v).find_first_of("\r\n") != std::string::npos)
        return failed("the request header " + k + " holds a line break; not sent");
      head += k + ": " + v + "\r\n";
    }
    if (!req_.body.empty() || req_.method == "POST" || req_.method == "PUT")
      head += "Content-Length: " + std::to_string(req_.body.size()) + "\r\n";
    head += "\r\n";
    return sendAll(head) && sendAll(req_.body);
  }

  // One read: >0 bytes, 0 at the end of the stream, <0 on error (error_ set).
  long readSome(char* buf, std::size_t cap) {
    for (;;) {
      // A server that always has data ready would never let the code reach wait(), so the deadline
      // is checked before every read.
      if (Clock::now() >= deadline_) {
        overDeadline(std::string("reading ") + parser_.reading());
        return -1;
      }
      if (ssl_) {
        // Reading comes before polling because OpenSSL may already hold decrypted bytes that
        // poll() on the socket cannot see.
        int n = SSL_read(ssl_, buf, static_cast<int>(cap));
        if (n > 0) return n;
        int e = SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e == SSL_ERROR_WANT_READ) {
          if (!wait(POLLIN, (std::string("reading ") + parser_.reading()).c_str())) return -1;
        } else if (e == SSL_ERROR_WANT_WRITE) {
          if (!wait(POLLOUT, (std::string("reading ") + parser_.reading()).c_str())) return -1;
        } else if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
          return 0;  // closed without a TLS close: the parser decides whether that is a cut
        } else {
          failed("no reply from " + server_ + " (TLS: " + tlsError() + ")");
          return -1;
        }
        continue;
      }
      ssize_t n = ::recv(fd_, buf, cap, 0);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait(POLLIN, (std::string("reading ") + parser_.reading()).c_str())) return -1;
        continue;
      }
      failed("no reply from " + server_ + " (" + std::strerror(errno) + ")");
      return -1;
    }
  }

  bool receive() {
    char buf[4096];
    for (;;) {
      long n = readSome(buf, sizeof buf);
      if (n < 0) return false;
      // The end of the stream completes only a body that is delimited by closing; a reply cut
      // anywhere else fails. A reply complete by its own framing returns at once, without waiting
      // for the server to close.
      ReplyParser::State s = n == 0 ? parser_.finish()
                                    : parser_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
      if (s == ReplyParser::State::Done) return true;
      if (s == ReplyParser::State::Failed)
        return failed(server_ + " sent a reply that is refused: " + parser_.error());
    }
  }

  const Request& req_;
  Limits limits_;
  int abandonFd_;
  ReplyParser parser_;
  Url url_;
  std::string server_;
  Clock::time_point start_, deadline_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string error_;
};

// SSL_write may raise SIGPIPE on a connection the server closed (plain sends use
// MSG_NOSIGNAL): the exchange's thread blocks it, and takes one that arrived before unblocking.
class NoSigpipe {
 public:
  NoSigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~NoSigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec zero{0, 0};
    // The zero timeout collects only signals already pending, and the -1 for none left ends the
    // loop. Restoring the mask first would deliver them.
    while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
};

}  // namespace

Result exchange(const Request& request, const Limits& limits, const Abandon* abandon) {
  // Declared outside the try block, so SIGPIPE is still blocked while the Exchange is destroyed,
  // also when an exception unwinds it.
  NoSigpipe guard;
  try {
    return Exchange(request, limits, abandon).run();
  } catch (const std::exception& e) {
    Result r;
    r.error = std::string("the exchange with ") + request.url + " failed: " + e.what();
    return r;
  }
}

}  // namespace http
