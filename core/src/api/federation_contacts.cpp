// The federation contact and report actions.
#include "api/federation_contacts.hpp"

namespace tavrin_core::api {

ApiResult<responses::FederationContactsResponse> fed_contacts(const ApiClient& client) {
  return client.get<responses::FederationContactsResponse>("fed_contacts", {});
}

ApiResult<responses::FederationOkResponse> fed_contact_block(const ApiClient& client,
                                                             std::int64_t peer_identity_id) {
  // The id names the peer's identity, not a message or an invite. The decoded answer is returned
  // whole, so a caller that cares about its outcome must look into it.
  return client.post<responses::FederationOkResponse>("fed_contact_block",
                                                      {{"peer_identity_id", peer_identity_id}});
}

ApiResult<responses::FederationOkResponse> fed_contact_unblock(const ApiClient& client,
                                                               std::int64_t peer_identity_id) {
  // Same body as fed_contact_block; the action name alone tells the two apart, so a mix-up would
  // still compile.
  return client.post<responses::FederationOkResponse>("fed_contact_unblock",
                                                      {{"peer_identity_id", peer_identity_id}});
}

ApiResult<Unit> fed_report_message(const ApiClient& client, std::int64_t message_id,
                                   std::string_view reason, std::string_view description) {
  // post_unit yields success or an error without data; an empty reason or description is still
  // sent as "".
  return client.post_unit(
      "fed_report_message",
      {{"message_id", message_id}, {"reason", reason}, {"description", description}});
}

}  // namespace tavrin_core::api
