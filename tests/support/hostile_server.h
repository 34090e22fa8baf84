// A TCP server on 127.0.0.1 (an ephemeral port) that answers every connection with whatever its
// script writes, byte by byte if it likes: a server that drips, never ends its headers or its
// body. The script gets a `send` that returns false once the client has gone (or the server is
// stopping), so every script is a bounded loop that also stops by itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class HostileServer {
 public:
  using Send = std::function<bool(std::string_view)>;
  // Runs once per connection, after the request's head has been read.
  using Script = std::function<void(const Send&)>;

  explicit HostileServer(Script script) : script_(std::move(script)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HostileServer() {
    stopping_ = true;
    thread_.join();
    ::close(listen_);
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  // Requests whose head has arrived.
  int requests() const { return requests_; }
  // Bytes the scripts managed to send.
  long long sent() const { return sent_; }

  // Scripts: pause `ms` milliseconds unless the server is stopping.
  bool pause(int ms) const {
    for (int i = 0; i < ms && !stopping_; i += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stopping_;
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // The request's head (bounded: 64 KB, 2 s).
      std::string head;
      char buf[4096];
      for (int i = 0; i < 100 && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536;
           ++i) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      ++requests_;
      Send send = [this, fd](std::string_view bytes) {
        while (!bytes.empty()) {
          if (stopping_) return false;
          pollfd q{fd, POLLOUT, 0};
          if (::poll(&q, 1, 20) <= 0) continue;
          ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n <= 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
          }
          sent_ += n;
          bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
      };
      script_(send);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  Script script_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::atomic<long long> sent_{0};
};

}  // namespace testing_support
