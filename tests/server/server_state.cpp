/*
 * Looks up and adds users in the shared state and converts them to and from JSON. StateData's
 * finders return pointers into the users vector, usable only while the lock is held and no user is
 * added. ServerState's methods call them inside with() and return copies that may outlive the
 * lock.
 */
#include "server/server_state.hpp"

#include <algorithm>

#include "server/json_values.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {

nlohmann::json user_json(const User& user) {
  return {{"id", user.id},
          {"name", user.display_name},
          {"username", user.username},
          {"email", optional_json(user.email)},
          {"avatar", optional_json(user.avatar)},
          {"status_text", optional_json(user.status_text)}};
}

// Includes the token, which user_json leaves out.
TAVRIN_STATE_FIELDS(User, id, username, display_name, token, email, avatar, status_text)

nlohmann::json users_to_json(const StateData& data) {
  return {{"users", data.users},
          {"next_user_id", data.next_user_id},
          {"session_tokens", data.session_tokens}};
}

// A missing key throws. The members are replaced one by one, so a later failure leaves the earlier
// ones already changed.
void users_from_json(const nlohmann::json& j, StateData& data) {
  j.at("users").get_to(data.users);
  j.at("next_user_id").get_to(data.next_user_id);
  j.at("session_tokens").get_to(data.session_tokens);
}

User* StateData::find_user_by_token(std::string_view token) {
  // A user without a token stores an empty string, which an empty argument would otherwise match.
  if (token.empty()) return nullptr;
  // An issued token decides the result alone: if its user no longer exists, the answer is null and
  // User::token is not tried.
  if (const auto issued = session_tokens.find(token); issued != session_tokens.end()) {
    return find_user_by_id(issued->second);
  }
  auto it = std::find_if(users.begin(), users.end(),
                         [&](const User& user) { return user.token == token; });
  return it == users.end() ? nullptr : &*it;
}

User* StateData::find_user_by_id(std::int64_t id) {
  auto it =
      std::find_if(users.begin(), users.end(), [&](const User& user) { return user.id == id; });
  return it == users.end() ? nullptr : &*it;
}

User* StateData::find_user_by_username(std::string_view username) {
  auto it = std::find_if(users.begin(), users.end(),
                         [&](const User& user) { return user.username == username; });
  return it == users.end() ? nullptr : &*it;
}

User ServerState::add_user(User user) {
  return with([&](StateData& data) {
    if (user.id == 0) user.id = data.next_user_id;
    // Keeps the counter above every id added here: with next 1, adding id 7 makes it 8, and adding
    // id 3 afterwards leaves it at 8.
    data.next_user_id = std::max(data.next_user_id, user.id + 1);
    data.users.push_back(user);
    return user;
  });
}

std::optional<User> ServerState::user_by_token(std::string_view token) {
  return with([&](StateData& data) -> std::optional<User> {
    if (const User* user = data.find_user_by_token(token)) return *user;
    return std::nullopt;
  });
}

std::optional<User> ServerState::user_by_id(std::int64_t id) {
  return with([&](StateData& data) -> std::optional<User> {
    if (const User* user = data.find_user_by_id(id)) return *user;
    return std::nullopt;
  });
}

std::vector<User> ServerState::users() {
  return with([](StateData& data) { return data.users; });
}

}  // namespace tavrin_test
