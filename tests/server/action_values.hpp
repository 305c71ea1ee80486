#pragma once
// Reading what a client sent to an action: JSON body members and query pairs.
// Like the real server, integers may come as digit strings and flags as
// booleans, numbers or strings.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/action_registry.hpp"

namespace tavrin_test {

std::optional<std::int64_t> int_value(const nlohmann::json& value);
std::optional<std::int64_t> body_int(const ActionContext& ctx, const char* key);
std::optional<std::string> body_text(const ActionContext& ctx, const char* key);
std::optional<bool> body_flag(const ActionContext& ctx, const char* key);
std::optional<std::int64_t> query_int(const ActionContext& ctx, const char* key);

// Live events collected under the state lock and pushed after it is released.
struct PendingEvents {
  std::vector<LiveEvent> events;
  void add(std::string type, nlohmann::json data, std::string topic = "messenger") {
    events.push_back({std::move(type), std::move(data), std::move(topic), 0});
  }
  void add_for(std::int64_t user, std::string type, nlohmann::json data) {
    events.push_back({std::move(type), std::move(data), "messenger", 0, user});
  }
  void emit(EventSink& sink) {
    if (!events.empty()) sink.emit_batch(std::move(events));
  }
};

}  // namespace tavrin_test
