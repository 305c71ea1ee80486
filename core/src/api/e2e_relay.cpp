// The relay's actions.
#include "api/e2e_relay.hpp"

#include <utility>

namespace tavrin_core::api {

ApiResult<std::int64_t> e2e_send(const ApiClient& client, std::int64_t recipient_account_id,
                                 std::uint8_t message_type, std::string_view ciphertext_b64) {
  const Json request = {{"recipient_account_id", recipient_account_id},
                        {"message_type", message_type},
                        {"ciphertext", ciphertext_b64}};
  auto answer = client.post<responses::E2eSendResponse>("e2e_send", request);
  if (!answer) return fail(std::move(answer).error());
  return answer->message_id;
}

ApiResult<std::vector<responses::E2eInboxMessage>> e2e_messages(const ApiClient& client) {
  // The inbox answers with every waiting message at once: two files at the
  // secure size limit, encrypted and in base64, already pass the usual bound,
  // and an inbox that cannot be read could never be emptied.
  constexpr std::size_t kInboxMaxBytes = 64u * 1024u * 1024u;
  auto answer = client.get<responses::E2eMessagesResponse>("e2e_messages", {}, kInboxMaxBytes);
  if (!answer) return fail(std::move(answer).error());
  return std::move(answer).value().messages;
}

ApiResult<std::int64_t> e2e_ack(const ApiClient& client,
                                const std::vector<std::int64_t>& message_ids) {
  auto answer =
      client.post<responses::E2eAckResponse>("e2e_ack", {{"message_ids", Json(message_ids)}});
  if (!answer) return fail(std::move(answer).error());
  return answer->acknowledged;
}

}  // namespace tavrin_core::api
