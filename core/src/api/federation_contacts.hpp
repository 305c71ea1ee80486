#pragma once
// Federation contacts (list, block, unblock by the peer's identity id) and
// message reports.
#include <cstdint>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/federation_contact_responses.hpp"
#include "api/responses/federation_invite_responses.hpp"

namespace tavrin_core::api {

ApiResult<responses::FederationContactsResponse> fed_contacts(const ApiClient& client);
ApiResult<responses::FederationOkResponse> fed_contact_block(const ApiClient& client,
                                                             std::int64_t peer_identity_id);
ApiResult<responses::FederationOkResponse> fed_contact_unblock(const ApiClient& client,
                                                               std::int64_t peer_identity_id);
// All three members always go out, the texts untrimmed; the answer is not read.
ApiResult<Unit> fed_report_message(const ApiClient& client, std::int64_t message_id,
                                   std::string_view reason, std::string_view description);

}  // namespace tavrin_core::api
