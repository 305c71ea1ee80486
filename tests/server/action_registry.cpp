/*
 * Keeps the tables that map a module and action, or a plain path, to its handler. Changes take the
 * lock exclusively and lookups share it. Lookups return copies, so a handler runs without the lock
 * and stays usable if its entry is removed meanwhile.
 */
#include "server/action_registry.hpp"

#include <mutex>

namespace tavrin_test {

// The pointer leads into the request's parts and is valid only as long as they are.
const MultipartPart* ActionContext::part(std::string_view name) const {
  for (const auto& candidate : parts) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

void ActionRegistry::add(std::string module, std::string action, Action entry) {
  std::unique_lock lock(mutex_);
  actions_[{std::move(module), std::move(action)}] = std::move(entry);
}

void ActionRegistry::remove(const std::string& module, const std::string& action) {
  std::unique_lock lock(mutex_);
  actions_.erase({module, action});
}

std::optional<Action> ActionRegistry::find(const std::string& module,
                                           const std::string& action) const {
  std::shared_lock lock(mutex_);
  const auto it = actions_.find({module, action});
  if (it == actions_.end()) return std::nullopt;
  return it->second;
}

void PathRegistry::add(std::string path, PathRoute route) {
  std::unique_lock lock(mutex_);
  exact_[std::move(path)] = std::move(route);
}

void PathRegistry::add_prefix(std::string prefix, PathRoute route) {
  std::unique_lock lock(mutex_);
  prefixes_[std::move(prefix)] = std::move(route);
}

void PathRegistry::remove(const std::string& path_or_prefix) {
  std::unique_lock lock(mutex_);
  // Clears the name from both tables, whichever way it was added.
  exact_.erase(path_or_prefix);
  prefixes_.erase(path_or_prefix);
}

std::optional<PathRoute> PathRegistry::find(const std::string& path) const {
  std::shared_lock lock(mutex_);
  if (const auto it = exact_.find(path); it != exact_.end()) return it->second;
  const PathRoute* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& [prefix, route] : prefixes_) {
    // With `/a/` and `/a/b/` registered, `/a/b/c` goes to `/a/b/`. The null check lets an empty
    // prefix match too.
    if (path.starts_with(prefix) && (best == nullptr || prefix.size() > best_length)) {
      best = &route;
      best_length = prefix.size();
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace tavrin_test
