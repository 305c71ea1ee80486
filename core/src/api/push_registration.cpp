/*
 * Registers, replaces and removes push tokens and reads or sets push preferences. Requests name
 * kPushModule and go through call_value instead of the get and post helpers. The writing
 * operations build a JSON body and share post_push, which drops the answer's data;
 * push_preferences alone decodes it.
 */
#include "api/push_registration.hpp"

#include <utility>

namespace tavrin_core::api {
namespace {

// The answer's data is not read: an accepted envelope is success.
ApiResult<Unit> post_push(const ApiClient& client, std::string_view action, const Json& body) {
  // The first argument is true for these writes and false for the read in push_preferences; the
  // empty braces stand where no query is needed.
  auto data = client.call_value(true, action, kPushModule, {}, body, true);
  if (!data) return fail(std::move(data).error());
  return Unit{};
}

// Adds a member only when the optional holds something, so a missing value never becomes null. A
// given false is written: the test is on presence, not on the bool inside.
template <class T>
void put_if_given(Json& body, const char* key, const std::optional<T>& value) {
  if (value) body[key] = *value;
}

}  // namespace

ApiResult<Unit> push_register(const ApiClient& client, std::string_view push_token,
                              std::string_view platform,
                              std::optional<std::string_view> device_name,
                              std::optional<std::string_view> push_env) {
  // The platform argument goes out under the key "push_platform", here and in push_update.
  Json body = {{"push_token", push_token}, {"push_platform", platform}};
  put_if_given(body, "device_name", device_name);
  put_if_given(body, "push_env", push_env);
  return post_push(client, "push_register", body);
}

ApiResult<Unit> push_update(const ApiClient& client, std::string_view old_push_token,
                            std::string_view new_push_token, std::string_view platform) {
  // Old and new token go in one request, so the caller needs no separate unregister and register.
  return post_push(client, "push_update",
                   {{"old_push_token", old_push_token},
                    {"new_push_token", new_push_token},
                    {"push_platform", platform}});
}

ApiResult<Unit> push_unregister(const ApiClient& client, std::string_view push_token) {
  return post_push(client, "push_unregister", {{"push_token", push_token}});
}

ApiResult<responses::PushPreferences> push_preferences(const ApiClient& client) {
  // std::nullopt means no body at all, unlike the empty object a write may send.
  auto data = client.call_value(false, "push_preferences_get", kPushModule, {}, std::nullopt, true);
  if (!data) return fail(std::move(data).error());
  // Decoding comes after the error check, since only a successful result has data to read.
  return net::api_client::decode<responses::PushPreferences>(data.value());
}

ApiResult<Unit> push_preferences_set(const ApiClient& client, std::optional<bool> messenger_message,
                                     std::optional<bool> messenger_reaction,
                                     std::optional<bool> system) {
  // Starts as an object, not null, so that a call with nothing given still sends {}. With true,
  // none and false the body is {"messenger_message": true, "system": false}, and the reaction
  // setting is not mentioned.
  Json body = Json::object();
  put_if_given(body, "messenger_message", messenger_message);
  put_if_given(body, "messenger_reaction", messenger_reaction);
  put_if_given(body, "system", system);
  return post_push(client, "push_preferences_set", body);
}

}  // namespace tavrin_core::api
