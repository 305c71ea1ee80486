#pragma once
// The one request path to the server's JSON API: every request carries the
// Accept-Language header (and the bearer token when asked for and set), every
// failure becomes one ApiError case, and the server's raw error texts only
// reach the diagnostics log.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "net/api_error.hpp"
#include "net/multipart.hpp"
#include "net/responses/activity_responses.hpp"
#include "net/responses/conversation_responses.hpp"
#include "net/responses/message_responses.hpp"
#include "net/responses/scheduled_responses.hpp"
#include "net/responses/search_responses.hpp"
#include "result.hpp"

namespace tavrin_core::net {
class HttpAgent;
class LanguageCell;
}  // namespace tavrin_core::net

namespace tavrin_core::net::api_client {

using Json = nlohmann::json;

template <class T>
using ApiResult = Result<T, ApiError>;

struct QueryPair {
  std::string key;
  std::string value;
};
using Query = std::vector<QueryPair>;

inline constexpr std::string_view kMessengerModule = "messenger-external";

class ApiClient {
 public:
  // Trailing "/" of the base URL are removed; nothing else is changed.
  static ApiClient with_token(std::string_view base_url, std::optional<std::string> token);

  // Builds, sends and classifies one request; returns the envelope's data
  // (null when the envelope has none). Blocks for the whole exchange.
  ApiResult<Json> call_value(bool is_post, std::string_view action, std::string_view module,
                             const Query& query, const std::optional<Json>& body,
                             bool use_auth) const;

  // GET of a messenger action with the token, decoded into T.
  template <class T>
  ApiResult<T> get(std::string_view action, const Query& query) const;

  // POST of a messenger action with the token, decoded into T.
  template <class T>
  ApiResult<T> post(std::string_view action, const Json& body) const;

  // POST of a messenger action whose answer carries nothing the client needs.
  ApiResult<Unit> post_unit(std::string_view action, const Json& body) const;

  // POST of a multipart body to a messenger action; the token goes along
  // whenever one is set. Returns the envelope's data like call_value.
  ApiResult<Json> call_multipart(std::string_view action, std::span<const MultipartField> fields,
                                 const MultipartFile& file) const;

  // ---- message and thread endpoints (net/message_endpoints.cpp) ----

  // One page of a conversation; with `before_id`, the page before that message.
  ApiResult<responses::MessagesResponse> messages(std::int64_t conversation_id, std::int64_t limit,
                                                  std::optional<std::int64_t> before_id) const;
  // The message as stored; "mentions" goes out only when the list is not empty.
  ApiResult<models::Message> send_message(std::int64_t conversation_id, std::string_view body,
                                          std::optional<std::int64_t> reply_to_id,
                                          const std::vector<models::Mention>& mentions) const;
  ApiResult<models::Message> thread_reply(std::int64_t message_id, std::string_view body,
                                          bool also_send_to_channel) const;
  ApiResult<responses::ThreadRepliesResponse> thread_replies(
      std::int64_t message_id, std::int64_t limit, std::optional<std::int64_t> before_id) const;
  ApiResult<models::Message> forward_message(std::int64_t message_id,
                                             std::int64_t conversation_id) const;
  ApiResult<Unit> edit_message(std::int64_t message_id, std::string_view body) const;
  ApiResult<Unit> delete_message(std::int64_t message_id) const;
  // `action`: "pin" or "unpin", passed through unchanged.
  ApiResult<Unit> pin_message(std::int64_t message_id, std::string_view action) const;
  // `action`: "add" or "remove", passed through unchanged.
  ApiResult<Unit> send_reaction(std::int64_t message_id, std::string_view emoji,
                                std::string_view action) const;
  ApiResult<Unit> mark_read(std::int64_t conversation_id) const;
  ApiResult<Unit> mark_delivered(std::int64_t conversation_id) const;
  ApiResult<Unit> send_typing(std::int64_t conversation_id) const;
  ApiResult<std::vector<responses::ReadStatusEntry>> read_status(
      std::int64_t conversation_id) const;
  // No preview (and no error) when the server found none.
  ApiResult<std::optional<responses::LinkPreview>> link_preview(std::string_view url) const;

  // ---- conversation, group and channel endpoints (net/conversation_endpoints.cpp) ----

