#pragma once
// The account actions of the settings screens: signed-in devices, their
// revocation, the status text and the profile picture.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/account_responses.hpp"

namespace tavrin_core::api {

// The devices signed in to the account, in the server's order.
ApiResult<std::vector<responses::TokenInfo>> tokens(const ApiClient& client);
// The id goes out unchecked; the server decides.
ApiResult<Unit> revoke_token(const ApiClient& client, std::int64_t token_id);
ApiResult<responses::MeResponse> profile_update(const ApiClient& client,
                                                std::string_view status_text);
// The picture's new URL; empty when the answer names none.
ApiResult<std::string> profile_avatar(const ApiClient& client, std::span<const std::uint8_t> bytes,
                                      std::string_view file_name, std::string_view content_type);

}  // namespace tavrin_core::api
