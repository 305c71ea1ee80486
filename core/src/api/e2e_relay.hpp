#pragma once
// The end-to-end relay: one ciphertext to one recipient device, this device's
// inbox, and acknowledging what was dealt with. The server knows this device
// from the session; the ciphertexts pass through unchecked.
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/e2e_relay_responses.hpp"

namespace tavrin_core::api {

// The relay's id of the stored message (0 when the answer has none).
ApiResult<std::int64_t> e2e_send(const ApiClient& client, std::int64_t recipient_account_id,
                                 std::uint8_t message_type, std::string_view ciphertext_b64);
// Every message not yet acknowledged, in the server's order.
ApiResult<std::vector<responses::E2eInboxMessage>> e2e_messages(const ApiClient& client);
// The server's count of acknowledged messages; "message_ids" always goes out.
ApiResult<std::int64_t> e2e_ack(const ApiClient& client,
                                const std::vector<std::int64_t>& message_ids);

}  // namespace tavrin_core::api
