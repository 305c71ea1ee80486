// Conversation, group and channel operations of the REST client. The methods
// check nothing: empty names, empty member lists and unknown role words go to
// the server, which decides.
#include <array>
#include <string>

#include "api/conversations.hpp"

namespace tavrin_core::api {

namespace {

// The server knows no "unknown" kind; a conversation of unknown kind is made
// as a group.
std::string_view kind_sent(models::ConversationType kind) {
  // Unknown alone is replaced. Every other kind takes its word from wire_name, so a new kind needs
  // a word there before it can be created.
  return kind == models::ConversationType::Unknown ? "group" : models::wire_name(kind);
}

}  // namespace

// The id is turned into text because it travels as a query parameter of a GET; the changing calls
// below send their ids as JSON numbers in a POST body.
ApiResult<models::ConversationDetail> conversation(const ApiClient& client, std::int64_t id) {
  return client.get<models::ConversationDetail>("conversation", {{"id", std::to_string(id)}});
}

// Which keys the body has depends on which optionals hold a value, not on what they hold. Unknown
// with the name "Team", no user_id and an empty user_ids list sends type "group", name "Team" and
// user_ids [], without any user_id key.
ApiResult<models::Conversation> create_conversation(
    const ApiClient& client, models::ConversationType kind, std::optional<std::int64_t> user_id,
    std::optional<std::string> name, std::optional<std::vector<std::int64_t>> user_ids) {
  Json body = {{"type", kind_sent(kind)}};
  if (user_id) body["user_id"] = *user_id;
  if (name) body["name"] = std::move(*name);
  if (user_ids) body["user_ids"] = std::move(*user_ids);
  auto created = client.post<responses::ConversationCreateResponse>("conversation_create", body);
  // The client's error is handed on unchanged, so callers see the same error kinds as from a
  // direct post.
  if (!created) return fail(std::move(created).error());
  // The response record only wraps the conversation. Moving the result first lets the member be
  // moved out instead of copied.
  return std::move(created).value().conversation;
}

// Unit means that success carries no data: a caller learns that the server accepted the deletion,
// nothing more.
ApiResult<Unit> conversation_delete(const ApiClient& client, std::int64_t conversation_id) {
  return client.post_unit("conversation_delete", {{"conversation_id", conversation_id}});
}

// The body is the same as for conversation_delete; the action name alone tells leaving from
// deleting, so the two must not be mixed up.
ApiResult<Unit> leave_conversation(const ApiClient& client, std::int64_t conversation_id) {
  return client.post_unit("conversation_leave", {{"conversation_id", conversation_id}});
}

// One action serves both directions: true archives, false brings the conversation back. The wanted
// state is sent rather than a toggle, so repeating a call asks for the same state again.
ApiResult<Unit> conversation_archive(const ApiClient& client, std::int64_t conversation_id,
                                     bool archived) {
  return client.post_unit("conversation_archive",
                          {{"archived", archived}, {"conversation_id", conversation_id}});
}

// Works like conversation_archive: the flag is the state to reach, and false unpins.
ApiResult<Unit> conversation_pin(const ApiClient& client, std::int64_t conversation_id,
                                 bool pinned) {
  return client.post_unit("conversation_pin",
                          {{"conversation_id", conversation_id}, {"pinned", pinned}});
}

// The flag is again the wanted state, so false unmutes. No duration is sent.
ApiResult<Unit> conversation_mute(const ApiClient& client, std::int64_t conversation_id,
                                  bool muted) {
  return client.post_unit("conversation_mute",
                          {{"conversation_id", conversation_id}, {"muted", muted}});
}

// Uploads the picture as a multipart form instead of a JSON body. The picture bytes and both names
// are views, so the caller must keep them alive until the call returns.
ApiResult<std::string> conversation_avatar(const ApiClient& client, std::int64_t conversation_id,
                                           std::span<const std::uint8_t> file_data,
                                           std::string_view filename, std::string_view mime_type) {
  // Form fields are text, so the id is written out in digits here.
  const std::array fields{MultipartField{"conversation_id", std::to_string(conversation_id)}};
  const MultipartFile file{"file", std::string(filename), std::string(mime_type), file_data};
  auto data = client.call_multipart("conversation_avatar", fields, file);
  if (!data) return fail(std::move(data).error());
  // A stored picture without a reference in the answer is still a success.
  const Json& value = data.value();
  // The answer's data may have any JSON type. Anything but an object skips the lookup and ends as
  // empty text, not as an error.
  if (value.is_object()) {
    const auto url = value.find("avatar_url");
    // The type is tested before get, which throws on a value that is no string. An "avatar_url" of
    // null therefore gives empty text, like a missing one.
    if (url != value.end() && url->is_string()) return url->get<std::string>();
  }
  return std::string();
}

// Adding and removing share this action; the word in `action` alone decides which of the two is
// asked for.
ApiResult<Unit> manage_participant(const ApiClient& client, std::int64_t conversation_id,
                                   std::int64_t user_id, std::string_view action) {
  return client.post_unit(
      "participants",
      {{"conversation_id", conversation_id}, {"participant_action", action}, {"user_id", user_id}});
}

ApiResult<Unit> update_role(const ApiClient& client, std::int64_t conversation_id,
                            std::int64_t user_id, std::string_view role) {
  return client.post_unit(
      "role_update", {{"conversation_id", conversation_id}, {"role", role}, {"user_id", user_id}});
}

// No new state comes back, so a caller that shows roles has to read the conversation again.
ApiResult<Unit> transfer_admin(const ApiClient& client, std::int64_t conversation_id,
                               std::int64_t user_id) {
  return client.post_unit("group_admin_transfer",
                          {{"conversation_id", conversation_id}, {"user_id", user_id}});
}

// Has its own server action beside conversation_delete, though the body is the same.
ApiResult<Unit> delete_group(const ApiClient& client, std::int64_t conversation_id) {
  return client.post_unit("group_delete", {{"conversation_id", conversation_id}});
}

// The key here is "group_id", not "conversation_id" as in the group calls above.
ApiResult<Unit> group_enable_channels(const ApiClient& client, std::int64_t group_id) {
  return client.post_unit("group_enable_channels", {{"group_id", group_id}});
}

// The channel comes back as an ordinary Conversation, taken out of its response record like the
// one in create_conversation.
ApiResult<models::Conversation> channel_create(const ApiClient& client, std::int64_t group_id,
                                               std::string_view name,
                                               std::string_view channel_type) {
  auto created = client.post<responses::ChannelResponse>(
      "channel_create", {{"channel_type", channel_type}, {"group_id", group_id}, {"name", name}});
  if (!created) return fail(std::move(created).error());
  return std::move(created).value().channel;
}

// A partial update: an absent optional leaves its key out, while an empty string goes out as a
// value. With the description "" and no name, the body holds channel_id and an empty description.
// With neither, the request still goes out with the id alone.
ApiResult<models::Conversation> channel_update(const ApiClient& client, std::int64_t channel_id,
                                               std::optional<std::string> name,
                                               std::optional<std::string> description) {
  Json body = {{"channel_id", channel_id}};
  if (name) body["name"] = std::move(*name);
  if (description) body["description"] = std::move(*description);
  auto updated = client.post<responses::ChannelResponse>("channel_update", body);
  if (!updated) return fail(std::move(updated).error());
  return std::move(updated).value().channel;
}

ApiResult<Unit> channel_delete(const ApiClient& client, std::int64_t channel_id) {
  return client.post_unit("channel_delete", {{"channel_id", channel_id}});
}

}  // namespace tavrin_core::api
