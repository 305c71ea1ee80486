#pragma once
// Live-event load for the benchmarks: realistic message batches pushed by the
// stand-in server to every subscribed connection.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "server/stand_in_server.hpp"

namespace tavrin_bench::live {

constexpr int kEventsPerFrame = 100;
constexpr int kFramesPerIteration = 200;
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
  return nlohmann::json{{"seq", kEventsPerFrame}, {"events", std::move(events)}}.dump();
}

struct Fixture {
  Fixture() : frame(realistic_batch()) {
    server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  }
  tavrin_test::StandInServer server;
  std::string frame;
};

inline void wait_for(const std::atomic<std::int64_t>& counter, std::int64_t target) {
  while (counter.load(std::memory_order_acquire) < target)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

inline void push_frames(Fixture& f) {
  for (int i = 0; i < kFramesPerIteration; ++i) f.server.send_raw_live_frame(f.frame);
}

}  // namespace tavrin_bench::live
