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
  using tavrin_fuzz::check_decoding;
  const auto input = tavrin_fuzz::json_input(data, size);
  if (!input) return 0;
  const auto& value = *input;
  using namespace tavrin_core::api::responses;
  check_decoding<E2eAccountStatusResponse>(value);
  check_decoding<E2ePublishKeysResponse>(value);
  check_decoding<E2eClaimPrekeyResponse>(value);
  check_decoding<E2eGetIdentityResponse>(value);
  check_decoding<E2eMessagesResponse>(value);
  check_decoding<E2eSendResponse>(value);
  check_decoding<E2eAckResponse>(value);
  check_decoding<FederationStatus>(value);
  check_decoding<FederationIdentityResponse>(value);
  check_decoding<FederationDirectoryResponse>(value);
  check_decoding<FederationInviteResponse>(value);
  check_decoding<FederationInvitesResponse>(value);
  check_decoding<FederationOkResponse>(value);
  check_decoding<FederationAcceptResponse>(value);
  check_decoding<FederationContactsResponse>(value);
  return 0;
}
