// The message and thread actions of the REST client. Arguments go out as the
// server takes them; nothing is checked, trimmed or bounded here.
#include <string>
#include <utility>

#include "api/messages.hpp"

namespace tavrin_core::api {

namespace {

using responses::LinkPreviewResponse;
using responses::ReadStatusResponse;
using responses::SendMessageResponse;

// Query values travel as text, so the number is written in decimal: pair("limit", 50) gives
// {"limit", "50"}. The key is taken by value and moved into the result.
QueryPair pair(std::string key, std::int64_t value) {
  return {std::move(key), std::to_string(value)};
}

// Builds the query shared by messages and thread_replies, which differ only in the name of the id
// key. With "conversation_id", 7, 50 and 120 it holds conversation_id=7, limit=50, before_id=120;
// without the last argument the third entry is missing, which asks for a page with no upper bound.
Query paging(std::string_view id_key, std::int64_t id, std::int64_t limit,
             std::optional<std::int64_t> before_id) {
  Query query{pair(std::string(id_key), id), pair("limit", limit)};
  // A before_id of 0 counts as given and is sent; only an empty optional leaves the entry out.
  if (before_id) query.push_back(pair("before_id", *before_id));
  return query;
}

// Unwraps the answer shared by send_message, thread_reply and forward_message, so their callers
// get the message itself. It takes the result by value and can therefore move the error or the
// message out of it.
ApiResult<models::Message> stored_message(ApiResult<SendMessageResponse> answer) {
  // The error has to leave here, before value() is read below: a failed result holds no message.
  if (!answer) return fail(std::move(answer).error());
  return std::move(answer).value().message;
}

}  // namespace

ApiResult<responses::MessagesResponse> messages(const ApiClient& client,
                                                std::int64_t conversation_id, std::int64_t limit,
                                                std::optional<std::int64_t> before_id) {
  // The whole response is returned, not just a list, so whatever else it carries besides the
  // messages reaches the caller.
  return client.get<responses::MessagesResponse>(
      "messages", paging("conversation_id", conversation_id, limit, before_id));
}

ApiResult<models::Message> send_message(const ApiClient& client, std::int64_t conversation_id,
                                        std::string_view body,
                                        std::optional<std::int64_t> reply_to_id,
                                        const std::vector<models::Mention>& mentions) {
  // The body goes out even when it is empty; whether such a message is acceptable is left to the
  // server.
  Json request = {{"conversation_id", conversation_id}, {"body", body}};
  // Left out for a plain message. An id of 0 is still sent as a reply target, so callers must pass
  // an empty optional, not 0, for "no reply".
  if (reply_to_id) request["reply_to_id"] = *reply_to_id;
  if (!mentions.empty()) request["mentions"] = models::to_json(mentions);
  return stored_message(client.post<SendMessageResponse>("send", request));
}

ApiResult<models::Message> thread_reply(const ApiClient& client, std::int64_t message_id,
                                        std::string_view body, bool also_send_to_channel) {
  // also_send_to_channel is always in the body, false included, so the server never has to assume
  // a default.
  const Json request = {
      {"message_id", message_id}, {"body", body}, {"also_send_to_channel", also_send_to_channel}};
  return stored_message(client.post<SendMessageResponse>("thread_reply", request));
}

ApiResult<responses::ThreadRepliesResponse> thread_replies(const ApiClient& client,
                                                           std::int64_t message_id,
                                                           std::int64_t limit,
                                                           std::optional<std::int64_t> before_id) {
  // Pages by the id of the thread's message; before_id refers to a reply further up in that
  // thread.
  return client.get<responses::ThreadRepliesResponse>(
      "thread_replies", paging("message_id", message_id, limit, before_id));
}

ApiResult<models::Message> forward_message(const ApiClient& client, std::int64_t message_id,
                                           std::int64_t conversation_id) {
  // message_id is the source and conversation_id the target. Both are plain 64-bit integers, so
  // swapped arguments would compile and go out unnoticed.
  const Json request = {{"message_id", message_id}, {"conversation_id", conversation_id}};
  return stored_message(client.post<SendMessageResponse>("forward", request));
}

ApiResult<Unit> edit_message(const ApiClient& client, std::int64_t message_id,
                             std::string_view body) {
  // The new text replaces nothing locally: success carries no message, so a caller that shows one
  // must update its own copy.
  return client.post_unit("edit", {{"message_id", message_id}, {"body", body}});
}

ApiResult<Unit> delete_message(const ApiClient& client, std::int64_t message_id) {
  return client.post_unit("delete", {{"message_id", message_id}});
}

ApiResult<Unit> pin_message(const ApiClient& client, std::int64_t message_id,
                            std::string_view action) {
  // One server action covers both directions; the action text selects which.
  return client.post_unit("pin_message", {{"message_id", message_id}, {"action", action}});
}

ApiResult<Unit> send_reaction(const ApiClient& client, std::int64_t message_id,
                              std::string_view emoji, std::string_view action) {
  // The emoji and the direction travel together, so adding and removing use the same call with a
  // different action text.
  return client.post_unit("reaction",
                          {{"message_id", message_id}, {"emoji", emoji}, {"action", action}});
}

ApiResult<Unit> mark_read(const ApiClient& client, std::int64_t conversation_id) {
  // Names the conversation only, with no message id, so the caller cannot mark up to a chosen
  // message.
  return client.post_unit("mark_read", {{"conversation_id", conversation_id}});
}

ApiResult<Unit> mark_delivered(const ApiClient& client, std::int64_t conversation_id) {
  return client.post_unit("mark_delivered", {{"conversation_id", conversation_id}});
}

ApiResult<Unit> send_typing(const ApiClient& client, std::int64_t conversation_id) {
  return client.post_unit("typing", {{"conversation_id", conversation_id}});
}

ApiResult<std::vector<responses::ReadStatusEntry>> read_status(const ApiClient& client,
                                                               std::int64_t conversation_id) {
  // The response type only wraps the list; it is unpacked below so that callers get the entries
  // directly.
  auto answer =
      client.get<ReadStatusResponse>("read_status", {pair("conversation_id", conversation_id)});
  if (!answer) return fail(std::move(answer).error());
  return std::move(answer).value().statuses;
}

ApiResult<std::optional<responses::LinkPreview>> link_preview(const ApiClient& client,
                                                              std::string_view url) {
  // The URL becomes a query value and is copied into a string for it.
  auto answer = client.get<LinkPreviewResponse>("link_preview", {{"url", std::string(url)}});
  if (!answer) return fail(std::move(answer).error());
  // Two levels reach the caller: the outer result tells whether the request worked, the inner
  // optional whether there is a preview. Both must be tested before the preview is used.
  return std::move(answer).value().preview;
}

}  // namespace tavrin_core::api
