#pragma once
// Blocking core calls leave the main thread here, and their results come back
// through one door: a queued call on the application object that first checks
// whether the model that asked still exists. A model that is gone changes
// nothing; a model never sees a result on any thread but the main one.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrin_app {

// The outcome of one blocking call: its value, or what it threw.
template <class T>
class CoreResult {
 public:
  static CoreResult success(T value) { return CoreResult(std::move(value)); }
  static CoreResult failure(std::exception_ptr error) { return CoreResult(std::move(error)); }

  bool ok() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  const std::exception_ptr& error() const { return error_; }

 private:
  explicit CoreResult(T value) : value_(std::move(value)) {}
  explicit CoreResult(std::exception_ptr error) : error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

// Calls that return nothing report std::monostate.
template <class Work>
using CoreValueOf = std::conditional_t<std::is_void_v<std::invoke_result_t<Work&>>, std::monostate,
                                       std::invoke_result_t<Work&>>;

template <class Work>
CoreResult<CoreValueOf<Work>> runCaught(Work& work) {
  using Value = CoreValueOf<Work>;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
      work();
      return CoreResult<Value>::success(std::monostate{});
    } else {
      return CoreResult<Value>::success(work());
    }
  } catch (...) {
    return CoreResult<Value>::failure(std::current_exception());
  }
}

// Runs `step` on the main thread later, unless `owner` is gone by then. Safe
// to call from any thread.
template <class Owner, class Step>
void publishToMain(QPointer<Owner> owner, Step step) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [owner = std::move(owner), step = std::make_shared<Step>(std::move(step))] {
        if (owner) (*step)(*owner);
      },
      Qt::QueuedConnection);
}

template <class Owner, class Work, class Publish>
struct Job {
  QPointer<Owner> owner;
  Work work;
  Publish publish;

  void run() {
    auto result = std::make_shared<CoreResult<CoreValueOf<Work>>>(runCaught(work));
    publishToMain(std::move(owner), [publish = std::move(publish), result](Owner& target) mutable {
      publish(target, std::move(*result));
    });
  }
};

// Runs `work` on `pool`, then `publish(owner, result)` on the main thread if
// `owner` still exists. `owner` must live on the main thread.
template <class Owner, class Work, class Publish>
void runCoreTask(QThreadPool& pool, Owner* owner, Work work, Publish publish) {
  // The pool takes copyable jobs only; work may hold move-only handles.
  auto job = std::make_shared<Job<Owner, Work, Publish>>(
      Job<Owner, Work, Publish>{QPointer<Owner>(owner), std::move(work), std::move(publish)});
  pool.start([job] { job->run(); });
}

}  // namespace tavrin_app
