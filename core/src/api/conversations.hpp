/*
 * Each function here turns its arguments into one request through the given ApiClient and hands
 * back the decoded answer or the client's error. The functions keep no state of their own, so any
 * order between calls is the server's matter. Calls that only change something return Unit, while
 * creating or updating returns the conversation as the server reports it. An optional argument
 * without a value is left out of the request.
 */
#pragma once
// The conversation, group, channel and user-list actions of the messaging module.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/conversation_responses.hpp"

namespace tavrin_core::api {

// The conversation lists ("conversations", "archived_conversations") go
// through get<responses::ConversationsResponse>.
ApiResult<models::ConversationDetail> conversation(const ApiClient& client, std::int64_t id);
// Unknown goes out as "group"; `user_ids` goes out when present, also empty.
ApiResult<models::Conversation> create_conversation(
    const ApiClient& client, models::ConversationType kind, std::optional<std::int64_t> user_id,
    std::optional<std::string> name, std::optional<std::vector<std::int64_t>> user_ids);
// Shares its body with leave_conversation but asks for another action.
ApiResult<Unit> conversation_delete(const ApiClient& client, std::int64_t conversation_id);
ApiResult<Unit> leave_conversation(const ApiClient& client, std::int64_t conversation_id);
// `archived` is the state to reach, not a toggle; false undoes it. The same holds for the pin and
// mute flags below.
ApiResult<Unit> conversation_archive(const ApiClient& client, std::int64_t conversation_id,
                                     bool archived);
ApiResult<Unit> conversation_pin(const ApiClient& client, std::int64_t conversation_id,
                                 bool pinned);
ApiResult<Unit> conversation_mute(const ApiClient& client, std::int64_t conversation_id,
                                  bool muted);
// The new picture's "avatar_url", or empty text when the answer names none.
ApiResult<std::string> conversation_avatar(const ApiClient& client, std::int64_t conversation_id,
                                           std::span<const std::uint8_t> file_data,
                                           std::string_view filename, std::string_view mime_type);
// `action`: "add" or "remove", sent as "participant_action".
ApiResult<Unit> manage_participant(const ApiClient& client, std::int64_t conversation_id,
                                   std::int64_t user_id, std::string_view action);
// `role` is passed on as given; an unknown word is the server's to refuse.
ApiResult<Unit> update_role(const ApiClient& client, std::int64_t conversation_id,
                            std::int64_t user_id, std::string_view role);
// `user_id` is sent without any check that this user belongs to the conversation.
ApiResult<Unit> transfer_admin(const ApiClient& client, std::int64_t conversation_id,
                               std::int64_t user_id);
ApiResult<Unit> delete_group(const ApiClient& client, std::int64_t conversation_id);
ApiResult<Unit> group_enable_channels(const ApiClient& client, std::int64_t group_id);
// `group_id` names the group the channel is made in; the result is the new channel itself.
ApiResult<models::Conversation> channel_create(const ApiClient& client, std::int64_t group_id,
                                               std::string_view name,
                                               std::string_view channel_type);
// Only fields with a value are sent; an empty string counts as a value.
ApiResult<models::Conversation> channel_update(const ApiClient& client, std::int64_t channel_id,
                                               std::optional<std::string> name,
                                               std::optional<std::string> description);
// Takes the channel's own id, not that of its group.
ApiResult<Unit> channel_delete(const ApiClient& client, std::int64_t channel_id);

}  // namespace tavrin_core::api
