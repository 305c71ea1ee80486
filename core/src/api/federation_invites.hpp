#pragma once
// Federation invites: create, list, burn, and redeem another server's invite.
// The invite URI is the server's own text, sent back exactly as given.
#include <cstdint>
#include <optional>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/federation_invite_responses.hpp"

namespace tavrin_core::api {

// "expires_seconds" goes out only when given; neither value is checked here.
ApiResult<responses::FederationInviteResponse> fed_invite_create(
    const ApiClient& client, std::int64_t max_uses, std::optional<std::int64_t> expires_seconds);
ApiResult<responses::FederationInvitesResponse> fed_invite_list(const ApiClient& client);
// An "ok" of false or none is no error at this level.
ApiResult<responses::FederationOkResponse> fed_invite_burn(const ApiClient& client,
                                                           std::int64_t invite_id);
ApiResult<responses::FederationAcceptResponse> fed_invite_accept(const ApiClient& client,
                                                                 std::string_view invite_uri);

}  // namespace tavrin_core::api
