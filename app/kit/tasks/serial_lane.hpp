#pragma once
// Blocking work of one owner that must not overlap (a device that opens once:
// the old pipeline has to let go of it before the next one opens it) runs
// here, one job after the other in the order given, on a shared pool. The
// lane lives as long as any job or holder needs it, so an owner may go away
// and leave its last jobs (a teardown) behind without waiting for them.
// Results go back to the main thread through publishToMain (core_task.hpp).
#include <QPointer>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrin_app {

class SerialLane : public std::enable_shared_from_this<SerialLane> {
 public:
  // Made with std::make_shared only. Once `pool` is gone (the application
  // ended, and results it never delivered are let go), jobs run at once on
  // the thread that posts them.
  explicit SerialLane(QThreadPool& pool) : pool_(&pool) {}

  // Safe to call from any thread, also from a job of this lane.
  void post(std::function<void()> job);

 private:
  void drain();

  QPointer<QThreadPool> pool_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

}  // namespace tavrin_app
