/*
 * Holds the data types for conversations, the answer about a single one and users, with the tables
 * that read them from JSON. A Conversation carries its own participants; ConversationDetail wraps
 * one Conversation and adds a second participant list, messages and channels, the channels being
 * Conversations again. Each struct pairs with a Record specialization whose tuple links wire keys
 * to members, with the flexible readers on numbers and flags. The type key has its own reader and
 * falls back to Unknown.
 */
#pragma once
// Conversations, their members and users as the server lists them. The records
// only hold what the server sent; the facade picks what it shows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/message.hpp"

namespace tavrin_core::models {

// Declaration order is the interface order (the facade shows the wire names).
enum class ConversationType { Direct, Group, Channel, Unknown };

// "direct", "group", "channel" or "unknown".
std::string_view wire_name(ConversationType type);

// A kind is a string ("Group" and every other unknown text give Unknown), or
// a map whose single key is the kind and whose value is null.
json::Decoded<ConversationType> read_conversation_type(const json::Json& value);

// user_id falls back to 0 and name to "", so only role and last_read_at can show that the server
// left them out.
struct Participant {
  std::int64_t user_id = 0;
  std::string name;
  std::optional<std::string> role;  // as the server spells it
  std::optional<std::string> last_read_at;
  friend bool operator==(const Participant&, const Participant&) = default;
};

struct Conversation {
  std::int64_t id = 0;
  // Spelled out because a value-initialized ConversationType would be Direct, the first
  // enumerator.
  ConversationType type = ConversationType::Unknown;
  std::optional<std::string> name;
  std::string display_name;
  std::optional<std::int64_t> partner_id;
  std::optional<std::string> partner_avatar;
  std::optional<std::string> avatar_url;
  std::optional<std::string> my_role;
  std::optional<std::int64_t> group_id;
  bool channels_enabled = false;
  bool is_master = false;
  std::optional<std::int64_t> master_channel_id;
  std::int64_t unread_count = 0;
  std::optional<std::string> last_message;
  std::optional<std::string> last_message_at;
  std::optional<std::int64_t> last_message_user_id;
  bool muted = false;
  std::optional<std::string> pinned_at;  // present: pinned by the signed-in user
  std::vector<Participant> participants;
  friend bool operator==(const Conversation&, const Conversation&) = default;
};

// The answer to "conversation": one conversation with what belongs to it.
struct ConversationDetail {
  Conversation conversation;
  // Read from the answer's top level, separate from conversation.participants; nothing here merges
  // the two or checks that they agree.
  std::vector<Participant> participants;
  // None and an empty list are different values here and compare unequal, so test the optional
  // before reading the list; the same holds for channels.
  std::optional<std::vector<Message>> messages;
  std::optional<std::vector<Conversation>> channels;
  // Three states: none, false and true. Testing the optional itself gives true even for a stored
  // false.
  std::optional<bool> has_more;
  friend bool operator==(const ConversationDetail&, const ConversationDetail&) = default;
};

struct UserInfo {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> avatar;
  std::optional<std::string> status_text;
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

// This must be visible before any code that uses Record for the type, so it belongs in the header
// with the struct.
template <>
struct Record<models::Participant> {
  using P = models::Participant;
  static constexpr std::string_view name = "Participant";
  static constexpr auto fields =
      std::make_tuple(field("user_id", &P::user_id, de_flexible_i64).or_default(),
                      field("name", &P::name).or_default(), field("role", &P::role),
                      field("last_read_at", &P::last_read_at));
};

template <>
struct Record<models::Conversation> {
  using C = models::Conversation;
  static constexpr std::string_view name = "Conversation";
  // The strings are the wire keys, so renaming a member leaves the JSON format as it is, while a
  // member without an entry is not filled from JSON.
  static constexpr auto fields = std::make_tuple(
      field("id", &C::id, de_flexible_i64).or_default(),
      field("type", &C::type, models::read_conversation_type).or_default(+[] {
        // Value-initializing would give Direct, so the default is named. The unary plus turns the
        // lambda into a plain function pointer.
        return models::ConversationType::Unknown;
      }),
      field("name", &C::name), field("display_name", &C::display_name).or_default(),
      field("partner_id", &C::partner_id, de_flexible_i64_opt).or_default(),
      field("partner_avatar", &C::partner_avatar).or_default(),
      field("avatar_url", &C::avatar_url).or_default(), field("my_role", &C::my_role),
      field("group_id", &C::group_id, de_flexible_i64_opt).or_default(),
      field("channels_enabled", &C::channels_enabled, de_flexible_bool).or_default(),
      field("is_master", &C::is_master, de_flexible_bool).or_default(),
      field("master_channel_id", &C::master_channel_id, de_flexible_i64_opt).or_default(),
      field("unread_count", &C::unread_count, de_flexible_i64).or_default(),
      field("last_message", &C::last_message), field("last_message_at", &C::last_message_at),
      field("last_message_user_id", &C::last_message_user_id, de_flexible_i64_opt).or_default(),
      field("muted", &C::muted, de_flexible_bool).or_default(), field("pinned_at", &C::pinned_at),
      field("participants", &C::participants).or_default());
};

template <>
struct Record<models::ConversationDetail> {
  using D = models::ConversationDetail;
  static constexpr std::string_view name = "ConversationDetail";
  // conversation is the only non-optional member whose field declares no default; the others have
  // or_default or are optionals.
  static constexpr auto fields = std::make_tuple(
      field("conversation", &D::conversation), field("participants", &D::participants).or_default(),
      field("messages", &D::messages), field("channels", &D::channels),
      field("has_more", &D::has_more, de_flexible_bool_opt).or_default());
};

template <>
struct Record<models::UserInfo> {
  using U = models::UserInfo;
  static constexpr std::string_view name = "UserInfo";
  // A user without a name gets "", while email, avatar and status_text can stay none.
  static constexpr auto fields = std::make_tuple(
      field("id", &U::id, de_flexible_i64).or_default(), field("name", &U::name).or_default(),
      field("email", &U::email), field("avatar", &U::avatar).or_default(),
      field("status_text", &U::status_text).or_default());
};

}  // namespace tavrin_core::json
