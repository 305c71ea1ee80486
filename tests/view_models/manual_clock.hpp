#pragma once
// A clock that moves only when the test says so: delayed steps run in due
// order while it advances, on the calling (main) thread.
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "tasks/model_clock.hpp"

namespace tavrin_test::support {

class ManualClock final : public tavrin_app::ModelClock {
 public:
  explicit ManualClock(TimePoint start) : now_(start) {}

  TimePoint now() const override { return now_; }
  void after(std::chrono::milliseconds delay, QObject* context,
             std::function<void()> step) override {
    steps_.push_back({now_ + delay, order_++, QPointer<QObject>(context), std::move(step)});
  }

  // Steps waiting for their time.
  std::size_t pending() const { return steps_.size(); }

  void advance(std::chrono::milliseconds by) {
    const TimePoint until = now_ + by;
    while (true) {
      const auto next =
          std::min_element(steps_.begin(), steps_.end(), [](const auto& l, const auto& r) {
            return l.due != r.due ? l.due < r.due : l.order < r.order;
          });
      if (next == steps_.end() || next->due > until) break;
      Step step = std::move(*next);
      steps_.erase(next);
      now_ = step.due;
      if (step.context) step.run();
    }
    now_ = until;
  }

 private:
  struct Step {
    TimePoint due;
    std::size_t order;
    QPointer<QObject> context;
    std::function<void()> run;
  };

  TimePoint now_;
  std::size_t order_ = 0;
  std::vector<Step> steps_;
};

}  // namespace tavrin_test::support
