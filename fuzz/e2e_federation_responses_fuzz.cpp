// The key directory's, the relay's and the federation's answers from
// arbitrary JSON: no crash, every failure a Decoding error, and decoding a
// pure function of the value.
#include <cstdint>

#include "api/responses/e2e_key_responses.hpp"
#include "api/responses/e2e_relay_responses.hpp"
#include "api/responses/federation_contact_responses.hpp"
#include "api/responses/federation_invite_responses.hpp"
#include "api/responses/federation_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrin_core::api::responses;
  return tavrin_fuzz::check_all<
      E2eAccountStatusResponse, E2ePublishKeysResponse, E2eClaimPrekeyResponse,
      E2eGetIdentityResponse, E2eMessagesResponse, E2eSendResponse, E2eAckResponse,
      FederationStatus, FederationIdentityResponse, FederationDirectoryResponse,
      FederationInviteResponse, FederationInvitesResponse, FederationOkResponse,
      FederationAcceptResponse, FederationContactsResponse>(data, size);
}
