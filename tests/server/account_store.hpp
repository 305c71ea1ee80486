#pragma once
// The signed-in devices of each user and the profile pictures uploaded.
// Reached through `StateData::area<DeviceData>()` / `area<AvatarData>()`
// inside `ServerState::with`.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_state.hpp"

namespace tavrin_test {

// One sign-in token of a user.
struct StoredDevice {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::string token;
  std::optional<std::string> device_name;
  std::optional<std::string> platform;
  std::string created_at;
  std::optional<std::string> last_used_at;
};

struct DeviceData {
  std::vector<StoredDevice> devices;  // ascending id
  std::int64_t next_id = 1;
  // Answer ids as strings and "current" as a number, as some servers do.
  bool lenient = false;
};

struct StoredAvatar {
  std::string file_name;
  std::string content_type;
  std::string bytes;
};

struct AvatarData {
  std::map<std::int64_t, StoredAvatar> by_user;
  std::int64_t uploads = 0;  // makes every new picture's URL distinct
};

// Adds a sign-in of `user_id` with `token`; returns the stored device.
StoredDevice add_device(StateData& data, std::int64_t user_id, std::string token,
                        std::optional<std::string> device_name,
                        std::optional<std::string> platform);

// The user's devices. The user's fixed token (User::token) is no sign-in: it
// becomes a device of its own once it asks for the list.
std::vector<StoredDevice> devices_of(StateData& data, const User& user,
                                     std::string_view asking_token);

}  // namespace tavrin_test
