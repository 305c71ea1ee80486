/*
 * Measures how fast live events reach a listener: one JSON batch is built in advance, sent over
 * and over by the server in the fixture, and counted on arrival. The pushing side and the listener
 * share only the listener's atomic counter and its checksum. A listener has to be started before
 * pump, which waits for its subscription, and stopped after it. pump takes whatever has `events`
 * and `checksum`, so other listeners can be measured under the same load.
 */
#pragma once
// Live-event load for the benchmarks: realistic message batches pushed by the
// stand-in server to every subscribed connection.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <memory>

#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_bench::live {

constexpr int kEventsPerFrame = 100;
constexpr int kFramesPerIteration = 200;
// 100 × 200 = 20,000 events; the counter has to grow by this much per iteration.
constexpr std::int64_t kEventsPerIteration = std::int64_t{kEventsPerFrame} * kFramesPerIteration;

// A batch of message events as the server sends them: mostly text, every tenth
// with an attachment.
inline std::string realistic_batch() {
  nlohmann::json events = nlohmann::json::array();
  for (int i = 0; i < kEventsPerFrame; ++i) {
    nlohmann::json data{{"conversation_id", 42},
                        {"message_id", 100000 + i},
                        {"user_id", 7},
                        {"user_name", "Anna Beispiel"},
                        {"body",
                         "Hallo zusammen, passt euch der Termin morgen um zehn? Ich "
                         "bringe die Unterlagen mit. Nachricht " +
                             std::to_string(i)},
                        {"type", "text"},
                        {"created_at", "2024-05-01 10:00:00"}};
    if (i % 10 == 0) {
      data["type"] = "image";
      data["attachment"] = {{"filename", "f3a9c1.jpg"},
                            {"original_name", "Foto.jpg"},
                            {"mime_type", "image/jpeg"},
                            {"thumb_filename", "f3a9c1_t.jpg"},
                            {"caption", nullptr},
                            {"size", 183211},
                            {"width", 1280},
                            {"height", 960}};
    }
    events.push_back({{"type", "messenger-message"}, {"seq", 1 + i}, {"data", std::move(data)}});
  }
  // The outer seq equals that of the last event, since the events are numbered 1 to 100.
  return nlohmann::json{{"seq", kEventsPerFrame}, {"events", std::move(events)}}.dump();
}

struct Fixture {
  // The batch is serialised once here, so building the JSON does not count towards the measured
  // time.
  Fixture() : frame(realistic_batch()) {
    server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  }
  tavrin_test::StandInServer server;
  std::string frame;
};

// The acquire load pairs with the listener's release increment: once the target is seen, the
// checksum written before it can be read without a lock.
inline void wait_for(const std::atomic<std::int64_t>& counter, std::int64_t target) {
  while (counter.load(std::memory_order_acquire) < target)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

inline void push_frames(Fixture& f) {
  for (int i = 0; i < kFramesPerIteration; ++i) f.server.send_raw_live_frame(f.frame);
}

// Pushes frames until the listener has counted every event of each iteration.
template <class Counter>
void pump(benchmark::State& state, Fixture& f, const Counter& listener) {
  // A frame pushed before the subscription would not reach the listener, and wait_for would then
  // wait for events that never come.
  f.server.live_log().wait_for_subscribed(1, std::chrono::seconds(10));
  // Cumulative, because the counter is not reset between iterations: the third one waits for
  // 60,000.
  std::int64_t target = 0;
  for (auto _ : state) {
    target += kEventsPerIteration;
    push_frames(f);
    wait_for(listener.events, target);
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
  benchmark::DoNotOptimize(listener.checksum);
}

// The engine with a listener in the core that touches what an application
// would: the ids and the text.
class CoreListener final : public tavrin_core::net::ws::WsListener {
 public:
  std::atomic<std::int64_t> events{0};
  std::int64_t checksum = 0;
  void on_event(tavrin_core::net::ws::WsEvent event) override {
    using tavrin_core::net::ws::WsEvent;
    if (const auto* message = event.get_if<WsEvent::Message>()) {
      // Must stay ahead of the increment, which publishes the checksum to the waiting thread.
      checksum += message->message_id + static_cast<std::int64_t>(message->body.size());
      events.fetch_add(1, std::memory_order_release);
    }
  }
};

inline void run_core_engine(benchmark::State& state, Fixture& f) {
  auto listener = std::make_shared<CoreListener>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto thread =
      tavrin_core::net::ws::start_live_thread(std::nullopt, f.server.live_url(), "t0k", listener,
                                              stop, std::make_shared<std::atomic<std::int64_t>>(0));
  pump(state, f, *listener);
  stop->store(true);
  thread.join();
  // The fixture is shared between benchmarks, so the old connection has to be gone before the next
  // one waits for its own subscriber.
  f.server.live_log().wait_for_connected(0, std::chrono::seconds(10));
}

}  // namespace tavrin_bench::live
