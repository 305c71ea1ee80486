/*
 * Builds the records for conversations, participants and users. A conversation needs decisions on
 * the way: its rights come from type and role, its title from the first name available, and its
 * thread from the master channel. Participants and users are moved over field by field.
 */
#include "ffi/conversation_records.hpp"

#include <string>
#include <utility>

namespace tavrin_core::ffi {
namespace {

using models::ConversationType;

// The defaults describe an ordinary member, who may send and nothing more, so returning {} below
// means exactly that.
struct Rights {
  bool can_send = true;
  bool can_manage_participants = false;
  bool can_delete_group = false;
};

// Roles compare byte for byte. Only a viewer loses sending, and never in a
// direct chat; managing members and deleting exist only in groups.
Rights rights_of(ConversationType kind, const std::optional<std::string>& role) {
  if (kind == ConversationType::Direct) return {};
  // Tested before the group check, so a viewer of a channel loses sending as well. A missing role
  // equals none of these texts and ends with the defaults.
  if (role == "viewer") return {.can_send = false};
  if (kind != ConversationType::Group) return {};
  // The order is send, manage participants, delete group; a moderator differs from an admin in the
  // last one.
  if (role == "admin") return {true, true, true};
  if (role == "moderator") return {true, true, false};
  return {};
}

// Moves the chosen text out of the conversation, so it may be called once and the source field
// must not be read afterwards.
std::string title_of(models::Conversation& conversation) {
  if (!conversation.display_name.empty()) return std::move(conversation.display_name);
  // "Chat" is the last resort, used when display_name is empty and name is absent.
  if (conversation.name) return std::move(*conversation.name);
  return "Chat";
}

// A group's messages travel under its master channel when it names one.
std::int64_t thread_id_of(const models::Conversation& conversation) {
  // Group 7 with master channel 12 gives 12; with master channel 0 or none it gives 7. Any other
  // type keeps its own id.
  if (conversation.type == ConversationType::Group && conversation.master_channel_id &&
      *conversation.master_channel_id > 0) {
    return *conversation.master_channel_id;
  }
  return conversation.id;
}

}  // namespace

FfiConversation to_ffi(models::Conversation conversation) {
  // Worked out before the record is filled, because my_role is moved away there and the rights
  // depend on it.
  const Rights rights = rights_of(conversation.type, conversation.my_role);
  const std::int64_t thread_id = thread_id_of(conversation);
  std::string title = title_of(conversation);
  return FfiConversation{.id = conversation.id,
                         .kind = std::string(models::wire_name(conversation.type)),
                         .title = std::move(title),
                         .unread_count = conversation.unread_count,
                         .last_message = std::move(conversation.last_message),
                         .last_message_at = std::move(conversation.last_message_at),
                         .partner_id = conversation.partner_id,
                         .partner_avatar = std::move(conversation.partner_avatar),
                         .avatar_url = std::move(conversation.avatar_url),
                         .can_send = rights.can_send,
                         .my_role = std::move(conversation.my_role),
                         .can_manage_participants = rights.can_manage_participants,
                         .can_delete_group = rights.can_delete_group,
                         .channels_enabled = conversation.channels_enabled,
                         .group_id = conversation.group_id,
                         .is_master = conversation.is_master,
                         .thread_id = thread_id,
                         .muted = conversation.muted,
                         // Any text marks the conversation pinned, the empty one included.
                         .pinned = conversation.pinned_at.has_value()};
}

FfiParticipant to_ffi(models::Participant participant) {
  return FfiParticipant{.user_id = participant.user_id,
                        .name = std::move(participant.name),
                        .role = std::move(participant.role),
                        .last_read_at = std::move(participant.last_read_at)};
}

FfiUser to_ffi(models::UserInfo user) {
  return FfiUser{.id = user.id,
                 .name = std::move(user.name),
                 .email = std::move(user.email),
                 .avatar = std::move(user.avatar),
                 .status_text = std::move(user.status_text)};
}

}  // namespace tavrin_core::ffi
