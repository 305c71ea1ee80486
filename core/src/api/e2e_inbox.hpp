#pragma once
// The inbox as one receive pass reads it: the answer is read while it
// arrives, whatever its size, and only the messages of one sender are kept,
// up to a count; each other message costs no more than its own ciphertext
// while it passes. Messages of other senders stay on the server for their
// own chats and are only counted here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/e2e_relay_responses.hpp"

namespace tavrin_core::api {

struct InboxSelection {
  std::int64_t sender_user_id = 0;
  std::size_t max_messages = 0;
  // A longer ciphertext is never held: its message is kept without it and
  // named in `too_long`.
  std::size_t max_ciphertext_bytes = 0;
};

struct InboxPass {
  // Every message the inbox held, of any sender.
  std::int64_t waiting = 0;
  // The sender's first messages, in the server's order.
  std::vector<responses::E2eInboxMessage> messages;
  std::vector<std::int64_t> too_long;
};

ApiResult<InboxPass> e2e_messages_from(const ApiClient& client, const InboxSelection& selection);

}  // namespace tavrin_core::api
