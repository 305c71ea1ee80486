#pragma once
// The server's in-memory data. One mutex guards all of it, so an action sees a
// consistent picture across areas (users, conversations, messages, ...).
//
// Each area keeps its data in its own struct, declared in its own file, and
// reaches it through `area<T>()` inside `with()`; this header does not grow
// with every feature:
//
//   struct ConversationData { std::vector<Conversation> conversations; };
//   state.with([&](StateData& data) {
//     auto& conversations = data.area<ConversationData>().conversations;
//     ...
//   });
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin_test {

struct User {
  std::int64_t id = 0;
  std::string username;
  std::string display_name;
  std::string token{};  // bearer token that signs this user in
  std::optional<std::string> email{};
  std::optional<std::string> avatar{};
  std::optional<std::string> status_text{};
};

// The user as the API shows it: id, name (the display name), username, email,
// avatar, status_text (absent optionals are null). Never the token.
nlohmann::json user_json(const User& user);

class StateData {
 public:
  std::vector<User> users;
  std::int64_t next_user_id = 1;
  // Bearer tokens issued by sign-ins (token -> user id), valid beside User::token.
  std::map<std::string, std::int64_t, std::less<>> session_tokens;
  // The live endpoint's address, for actions that hand it out.
  std::string live_url;

  // The data of one area, created empty on first use. T must be default-constructible.
  template <class T>
  T& area() {
    auto& slot = areas_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

  User* find_user_by_token(std::string_view token);
  User* find_user_by_id(std::int64_t id);
  User* find_user_by_username(std::string_view username);

 private:
  std::map<std::type_index, std::shared_ptr<void>> areas_;
};

class ServerState {
 public:
  // Runs `f(StateData&)` under the state's lock and returns what it returns.
  // Do not call back into the server (emit events, log) while holding it if
  // that code may take the lock again.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(data_);
  }

  // Adds a user; id 0 picks the next free id. Returns the stored user.
  User add_user(User user);
  std::optional<User> user_by_token(std::string_view token);
  std::optional<User> user_by_id(std::int64_t id);
  std::vector<User> users();

 private:
  std::mutex mutex_;
  StateData data_;
};

}  // namespace tavrin_test
