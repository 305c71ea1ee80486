#pragma once
// Listener objects the core refers to by number: kept alive from the moment a
// handle is handed to the core until the core frees it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tavrin_app::binding {

template <class T>
class XbindHandleMap {
 public:
  std::uint64_t insert(std::shared_ptr<T> object) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t handle = next_++;
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  std::shared_ptr<T> get(std::uint64_t handle) const {
    const std::lock_guard lock(mutex_);
    const auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  // False when the handle is unknown.
  bool remove(std::uint64_t handle) {
    std::shared_ptr<T> released;  // dropped after the lock is let go
    const std::lock_guard lock(mutex_);
    const auto found = objects_.find(handle);
    if (found == objects_.end()) return false;
    released = std::move(found->second);
    objects_.erase(found);
    return true;
  }

  std::size_t size() const {
    const std::lock_guard lock(mutex_);
    return objects_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<T>> objects_;
  std::uint64_t next_ = 1;
};

}  // namespace tavrin_app::binding
