#pragma once
// Time as the view models see it: "now" and one-shot calls on the main thread
// after a delay. The application uses the steady clock and Qt's timers; tests
// hand in a source whose time moves only when they say so, so no test ever
// waits for a retry, a refresh or a poll interval.
#include <chrono>
#include <functional>
#include <memory>

namespace tavrin_app {

// A pending call. Dropping the handle cancels it; a call already running is
// not affected, so a call may drop its own handle.
class ScheduledCall {
 public:
  explicit ScheduledCall(std::shared_ptr<bool> pending) : pending_(std::move(pending)) {}
  ~ScheduledCall() { *pending_ = false; }
  ScheduledCall(const ScheduledCall&) = delete;
  ScheduledCall& operator=(const ScheduledCall&) = delete;

 private:
  std::shared_ptr<bool> pending_;
};

class TimerSource {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~TimerSource() = default;
  virtual Clock::time_point now() const = 0;
  // Runs `call` on the main thread once `delay` has passed, unless the handle
  // has been dropped by then. Call on the main thread only.
  virtual std::unique_ptr<ScheduledCall> after(std::chrono::milliseconds delay,
                                               std::function<void()> call) = 0;
};

// The steady clock and Qt's single-shot timers.
std::shared_ptr<TimerSource> systemTimers();

}  // namespace tavrin_app
