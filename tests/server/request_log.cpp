/*
 * Keeps a copy of each recorded request in one mutex-guarded vector and hands out copies, so a
 * result a test holds does not change as more arrive. record appends and wakes wait_for_size; the
 * action and path queries go through filtered, which locks for them.
 */
#include "server/request_log.hpp"

#include <string>

#include "server/dispatcher.hpp"

namespace tavrin_test {

void RequestLog::record(const HttpRequest& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();
}

std::vector<HttpRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t RequestLog::size() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::optional<HttpRequest> RequestLog::last() const {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) return std::nullopt;
  return requests_.back();
}

std::vector<HttpRequest> RequestLog::filtered(
    const std::function<bool(const HttpRequest&)>& keep) const {
  // The mutex is not recursive and stays held while keep runs, so keep must not call back into
  // this log.
  std::lock_guard lock(mutex_);
  std::vector<HttpRequest> result;
  for (const auto& request : requests_) {
    if (keep(request)) result.push_back(request);
  }
  return result;
}

std::vector<HttpRequest> RequestLog::for_action(std::string_view module,
                                                std::string_view action) const {
  const std::string mod = std::string(module) + "/" + std::string(action);
  return filtered([&](const HttpRequest& request) {
    return request.path == kEntryScriptPath && request.param("mod") == mod;
  });
}

std::vector<HttpRequest> RequestLog::for_path(std::string_view path) const {
  return filtered([&](const HttpRequest& request) { return request.path == path; });
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool RequestLog::wait_for_size(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting and after each wake-up, so a count already reached
  // returns at once and a spurious wake-up does not end the wait.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace tavrin_test
