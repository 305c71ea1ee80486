#pragma once
// Search, user lists, blocking, the activity feed and scheduled messages.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/activity_responses.hpp"
#include "api/responses/conversation_responses.hpp"
#include "api/responses/scheduled_responses.hpp"
#include "api/responses/search_responses.hpp"

namespace tavrin_core::api {

// The blocked-user list goes through get<responses::AdminUsersResponse>.
ApiResult<responses::SearchResponse> search(const ApiClient& client, std::string_view query,
                                            std::int64_t limit);
ApiResult<std::vector<models::OnlineUser>> online_users(const ApiClient& client);
// Every user but the signed-in one.
ApiResult<std::vector<models::UserInfo>> admin_users(const ApiClient& client);
// `action` passes through unchanged ("unblock").
ApiResult<Unit> block_user(const ApiClient& client, std::int64_t user_id, std::string_view action);
ApiResult<models::ActivityResponse> activity(const ApiClient& client,
                                             std::optional<std::int64_t> before_id,
                                             std::int64_t limit, std::optional<std::string> filter);
// Both return how many entries are still unread.
ApiResult<std::int64_t> mark_activity_read(const ApiClient& client, std::int64_t activity_id);
ApiResult<std::int64_t> mark_all_activities_read(const ApiClient& client);
ApiResult<std::vector<models::ScheduledMessage>> scheduled_messages(
    const ApiClient& client, std::optional<std::int64_t> conversation_id);
// "mentions" and "attachments" go out only when not empty.
ApiResult<models::ScheduledMessage> schedule_create(
    const ApiClient& client, std::int64_t conversation_id, std::int64_t scheduled_at,
    std::string_view body, std::optional<std::int64_t> reply_to_id,
    const std::vector<models::Mention>& mentions,
    const std::vector<models::StagedAttachment>& attachments);
ApiResult<models::ScheduledMessage> schedule_update(const ApiClient& client,
                                                    std::int64_t schedule_id,
                                                    std::optional<std::int64_t> scheduled_at,
                                                    std::optional<std::string> body);
// The server's "canceled"; none counts as false.
ApiResult<bool> schedule_cancel(const ApiClient& client, std::int64_t schedule_id);

}  // namespace tavrin_core::api
