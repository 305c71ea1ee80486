#pragma once
// The message and thread actions of the messaging module.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/message_responses.hpp"

namespace tavrin_core::api {

// One page of a conversation; with `before_id`, the page before that message.
ApiResult<responses::MessagesResponse> messages(const ApiClient& client,
                                                std::int64_t conversation_id, std::int64_t limit,
                                                std::optional<std::int64_t> before_id);
// The message as stored; "mentions" goes out only when the list is not empty.
ApiResult<models::Message> send_message(const ApiClient& client, std::int64_t conversation_id,
                                        std::string_view body,
                                        std::optional<std::int64_t> reply_to_id,
                                        const std::vector<models::Mention>& mentions);
ApiResult<models::Message> thread_reply(const ApiClient& client, std::int64_t message_id,
                                        std::string_view body, bool also_send_to_channel);
ApiResult<responses::ThreadRepliesResponse> thread_replies(const ApiClient& client,
                                                           std::int64_t message_id,
                                                           std::int64_t limit,
                                                           std::optional<std::int64_t> before_id);
ApiResult<models::Message> forward_message(const ApiClient& client, std::int64_t message_id,
                                           std::int64_t conversation_id);
ApiResult<Unit> edit_message(const ApiClient& client, std::int64_t message_id,
                             std::string_view body);
ApiResult<Unit> delete_message(const ApiClient& client, std::int64_t message_id);
// `action`: "pin" or "unpin", passed through unchanged.
ApiResult<Unit> pin_message(const ApiClient& client, std::int64_t message_id,
                            std::string_view action);
// `action`: "add" or "remove", passed through unchanged.
ApiResult<Unit> send_reaction(const ApiClient& client, std::int64_t message_id,
                              std::string_view emoji, std::string_view action);
ApiResult<Unit> mark_read(const ApiClient& client, std::int64_t conversation_id);
ApiResult<Unit> mark_delivered(const ApiClient& client, std::int64_t conversation_id);
ApiResult<Unit> send_typing(const ApiClient& client, std::int64_t conversation_id);
ApiResult<std::vector<responses::ReadStatusEntry>> read_status(const ApiClient& client,
                                                               std::int64_t conversation_id);
// No preview (and no error) when the server found none.
ApiResult<std::optional<responses::LinkPreview>> link_preview(const ApiClient& client,
                                                              std::string_view url);

}  // namespace tavrin_core::api
