#include "tasks/timer_source.hpp"

#include <QCoreApplication>
#include <QTimer>

namespace tavrin_app {

namespace {

class SystemTimers final : public TimerSource {
 public:
  Clock::time_point now() const override { return Clock::now(); }

  // Qt owns the timer; a cancelled one still fires but finds its flag down.
  // That keeps cancelling safe from inside the call itself.
  std::unique_ptr<ScheduledCall> after(std::chrono::milliseconds delay,
                                       std::function<void()> call) override {
    auto pending = std::make_shared<bool>(true);
    QTimer::singleShot(delay, QCoreApplication::instance(), [pending, call = std::move(call)] {
      if (*pending) call();
    });
    return std::make_unique<ScheduledCall>(std::move(pending));
  }
};

}  // namespace

std::shared_ptr<TimerSource> systemTimers() { return std::make_shared<SystemTimers>(); }

}  // namespace tavrin_app
