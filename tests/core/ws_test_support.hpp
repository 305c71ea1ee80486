#pragma once
// Shared pieces of the live connection tests: a listener that records, a clock
// that only counts, one engine thread that is stopped and joined on scope exit,
// and a trusted test CA.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"

namespace ws_test {

using namespace std::chrono_literals;
using tavrin_core::net::ws::WsEvent;

inline constexpr auto kWait = 30s;  // upper bound for things that happen at once

class RecordingListener final : public tavrin_core::net::ws::WsListener {
 public:
  // Runs on the engine's thread after the event is recorded.
  std::function<void(const WsEvent&)> hook;

  void on_event(WsEvent event) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    changed_.notify_all();
    if (hook) hook(event);
  }

  std::vector<WsEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::size_t count_of(std::size_t index) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& event : events_) count += event.index() == index ? 1 : 0;
    return count;
  }

  template <class Alternative>
  std::size_t count() const {
    return count_of(WsEvent::Value(Alternative{}).index());
  }

  bool wait_until(const std::function<bool(const std::vector<WsEvent>&)>& done,
                  std::chrono::milliseconds timeout = kWait) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
  }

  template <class Alternative>
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = kWait) const {
    const auto index = WsEvent::Value(Alternative{}).index();
    return wait_until(
        [&](const std::vector<WsEvent>& events) {
          std::size_t seen = 0;
          for (const auto& event : events) seen += event.index() == index ? 1 : 0;
          return seen >= count;
        },
        timeout);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<WsEvent> events_;
};

// Counts time instead of passing it. Every slice is recorded; `pauses()` sums
// the slices between two connection attempts (the attempts are marked by
// `mark_attempt`, which the counting connector calls).
class CountingClock final : public tavrin_core::net::ws::PauseClock {
 public:
  // Runs on the engine's thread after each slice, with the time counted so far
  // in the current pause.
  std::function<void(std::chrono::milliseconds)> on_slice;
  // Real time spent per slice, so that a loop against a server that is down
  // does not spin.
  std::chrono::microseconds real_sleep{0};

  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point{} + elapsed_;
  }

  void sleep_for(std::chrono::milliseconds duration) override {
    std::chrono::milliseconds in_pause{};
    {
      std::lock_guard lock(mutex_);
      elapsed_ += duration;
      slices_.push_back(duration);
      if (pauses_.empty()) pauses_.emplace_back();
      pauses_.back() += duration;
      in_pause = pauses_.back();
    }
    if (real_sleep.count() > 0) std::this_thread::sleep_for(real_sleep);
    if (on_slice) on_slice(in_pause);
  }

  void mark_attempt() {
    std::lock_guard lock(mutex_);
    if (!pauses_.empty() || attempts_ > 0) pauses_.emplace_back();
    ++attempts_;
  }

  // The pauses between attempts, in whole milliseconds; a pause cut short by a
  // stop is the last entry.
  std::vector<std::chrono::milliseconds> pauses() const {
    std::lock_guard lock(mutex_);
    std::vector<std::chrono::milliseconds> result;
    for (const auto pause : pauses_)
      if (pause.count() > 0) result.push_back(pause);
    return result;
  }

  std::vector<std::chrono::milliseconds> slices() const {
    std::lock_guard lock(mutex_);
    return slices_;
  }

  std::size_t attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::milliseconds elapsed_{};
  std::vector<std::chrono::milliseconds> slices_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::size_t attempts_ = 0;
};

// The real connector, with every attempt marked on the clock.
inline tavrin_core::net::ws::Environment counting_environment(
    CountingClock& clock, tavrin_core::net::ws::ConnectOptions options = {}) {
  return {[&clock, options](const std::string& url, const std::atomic<bool>& stop) {
            clock.mark_attempt();
            auto with_stop = options;
            with_stop.stop = &stop;
            return tavrin_core::net::ws::connect_websocket(url, with_stop);
          },
          &clock};
}

// One engine thread. The destructor stops and joins it.
class LiveRun {
 public:
  LiveRun(std::optional<std::int64_t> start_seq, std::string url, std::string token,
          std::shared_ptr<RecordingListener> listener, CountingClock& clock,
          tavrin_core::net::ws::StopFlag stop = std::make_shared<std::atomic<bool>>(false),
          tavrin_core::net::ws::ConnectOptions options = {})
      : listener_(std::move(listener)),
        stop_(std::move(stop)),
        seq_cell_(std::make_shared<std::atomic<std::int64_t>>(-1)) {
    auto inner = tavrin_core::net::ws::start_live_thread(
        start_seq, std::move(url), std::move(token), listener_, stop_, seq_cell_,
        counting_environment(clock, options));
    thread_ = std::thread([this, inner = std::move(inner)]() mutable {
      inner.join();
      {
        std::lock_guard lock(mutex_);
        ended_ = true;
      }
      ended_changed_.notify_all();
    });
  }
  ~LiveRun() { stop_and_join(); }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  void stop_and_join() {
    stop_->store(true);
    if (thread_.joinable()) thread_.join();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  // Sets the stop flag; joins and returns true when the engine ends within
  // `timeout`, else leaves it running.
  bool stop_and_join_within(std::chrono::milliseconds timeout) {
    stop_->store(true);
    std::unique_lock lock(mutex_);
    if (!ended_changed_.wait_for(lock, timeout, [&] { return ended_; })) return false;
    lock.unlock();
    join();
    return true;
  }

  std::int64_t seq() const { return seq_cell_->load(); }

  // Waits until the cell holds `value`.
  bool wait_for_seq(std::int64_t value, std::chrono::milliseconds timeout = kWait) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (seq_cell_->load() != value) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  std::shared_ptr<RecordingListener> listener_;
  tavrin_core::net::ws::StopFlag stop_;
  tavrin_core::net::ws::SeqCell seq_cell_;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
  std::thread thread_;  // waits for the engine's thread, then marks it ended
};

// Points SSL_CERT_FILE at a CA for the lifetime of the object.
class TrustedCa {
 public:
  explicit TrustedCa(const std::string& pem) {
    path_ = std::filesystem::temp_directory_path() / ("tavrin-ws-ca-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter_++) + ".pem");
    std::ofstream(path_) << pem;
    if (const char* old = std::getenv("SSL_CERT_FILE")) previous_ = old;
    ::setenv("SSL_CERT_FILE", path_.c_str(), 1);
  }
  ~TrustedCa() {
    if (previous_) {
      ::setenv("SSL_CERT_FILE", previous_->c_str(), 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TrustedCa(const TrustedCa&) = delete;
  TrustedCa& operator=(const TrustedCa&) = delete;

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

inline tavrin_test::ServerOptions tls_options(const tavrin_test::TestPki& pki) {
  tavrin_test::ServerOptions options;
  options.tls = tavrin_test::TlsOptions{pki.server_chain_pem(), pki.server_key_pem};
  return options;
}

}  // namespace ws_test
