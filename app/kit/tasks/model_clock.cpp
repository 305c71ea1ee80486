/*
 * Hands out one clock, built on first use, that reads system time and leaves delayed steps to
 * QTimer.
 */
#include "tasks/model_clock.hpp"

#include <QTimer>
#include <utility>

namespace tavrin_app {

namespace {

class SystemClock final : public ModelClock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
  void after(std::chrono::milliseconds delay, QObject* context,
             std::function<void()> step) override {
    // Even a delay of 0 waits for the event loop, so the caller finishes first.
    QTimer::singleShot(delay, context, std::move(step));
  }
};

}  // namespace

std::shared_ptr<ModelClock> systemClock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace tavrin_app
