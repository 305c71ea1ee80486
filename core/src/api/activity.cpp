// Search, user lists, blocking, the activity feed and scheduled messages.
// Arguments go to the server unchecked; it decides about empty texts, odd
// limits and times in the past.
#include <string>

#include "api/activity.hpp"

namespace tavrin_core::api {

// Query values travel as text, so the number is turned into decimal digits; the POST calls below
// keep theirs as JSON numbers.
ApiResult<responses::SearchResponse> search(const ApiClient& client, std::string_view query,
                                            std::int64_t limit) {
  return client.get<responses::SearchResponse>(
      "search", {{"query", std::string(query)}, {"limit", std::to_string(limit)}});
}

ApiResult<std::vector<models::OnlineUser>> online_users(const ApiClient& client) {
  auto online = client.get<responses::OnlineUsersResponse>("online_users", {});
  // Only the list is handed on; a failed call returns its error unchanged, the pattern the other
  // unpacking functions here follow.
  if (!online) return fail(std::move(online).error());
  return std::move(online).value().users;
}

ApiResult<std::vector<models::UserInfo>> admin_users(const ApiClient& client) {
  // This flag asks the server to leave out the signed-in user; nothing is filtered here.
  auto listed = client.get<responses::AdminUsersResponse>("users", {{"exclude_self", "1"}});
  if (!listed) return fail(std::move(listed).error());
  return std::move(listed).value().users;
}

ApiResult<Unit> block_user(const ApiClient& client, std::int64_t user_id, std::string_view action) {
  return client.post_unit("block_user", {{"action", action}, {"user_id", user_id}});
}

ApiResult<models::ActivityResponse> activity(const ApiClient& client,
                                             std::optional<std::int64_t> before_id,
                                             std::int64_t limit,
                                             std::optional<std::string> filter) {
  // Only what the caller set is sent: limit 20 with before_id 500 and no filter gives limit=20 and
  // before_id=500. A filter that is set but empty still goes out.
  Query query{{"limit", std::to_string(limit)}};
  if (before_id) query.push_back({"before_id", std::to_string(*before_id)});
  if (filter) query.push_back({"filter", std::move(*filter)});
  return client.get<models::ActivityResponse>("activity", query);
}

ApiResult<std::int64_t> mark_activity_read(const ApiClient& client, std::int64_t activity_id) {
  // The same action serves both functions; activity_id marks one entry, mark_all in the next
  // function marks the lot.
  auto marked = client.post<responses::ActivityMarkReadResponse>("activity_mark_read",
                                                                 {{"activity_id", activity_id}});
  if (!marked) return fail(std::move(marked).error());
  return marked.value().unread_count;
}

ApiResult<std::int64_t> mark_all_activities_read(const ApiClient& client) {
  auto marked =
      client.post<responses::ActivityMarkReadResponse>("activity_mark_read", {{"mark_all", true}});
  if (!marked) return fail(std::move(marked).error());
  return marked.value().unread_count;
}

ApiResult<std::vector<models::ScheduledMessage>> scheduled_messages(
    const ApiClient& client, std::optional<std::int64_t> conversation_id) {
  Query query;
  // Without an id the query stays empty, so the request names no conversation at all.
  if (conversation_id) query.push_back({"conversation_id", std::to_string(*conversation_id)});
  auto listed = client.get<responses::ScheduledMessagesResponse>("scheduled_messages", query);
  if (!listed) return fail(std::move(listed).error());
  return std::move(listed).value().scheduled;
}

ApiResult<models::ScheduledMessage> schedule_create(
    const ApiClient& client, std::int64_t conversation_id, std::int64_t scheduled_at,
    std::string_view body, std::optional<std::int64_t> reply_to_id,
    const std::vector<models::Mention>& mentions,
    const std::vector<models::StagedAttachment>& attachments) {
  // The three required fields go in first; an optional one that is absent gets no key, rather than
  // a null.
  Json request = {
      {"body", body}, {"conversation_id", conversation_id}, {"scheduled_at", scheduled_at}};
  if (reply_to_id) request["reply_to_id"] = *reply_to_id;
  if (!mentions.empty()) request["mentions"] = models::to_json(mentions);
  if (!attachments.empty()) {
    // Starting from an explicit array keeps each attachment a separate element, in the caller's
    // order.
    Json list = Json::array();
    for (const auto& attachment : attachments) list.push_back(models::to_json(attachment));
    request["attachments"] = std::move(list);
  }
  auto created = client.post<responses::ScheduledMessageResponse>("schedule_create", request);
  if (!created) return fail(std::move(created).error());
  return std::move(created).value().scheduled;
}

ApiResult<models::ScheduledMessage> schedule_update(const ApiClient& client,
                                                    std::int64_t schedule_id,
                                                    std::optional<std::int64_t> scheduled_at,
                                                    std::optional<std::string> body) {
  // The inner braces make this an object with one field, not an array. Fields left unset stay out
  // of the request, so the server can tell unchanged from emptied: a body of "" is still sent.
  Json request = {{"schedule_id", schedule_id}};
  if (scheduled_at) request["scheduled_at"] = *scheduled_at;
  if (body) request["body"] = std::move(*body);
  auto updated = client.post<responses::ScheduledMessageResponse>("schedule_update", request);
  if (!updated) return fail(std::move(updated).error());
  return std::move(updated).value().scheduled;
}

ApiResult<bool> schedule_cancel(const ApiClient& client, std::int64_t schedule_id) {
  auto canceled = client.post<responses::ScheduleCancelResponse>("schedule_cancel",
                                                                 {{"schedule_id", schedule_id}});
  if (!canceled) return fail(std::move(canceled).error());
  // Three outcomes: a failed call is an error, an answer with true gives true, and an answer with
  // false or without the field gives false.
  return canceled.value().canceled.value_or(false);
}

}  // namespace tavrin_core::api
