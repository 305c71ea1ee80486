#pragma once
// Push tokens registered per user and each user's push preferences.
// Reached through `StateData::area<PushRegistrationData>()` inside
// `ServerState::with`.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredPushRegistration {
  std::int64_t user_id = 0;
  std::string push_token;
  std::string platform;
  std::optional<std::string> device_name;
  std::optional<std::string> push_env;
};

struct StoredPushPreferences {
  bool messenger_message = true;
  bool messenger_reaction = true;
  bool system = true;
};

struct PushRegistrationData {
  std::vector<StoredPushRegistration> registrations;
  std::map<std::int64_t, StoredPushPreferences> preferences;  // by user; absent: all on
  std::map<std::int64_t, int> badge_resets;                   // by user
};

}  // namespace tavrin_test
