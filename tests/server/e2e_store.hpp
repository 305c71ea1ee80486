#pragma once
// The end-to-end key directory and relay: one device account per signed-in
// session (bearer token) with its identity keys and one-time keys, and one
// inbox per device account. An account follows its user's new sign-in when
// that session publishes the account's identity keys again. Reached through
// `StateData::area<E2eData>()`.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/action_registry.hpp"
#include "server/dispatcher.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredOtk {
  std::string key_id;
  std::string public_key;
};

struct DeviceAccount {
  std::int64_t account_id = 0;
  std::int64_t user_id = 0;
  std::string token;  // the session the device signed in with
  std::string identity_key_ed25519;
  std::string identity_key_curve25519;
  std::deque<StoredOtk> otks;  // oldest first; a claim takes the front one for good
};

struct RelayedMessage {
  std::int64_t id = 0;
  std::int64_t recipient_account_id = 0;
  std::int64_t sender_account_id = 0;
  std::int64_t sender_user_id = 0;
  std::string sender_identity_curve25519;
  std::int64_t message_type = 0;
  std::string ciphertext;
  std::string created_at;
};

// Who a request comes from: the user and the session (device) token.
struct SignedInDevice {
  std::int64_t user_id = 0;
  std::string token;
};

struct E2eData {
  std::vector<DeviceAccount> accounts;  // ascending account id
  std::int64_t next_account_id = 1;
  std::vector<RelayedMessage> inbox;  // every unacknowledged message, ascending id
  std::int64_t next_message_id = 1;
  // Posts to these device accounts fail (503) while every other device gets its copy.
  std::set<std::int64_t> failing_recipients;
  // Further sessions of a user beyond User::token, so a user can have several devices.
  std::map<std::string, std::int64_t, std::less<>> device_tokens;

  DeviceAccount* account_of_session(const std::string& token);
  // The account holding this Curve25519 identity key, if any.
  DeviceAccount* account_of_identity(const std::string& curve25519);
  // The account now answers for this session, which leaves any other account
  // it answered for: one device account per session.
  void bind_to_session(DeviceAccount& account, const std::string& token);
  DeviceAccount* account_by_id(std::int64_t account_id);
  DeviceAccount& add_account(DeviceAccount account);
  RelayedMessage& add_message(RelayedMessage message);
};

// The request's user and device: the bearer token of a user or one of the
// further device tokens. None for any other request.
std::optional<SignedInDevice> signed_in_device(const ActionContext& ctx, StateData& data);

// Runs `f(data, device)` under the state lock for a signed-in device; 401 otherwise.
template <class F>
ActionResult with_device(ActionContext& ctx, F&& f) {
  return ctx.state.with([&](StateData& data) {
    const auto device = signed_in_device(ctx, data);
    if (!device) return ActionResult::error(401, kInvalidTokenError);
    return f(data, *device);
  });
}

}  // namespace tavrin_test
