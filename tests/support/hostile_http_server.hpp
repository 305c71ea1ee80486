#pragma once
// A loopback HTTP server that misbehaves on purpose: each request gets a
// status line and headers at once, then a body made chunk by chunk as it is
// sent (endless, trickling, or merely large), so the server itself holds
// almost nothing. One thread per connection; a peer that goes away or
// `stop()` ends a connection at its next chunk. Plain POSIX, no Qt, so that
// the core's tests and the application's can both use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tavrin_test {

struct HostileAnswer {
  std::string status_line = "HTTP/1.1 200 OK";
  // Extra header lines, each ending in "\r\n" (a Content-Length among them,
  // when wanted); the body otherwise ends when the connection closes.
  std::string headers;
  // The body's chunk number `index`; nothing ends the body.
  std::function<std::optional<std::string>(std::size_t index)> chunk;
  // Waited before every chunk after the first.
  std::chrono::milliseconds pause{0};
};

class HostileHttpServer {
 public:
  using Answers = std::function<HostileAnswer(const std::string& path)>;

  explicit HostileHttpServer(Answers answers) : answers_(std::move(answers)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~HostileHttpServer() { stop(); }
  HostileHttpServer(const HostileHttpServer&) = delete;
  HostileHttpServer& operator=(const HostileHttpServer&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Requests whose headers were read, connections still sending, and the
  // body bytes handed to the network.
  int requests() const { return requests_.load(); }
  int open_connections() const { return open_.load(); }
  std::size_t body_bytes_sent() const { return body_bytes_.load(); }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& worker : workers_) worker.join();
  }

 private:
  void acceptLoop() {
    while (true) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      const std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(connection);
        return;
      }
      workers_.emplace_back([this, connection] { serve(connection); });
    }
  }

  // Waits `pause` unless the server stops first; false once it stops.
  bool waitFor(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, pause, [this] { return stopping_; });
  }

  bool stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }

  // A peer that reads nothing keeps the send waiting: it looks up now and
  // then whether the server stops.
  bool sendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (stopping()) return false;
        continue;
      }
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void serve(int connection) {
    ++open_;
    const timeval tick{.tv_sec = 0, .tv_usec = 100'000};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto pathStart = request.find(' ');
    const auto pathEnd = request.find(' ', pathStart + 1);
    if (pathStart != std::string::npos && pathEnd != std::string::npos) {
      ++requests_;
      const HostileAnswer answer = answers_(request.substr(pathStart + 1, pathEnd - pathStart - 1));
      bool going = sendAll(
          connection, answer.status_line + "\r\nConnection: close\r\n" + answer.headers + "\r\n");
      for (std::size_t index = 0; going; ++index) {
        if (index > 0 && !waitFor(answer.pause)) break;
        const auto chunk = answer.chunk ? answer.chunk(index) : std::nullopt;
        if (!chunk) break;
        going = sendAll(connection, *chunk);
        if (going) body_bytes_ += chunk->size();
      }
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
    --open_;
  }

  Answers answers_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<int> open_{0};
  std::atomic<std::size_t> body_bytes_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread acceptor_;
  std::list<std::thread> workers_;
};

}  // namespace tavrin_test
