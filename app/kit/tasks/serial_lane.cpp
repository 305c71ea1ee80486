#include "tasks/serial_lane.hpp"

#include <utility>

namespace tavrin_app {

void SerialLane::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A lane that is draining picks the job up itself: one thread per lane.
    if (std::exchange(draining_, true)) return;
  }
  if (!pool_) {
    drain();
    return;
  }
  pool_->start([lane = shared_from_this()] { lane->drain(); });
}

void SerialLane::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace tavrin_app
