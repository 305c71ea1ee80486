#pragma once
// The inbox as one receive pass reads it: the answer is read while it
// arrives, whatever its size, and only the messages of one sender are kept,
// up to a count and `kInboxPassBytes` of ciphertext; each other message costs
// no more than its own ciphertext while it passes. Messages of other senders
// stay on the server for their own chats and are only counted here. Once the
// sender's share is taken the reading stops: what follows is not fetched
// over the line only to be dropped.
//
// The bound of one pass: the kept ciphertexts (at most `kInboxPassBytes`), a
// few KiB of other members per kept message, and the message under way, held
// only as its record's fields (its ciphertext at most three times its limit:
// the text as read, grown by doubling, and the text made valid). A message of
// more elements than its record, or whose ciphertext made valid passes the
// limit, is kept by its id alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/e2e_relay_responses.hpp"

namespace tavrin_core::api {

// The most ciphertext one pass keeps, whatever count and limit it is asked
// for (200 of the largest would be 1.3 GB): about four messages carrying the
// largest file, or thousands of texts. The rest waits for the next pass.
inline constexpr std::size_t kInboxPassBytes = std::size_t{32} << 20;

struct InboxSelection {
  std::int64_t sender_user_id = 0;
  std::size_t max_messages = 0;
  // A longer ciphertext is never held: its message is kept without it and
  // named in `too_long`. Above the pass's share it counts as that.
  std::size_t max_ciphertext_bytes = 0;
  // The most ciphertext the pass keeps (tests make it small).
  std::size_t pass_bytes = kInboxPassBytes;
};

struct InboxPass {
  // The messages of any sender read before the pass stopped: all the inbox
  // held, or, when the sender's share was taken, at least one more than kept.
  std::int64_t waiting = 0;
  // The sender's first messages, in the server's order, up to the share.
  std::vector<responses::E2eInboxMessage> messages;
  std::vector<std::int64_t> too_long;
  // More of the sender's messages wait than the share took: the reading
  // stopped at the first of them, and the next pass takes them.
  bool sender_has_more = false;
};

ApiResult<InboxPass> e2e_messages_from(const ApiClient& client, const InboxSelection& selection);

}  // namespace tavrin_core::api
