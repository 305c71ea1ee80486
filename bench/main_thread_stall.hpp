#pragma once
// The longest time the main thread was not free while it ran: a precise
// 1 ms tick that notes every gap beyond it. Make it on the main thread right
// before the work, and read it once the work is done: the gap still open
// when it is read counts too (the last step ran since the last tick).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace tavrin_bench {

class MainThreadStall {
 public:
  MainThreadStall() {
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    tick_.start(1);
  }
  double longestMs() const {
    const qint64 open = clock_.nsecsElapsed() - last_;
    return static_cast<double>(std::max(longest_, open)) / 1e6;
  }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  QTimer tick_;
};

// Turns the event loop until `done` or a minute has passed; false on time-out.
template <class Done>
bool turnUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace tavrin_bench