  // The conversation lists ("conversations", "archived_conversations") go
  // through get<responses::ConversationsResponse>.
  ApiResult<models::ConversationDetail> conversation(std::int64_t id) const;
  // Unknown goes out as "group"; `user_ids` goes out when present, also empty.
  ApiResult<models::Conversation> create_conversation(
      models::ConversationType kind, std::optional<std::int64_t> user_id,
      std::optional<std::string> name, std::optional<std::vector<std::int64_t>> user_ids) const;
  ApiResult<Unit> conversation_delete(std::int64_t conversation_id) const;
  ApiResult<Unit> leave_conversation(std::int64_t conversation_id) const;
  ApiResult<Unit> conversation_archive(std::int64_t conversation_id, bool archived) const;
  ApiResult<Unit> conversation_pin(std::int64_t conversation_id, bool pinned) const;
  ApiResult<Unit> conversation_mute(std::int64_t conversation_id, bool muted) const;
  // The new picture's "avatar_url", or empty text when the answer names none.
  ApiResult<std::string> conversation_avatar(std::int64_t conversation_id,
                                             std::span<const std::uint8_t> file_data,
                                             std::string_view filename,
                                             std::string_view mime_type) const;
  // `action`: "add" or "remove", sent as "participant_action".
  ApiResult<Unit> manage_participant(std::int64_t conversation_id, std::int64_t user_id,
                                     std::string_view action) const;
  ApiResult<Unit> update_role(std::int64_t conversation_id, std::int64_t user_id,
                              std::string_view role) const;
  ApiResult<Unit> transfer_admin(std::int64_t conversation_id, std::int64_t user_id) const;
  ApiResult<Unit> delete_group(std::int64_t conversation_id) const;
  ApiResult<Unit> group_enable_channels(std::int64_t group_id) const;
  ApiResult<models::Conversation> channel_create(std::int64_t group_id, std::string_view name,
                                                 std::string_view channel_type) const;
  ApiResult<models::Conversation> channel_update(std::int64_t channel_id,
                                                 std::optional<std::string> name,
                                                 std::optional<std::string> description) const;
  ApiResult<Unit> channel_delete(std::int64_t channel_id) const;

  // ---- activity, user, search and scheduled-message endpoints (net/activity_endpoints.cpp) ----

  // The blocked-user list goes through get<responses::AdminUsersResponse>.
  ApiResult<responses::SearchResponse> search(std::string_view query, std::int64_t limit) const;
  ApiResult<std::vector<models::OnlineUser>> online_users() const;
  // Every user but the signed-in one.
  ApiResult<std::vector<models::UserInfo>> admin_users() const;
  // `action` passes through unchanged ("unblock").
  ApiResult<Unit> block_user(std::int64_t user_id, std::string_view action) const;
  ApiResult<models::ActivityResponse> activity(std::optional<std::int64_t> before_id,
                                               std::int64_t limit,
                                               std::optional<std::string> filter) const;
  // Both return how many entries are still unread.
  ApiResult<std::int64_t> mark_activity_read(std::int64_t activity_id) const;
  ApiResult<std::int64_t> mark_all_activities_read() const;
  ApiResult<std::vector<models::ScheduledMessage>> scheduled_messages(
      std::optional<std::int64_t> conversation_id) const;
  // "mentions" and "attachments" go out only when not empty.
  ApiResult<models::ScheduledMessage> schedule_create(
      std::int64_t conversation_id, std::int64_t scheduled_at, std::string_view body,
      std::optional<std::int64_t> reply_to_id, const std::vector<models::Mention>& mentions,
      const std::vector<models::StagedAttachment>& attachments) const;
  ApiResult<models::ScheduledMessage> schedule_update(std::int64_t schedule_id,
                                                      std::optional<std::int64_t> scheduled_at,
                                                      std::optional<std::string> body) const;
  // The server's "canceled"; none counts as false.
  ApiResult<bool> schedule_cancel(std::int64_t schedule_id) const;

  std::string language() const;
  const std::string& base_url() const { return base_url_; }
  const std::optional<std::string>& token() const { return token_; }
  void set_token(std::optional<std::string> token) { token_ = std::move(token); }

  // "<base>/api.php?mod=<module>/<action>&area=frontend" plus the form-encoded
  // query pairs.
  std::string request_url(std::string_view action, std::string_view module,
                          const Query& query) const;

 private:
  ApiClient(std::string base_url, std::optional<std::string> token,
            std::shared_ptr<HttpAgent> agent, std::shared_ptr<LanguageCell> language);

  std::string base_url_;
  std::optional<std::string> token_;
  std::shared_ptr<HttpAgent> agent_;  // shared by copies: one pool of connections
  std::shared_ptr<LanguageCell> language_;
};

// The data of an accepted response, or Server/Decoding.
ApiResult<Json> parse_envelope_in(std::string_view body, std::string_view language);

// The error for an HTTP status of 400 or above.
ApiError status_error_in(std::uint16_t status, std::string_view body, std::string_view language);

// application/x-www-form-urlencoded as browsers write it (space as "+").
std::string form_encode(std::string_view text);

// Envelope data decoded into a record; a failure is Decoding with the decoder's text.
// Absent data arrives as null and fails as an invalid type.
template <class T>
ApiResult<T> decode(const Json& value) {
  auto decoded = json::decode_value<T>(value);
  if (!decoded) return fail(ApiError{Decoding{std::move(decoded).error().message}});
  return std::move(decoded).value();
}

template <class T>
ApiResult<T> ApiClient::get(std::string_view action, const Query& query) const {
  auto data = call_value(false, action, kMessengerModule, query, std::nullopt, true);
  if (!data) return fail(std::move(data).error());
  return decode<T>(data.value());
}

template <class T>
ApiResult<T> ApiClient::post(std::string_view action, const Json& body) const {
  auto data = call_value(true, action, kMessengerModule, {}, body, true);
  if (!data) return fail(std::move(data).error());
  return decode<T>(data.value());
}

}  // namespace tavrin_core::net::api_client
