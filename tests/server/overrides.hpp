#pragma once
// Scripted answers for tests: per action of the entry script or per plain path,
// change what the server would answer, or answer something else entirely.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/http_message.hpp"

namespace tavrin_test {

// A chain of redirect answers before the request reaches its final target.
struct RedirectChain {
  int hops = 1;              // redirect answers in a row (the first from the scripted route)
  unsigned status = 302;     // 301, 302, 303, 307 or 308
  std::string final_origin;  // e.g. another server's base_url(); empty: this server
  std::string final_target;  // path and query; empty: the original request's target
};

// Unset members leave the server's own answer as it is, so `{.delay = 200ms}`
// delays the normal answer and `{.gzip = true}` compresses it.
struct Override {
  std::optional<unsigned> status{};
  std::optional<std::string> body{};  // any bytes; when set the handler does not run
  HeaderList headers{};               // added, replacing same-named ones (Content-Type too)
  bool gzip = false;                  // gzip the body, Content-Encoding: gzip
  std::chrono::milliseconds delay{0};
  bool drop_connection = false;  // close the connection without any answer
  std::optional<RedirectChain> redirect{};
  std::optional<int> times{};  // requests it applies to; unset: every request
};

// The front of a queue of entries with an optional `times` count: spent entries
// are dropped first, and the one taken counts down, leaving at zero.
template <class Entry>
std::optional<Entry> take_counted(std::deque<Entry>& queue) {
  while (!queue.empty() && queue.front().times && *queue.front().times <= 0) queue.pop_front();
  if (queue.empty()) return std::nullopt;
  Entry entry = queue.front();
  if (queue.front().times && --*queue.front().times <= 0) queue.pop_front();
  return entry;
}

// Overrides queue per route: the first live one applies and counts down; an
// override whose count reaches zero leaves the queue, so `times = 1` scripts
// exactly the next request.
class OverrideTable {
 public:
  void add_for_action(const std::string& module, const std::string& action, Override entry);
  void add_for_path(const std::string& path, Override entry);
  void clear_action(const std::string& module, const std::string& action);
  void clear_path(const std::string& path);
  void clear();

  std::optional<Override> take_for_action(const std::string& module, const std::string& action);
  std::optional<Override> take_for_path(const std::string& path);

 private:
  std::optional<Override> take(const std::string& key);

  std::mutex mutex_;
  std::map<std::string, std::deque<Override>> queues_;
};

}  // namespace tavrin_test
