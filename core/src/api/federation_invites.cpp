// The federation invite actions.
#include "api/federation_invites.hpp"

namespace tavrin_core::api {

ApiResult<responses::FederationInviteResponse> fed_invite_create(
    const ApiClient& client, std::int64_t max_uses, std::optional<std::int64_t> expires_seconds) {
  // max_uses is always in the body, zero and negative values included.
  Json request = {{"max_uses", max_uses}};
  // Tests presence, not value: 5 uses without an expiry send {"max_uses": 5}, while an expiry of 0
  // adds "expires_seconds": 0 and is not the same as leaving it out.
  if (expires_seconds) request["expires_seconds"] = *expires_seconds;
  return client.post<responses::FederationInviteResponse>("fed_invite_create", request);
}

ApiResult<responses::FederationInvitesResponse> fed_invite_list(const ApiClient& client) {
  return client.get<responses::FederationInvitesResponse>("fed_invite_list", {});
}

ApiResult<responses::FederationOkResponse> fed_invite_burn(const ApiClient& client,
                                                           std::int64_t invite_id) {
  // Success here means the answer arrived and was decoded; the caller still has to read the
  // response to learn what the server reported.
  return client.post<responses::FederationOkResponse>("fed_invite_burn",
                                                      {{"invite_id", invite_id}});
}

ApiResult<responses::FederationAcceptResponse> fed_invite_accept(const ApiClient& client,
                                                                 std::string_view invite_uri) {
  // Sends the text as one JSON member, without parsing it.
  return client.post<responses::FederationAcceptResponse>("fed_invite_accept",
                                                          {{"invite_uri", invite_uri}});
}

}  // namespace tavrin_core::api
