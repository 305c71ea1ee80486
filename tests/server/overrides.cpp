/*
 * Queues scripted answers under one key per action or path and hands out the next one for a
 * request. Entries join at the back, and both public take functions go through take(), which reads
 * from the front. One mutex guards the map throughout, so tests can add entries while requests are
 * served.
 */
#include "server/overrides.hpp"

namespace tavrin_test {
namespace {

// Actions and paths share one map; a path always starts with '/', an action key never does.
std::string action_key(const std::string& module, const std::string& action) {
  return module + "/" + action;
}

}  // namespace

void OverrideTable::add_for_action(const std::string& module, const std::string& action,
                                   Override entry) {
  std::lock_guard lock(mutex_);
  queues_[action_key(module, action)].push_back(std::move(entry));
}

void OverrideTable::add_for_path(const std::string& path, Override entry) {
  std::lock_guard lock(mutex_);
  queues_[path].push_back(std::move(entry));
}

void OverrideTable::clear_action(const std::string& module, const std::string& action) {
  std::lock_guard lock(mutex_);
  queues_.erase(action_key(module, action));
}

void OverrideTable::clear_path(const std::string& path) {
  std::lock_guard lock(mutex_);
  queues_.erase(path);
}

void OverrideTable::clear() {
  std::lock_guard lock(mutex_);
  queues_.clear();
}

std::optional<Override> OverrideTable::take_for_action(const std::string& module,
                                                       const std::string& action) {
  // Must not lock here, since take() locks the same mutex and it is not recursive.
  return take(action_key(module, action));
}

std::optional<Override> OverrideTable::take_for_path(const std::string& path) { return take(path); }

std::optional<Override> OverrideTable::take(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = queues_.find(key);
  if (it == queues_.end()) return std::nullopt;
  auto entry = take_counted(it->second);
  // Nothing left means the key can go. A queue whose last entry was just taken stays, empty, until
  // the next request.
  if (!entry) queues_.erase(it);
  return entry;
}

}  // namespace tavrin_test
