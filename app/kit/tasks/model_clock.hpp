#pragma once
// What "now" is for a view model, and how it runs a step later. The
// application uses the system clock and Qt's timers; tests hand in a clock
// they move by hand, so no test waits for real seconds.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace tavrin_app {

class ModelClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~ModelClock() = default;
  virtual TimePoint now() const = 0;
  // Runs `step` once on the main thread after `delay`, unless `context` has
  // been destroyed by then. Steps never run inside this call.
  virtual void after(std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> step) = 0;
};

// The wall clock and QTimer; shared, it holds no state.
std::shared_ptr<ModelClock> systemClock();

}  // namespace tavrin_app
