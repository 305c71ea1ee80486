#pragma once
// Shared pieces of the session tests: time that moves only when the test says
// so, and private home, data and settings folders for the keyring and the
// settings store.
#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tasks/timer_source.hpp"

namespace session_test {

using std::chrono::milliseconds;

class FakeTimers final : public tavrin_app::TimerSource {
 public:
  Clock::time_point now() const override { return now_; }

  std::unique_ptr<tavrin_app::ScheduledCall> after(milliseconds delay,
                                                   std::function<void()> call) override {
    auto pending = std::make_shared<bool>(true);
    calls_.push_back({now_ + delay, delay, pending, std::move(call)});
    requested_.push_back(delay);
    return std::make_unique<tavrin_app::ScheduledCall>(std::move(pending));
  }

  // Every delay asked for, in order, cancelled ones included.
  const std::vector<milliseconds>& requested() const { return requested_; }

  std::size_t pending() {
    dropCancelled();
    return calls_.size();
  }

  // The delay of the call that would run next.
  std::optional<milliseconds> nextDelay() {
    const auto next = earliest();
    if (next == calls_.end()) return std::nullopt;
    return next->delay;
  }

  // Moves time to the earliest pending call and runs it; false when none is.
  bool fireNext() {
    const auto next = earliest();
    if (next == calls_.end()) return false;
    now_ = next->due;
    auto call = std::move(next->call);
    calls_.erase(next);
    call();
    return true;
  }

  // Moves time on, running every call that falls due on the way.
  void advance(milliseconds by) {
    const auto until = now_ + by;
    for (auto next = earliest(); next != calls_.end() && next->due <= until; next = earliest()) {
      fireNext();
    }
    now_ = until;
  }

 private:
  struct Call {
    Clock::time_point due;
    milliseconds delay;
    std::shared_ptr<bool> pending;
    std::function<void()> call;
  };

  void dropCancelled() {
    std::erase_if(calls_, [](const Call& call) { return !*call.pending; });
  }

  std::vector<Call>::iterator earliest() {
    dropCancelled();
    return std::min_element(calls_.begin(), calls_.end(),
                            [](const Call& a, const Call& b) { return a.due < b.due; });
  }

  Clock::time_point now_ = Clock::time_point(std::chrono::hours(1000));
  std::vector<Call> calls_;
  std::vector<milliseconds> requested_;
};

// HOME, XDG_DATA_HOME and XDG_CONFIG_HOME in a folder of the test's own; set
// before the first session or keyring exists.
class PrivateFolders {
 public:
  PrivateFolders() {
    qputenv("HOME", dir_.filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
  }
  bool valid() const { return dir_.isValid(); }

 private:
  QTemporaryDir dir_;
};

// Every test starts from an empty settings store.
inline void clearSettings() {
  QSettings settings;
  settings.clear();
  settings.sync();
}

}  // namespace session_test
