/*
 * Value types for relay traffic: a list of waiting ciphertexts, the id given to a sent one and an
 * acknowledgement count. Record specializations fill them from JSON, with each number going
 * through de_flexible_i64 and each absent field falling back to its default. Ciphertexts pass
 * through as text; decoding and decrypting are left to the consumer.
 */
#pragma once
// The answers of the end-to-end relay: the inbox, a stored message's id and
// the count of acknowledged messages.
#include <cstdint>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// One ciphertext waiting in this device's inbox until it is acknowledged.
struct E2eInboxMessage {
  // A missing id becomes 0 instead of failing the message, so 0 cannot be told apart from an id
  // that was not sent.
  std::int64_t id = 0;
  std::int64_t sender_account_id = 0;
  std::int64_t sender_user_id = 0;
  std::string sender_identity_curve25519;
  // The range is not checked, so other values can arrive here. A missing key gives 0 and therefore
  // reads as a pre-key message.
  std::int64_t message_type = 0;  // 0 pre-key, 1 normal
  // Parsing does not verify the encoding or the padding. A missing key leaves an empty string,
  // which the decoding side has to expect.
  std::string ciphertext;         // padded standard base64
  std::string created_at;
  friend bool operator==(const E2eInboxMessage&, const E2eInboxMessage&) = default;
};

// Data of "e2e_messages".
struct E2eMessagesResponse {
  std::vector<E2eInboxMessage> messages;
  friend bool operator==(const E2eMessagesResponse&, const E2eMessagesResponse&) = default;
};

// Data of "e2e_send".
struct E2eSendResponse {
  std::int64_t message_id = 0;
  friend bool operator==(const E2eSendResponse&, const E2eSendResponse&) = default;
};

// Data of "e2e_ack".
struct E2eAckResponse {
  // 0 can mean that nothing was acknowledged or that the key was absent.
  std::int64_t acknowledged = 0;
  friend bool operator==(const E2eAckResponse&, const E2eAckResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::E2eInboxMessage> {
  using R = api::responses::E2eInboxMessage;
  static constexpr std::string_view name = "E2eInboxMessage";
  // With or_default on each field, one incomplete message does not fail the whole inbox; it
  // arrives with gaps instead.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(),
      field("sender_account_id", &R::sender_account_id, de_flexible_i64).or_default(),
      field("sender_user_id", &R::sender_user_id, de_flexible_i64).or_default(),
      field("sender_identity_curve25519", &R::sender_identity_curve25519).or_default(),
      field("message_type", &R::message_type, de_flexible_i64).or_default(),
      field("ciphertext", &R::ciphertext).or_default(),
      field("created_at", &R::created_at).or_default());
};

template <>
struct Record<api::responses::E2eMessagesResponse> {
  using R = api::responses::E2eMessagesResponse;
  static constexpr std::string_view name = "E2eMessagesResponse";
  // A missing list is an empty inbox, whereas null fails the answer.
  static constexpr auto fields = std::make_tuple(field("messages", &R::messages).or_default());
};

template <>
struct Record<api::responses::E2eSendResponse> {
  using R = api::responses::E2eSendResponse;
  static constexpr std::string_view name = "E2eSendResponse";
  // An answer without the id still parses and yields 0, so a successful parse alone does not
  // confirm that the server named a stored message.
  static constexpr auto fields =
      std::make_tuple(field("message_id", &R::message_id, de_flexible_i64).or_default());
};

template <>
struct Record<api::responses::E2eAckResponse> {
  using R = api::responses::E2eAckResponse;
  static constexpr std::string_view name = "E2eAckResponse";
  static constexpr auto fields =
      std::make_tuple(field("acknowledged", &R::acknowledged, de_flexible_i64).or_default());
};

}  // namespace tavrin_core::json
