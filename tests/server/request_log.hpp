#pragma once
// Everything clients sent, for tests to assert on. Safe to read from the test
// thread while the server's threads append.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "server/http_message.hpp"

namespace tavrin_test {

class RequestLog {
 public:
  void record(const HttpRequest& request);

  std::vector<HttpRequest> all() const;
  std::size_t size() const;
  std::optional<HttpRequest> last() const;
  // Requests of the entry script for one action (mod=<module>/<action>).
  std::vector<HttpRequest> for_action(std::string_view module, std::string_view action) const;
  // Requests whose path equals `path`.
  std::vector<HttpRequest> for_path(std::string_view path) const;
  void clear();

  // Blocks until at least `count` requests are logged or `timeout` passes;
  // returns whether the count was reached.
  bool wait_for_size(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::vector<HttpRequest> filtered(const std::function<bool(const HttpRequest&)>& keep) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<HttpRequest> requests_;
};

}  // namespace tavrin_test
