#pragma once
// Push registration and preferences of the server's push module. On Linux
// there is no source of push tokens, so nothing here is called with a real
// token today; the operations exist for the facade all the same.
#include <optional>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/push_registration_responses.hpp"

namespace tavrin_core::api {

inline constexpr std::string_view kPushModule = "push_service";

// `device_name` and `push_env` go out only when given; texts are sent unchanged.
ApiResult<Unit> push_register(const ApiClient& client, std::string_view push_token,
                              std::string_view platform,
                              std::optional<std::string_view> device_name,
                              std::optional<std::string_view> push_env);
ApiResult<Unit> push_update(const ApiClient& client, std::string_view old_push_token,
                            std::string_view new_push_token, std::string_view platform);
ApiResult<Unit> push_unregister(const ApiClient& client, std::string_view push_token);
ApiResult<responses::PushPreferences> push_preferences(const ApiClient& client);
// Only the given kinds are sent; with none given the request still goes out.
ApiResult<Unit> push_preferences_set(const ApiClient& client, std::optional<bool> messenger_message,
                                     std::optional<bool> messenger_reaction,
                                     std::optional<bool> system);

}  // namespace tavrin_core::api
