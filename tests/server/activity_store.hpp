#pragma once
// The activity feed, scheduled messages, blocked users and who is online.
// Reached through `StateData::area<ActivityData>()` inside `ServerState::with`.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredActivity {
  std::int64_t id = 0;
  std::int64_t user_id = 0;  // whose feed it is in
  std::string type;          // "mention", "reply", "reaction", "thread_reply"
  std::int64_t actor_id = 0;
  std::int64_t message_id = 0;
  std::int64_t conversation_id = 0;
  std::optional<std::string> read_at{};
  std::string created_at{};
};

struct StoredScheduled {
  std::int64_t id = 0;
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string type = "text";
  std::string body;
  std::optional<std::int64_t> reply_to_id{};
  nlohmann::json mentions = nlohmann::json::array();
  nlohmann::json attachments = nlohmann::json::array();  // staged attachments as sent
  std::int64_t scheduled_at = 0;
  std::string status = "pending";  // "pending", "sent", "canceled", "failed"
  std::optional<std::int64_t> sent_message_id{};
  std::string created_at{};
};

struct ActivityData {
  std::vector<StoredActivity> activities;  // ascending id
  std::int64_t next_activity_id = 1;
  std::vector<StoredScheduled> scheduled;  // ascending id
  std::int64_t next_scheduled_id = 1;
  std::set<std::pair<std::int64_t, std::int64_t>> blocked;  // (who blocks, who is blocked)
  // Shown online beside everyone with an open live connection (tests set it).
  std::set<std::int64_t> online_user_ids;
  std::map<std::int64_t, int> live_connections;  // by user; lives with one server run

  // Stores an entry with the next id; returns the stored copy.
  StoredActivity& add_activity(StoredActivity activity);
  StoredScheduled& add_scheduled(StoredScheduled scheduled);
  StoredScheduled* find_scheduled(std::int64_t id);
  std::int64_t unread_count(std::int64_t user_id) const;
};

bool is_blocked(StateData& data, std::int64_t blocker, std::int64_t blocked);
// Who is online: everyone with an open live connection and those set so.
std::set<std::int64_t> users_online(StateData& data);

// An entry as the "activity" answer shows it; `lenient` writes ids as strings.
nlohmann::json activity_json(StateData& data, const StoredActivity& activity, bool lenient);
// The data of the live "messenger-activity" event for a new entry.
nlohmann::json live_activity_json(StateData& data, const StoredActivity& activity);
nlohmann::json scheduled_json(const StoredScheduled& scheduled, bool lenient);

// The demo account's activity feed, scheduled message and blocked user (after
// the demo messages, whose mentions and replies it reads).
void seed_demo_activity(ServerState& state);

}  // namespace tavrin_test
