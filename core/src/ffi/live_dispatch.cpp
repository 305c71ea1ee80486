/*
 * Takes live events from the websocket engine and turns them into calls on the application's
 * listener. ForeignListener::on_event hands the event to dispatch, which picks the callback by the
 * type the event holds; chat messages are first rebuilt as application records by to_ffi. Nothing
 * is queued or locked here, so a slow callback holds up the engine's thread until it returns. The
 * only lasting state is the listener object, which ForeignListener owns.
 */
#include "ffi/live_dispatch.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin_core::ffi {
namespace {

using net::ws::WsEvent;

// Builds strings of its own, so the list given to the listener does not depend on the lifetime of
// the update. The order of change_list() is kept, and no changes give an empty list.
std::vector<std::string> owned_changes(const net::ws::WsConversationUpdate& update) {
  std::vector<std::string> changes;
  for (const auto change : update.change_list()) changes.emplace_back(change);
  return changes;
}

void dispatch(const FfiWsListener& to, WsEvent event) {
  // The event was taken by value and its content is given up to the visitor, so a branch may move
  // from `e` without touching anything the engine still holds.
  std::visit(
      [&](auto&& e) {
        using E = std::decay_t<decltype(e)>;
        // The reference has to be stripped from the type first, or none of these comparisons would
        // match. The tests must be `if constexpr`, because each branch uses fields the other event
        // types may lack and only the matching one may be compiled.
        if constexpr (std::is_same_v<E, WsEvent::Connected>) {
          to.on_connected();
        } else if constexpr (std::is_same_v<E, WsEvent::Disconnected>) {
          to.on_disconnected();
        } else if constexpr (std::is_same_v<E, WsEvent::Message>) {
          to.on_message(to_ffi(std::move(e)));
        } else if constexpr (std::is_same_v<E, WsEvent::Typing>) {
          to.on_typing(e.conversation_id, e.user_id, e.user_name);
        } else if constexpr (std::is_same_v<E, WsEvent::Read>) {
          to.on_read(e.conversation_id, e.user_id);
        } else if constexpr (std::is_same_v<E, WsEvent::Reaction>) {
          to.on_reaction(e.conversation_id, e.message_id, e.user_id, e.emoji, e.action);
        } else if constexpr (std::is_same_v<E, WsEvent::MessageEdited>) {
          to.on_message_edited(e.conversation_id, e.message_id, e.body);
        } else if constexpr (std::is_same_v<E, WsEvent::MessageDeleted>) {
          to.on_message_deleted(e.conversation_id, e.message_id);
        } else if constexpr (std::is_same_v<E, WsEvent::E2eMessage>) {
          to.on_e2e_message(e.recipient_account_id, e.sender_account_id, e.message_id);
        } else if constexpr (std::is_same_v<E, WsEvent::Activity>) {
          // The feed is fetched, never pushed to the application.
        } else if constexpr (std::is_same_v<E, WsEvent::MessagePinned>) {
          to.on_message_pinned(e.conversation_id, e.message_id, e.action);
        } else if constexpr (std::is_same_v<E, WsEvent::ThreadReply>) {
          to.on_thread_reply(e.conversation_id, e.thread_id, e.message_id);
        } else if constexpr (std::is_same_v<E, WsEvent::PresenceChanged>) {
          to.on_presence_changed(e.user_id, e.online);
        } else if constexpr (std::is_same_v<E, WsEvent::ChannelChanged>) {
          to.on_channel_changed(e.group_id);
        } else if constexpr (std::is_same_v<E, WsEvent::Delivered>) {
          to.on_delivered(e.conversation_id, e.user_id, e.delivered_at);
        } else if constexpr (std::is_same_v<E, WsEvent::ConversationUpdated>) {
          // The list of changes is a temporary that lives until the callback returns.
          to.on_conversation_updated(e.conversation_id, e.user_id, e.user_name, owned_changes(e));
        } else if constexpr (std::is_same_v<E, WsEvent::ConversationDeleted>) {
          to.on_conversation_deleted(e.conversation_id, e.deleted_by, e.reason);
        } else if constexpr (std::is_same_v<E, WsEvent::AccessRevoked>) {
          to.on_access_revoked(e.user_ids, e.reason);
        } else if constexpr (std::is_same_v<E, WsEvent::UserProfileUpdated>) {
          to.on_user_profile_updated(e.user_id, e.user_name);
        } else if constexpr (std::is_same_v<E, WsEvent::ParticipantLeft>) {
          to.on_participant_left(e.conversation_id, e.user_id, e.user_name);
        } else if constexpr (std::is_same_v<E, WsEvent::RoleChanged>) {
          to.on_role_changed(e.conversation_id, e.user_id, e.role, e.changed_by);
        } else {
          // The last branch has no condition of its own, so it checks its type. An event type
          // added to the variant without a branch here stops the build instead of being treated as
          // an admin transfer.
          static_assert(std::is_same_v<E, WsEvent::AdminTransferred>);
          to.on_admin_transferred(e.conversation_id, e.from_user_id, e.to_user_id, e.user_name);
        }
      },
      std::move(event.value));
}

}  // namespace

FfiWsMessage to_ffi(net::ws::WsChatMessage message) {
  // Stays empty for a message without an attachment, so the application can tell that from an
  // attachment with empty fields.
  std::optional<FfiWsAttachment> attachment;
  if (message.attachment) {
    // A reference into the message's own attachment: its texts are moved out in place, and it is
    // not used again afterwards.
    auto& wire = *message.attachment;
    attachment = FfiWsAttachment{.filename = std::move(wire.filename),
                                 .original_name = std::move(wire.original_name),
                                 .mime_type = std::move(wire.mime_type),
                                 .caption = std::move(wire.caption),
                                 .size = wire.size,
                                 .width = wire.width,
                                 .height = wire.height,
                                 .waveform = std::move(wire.waveform)};
  }
  return FfiWsMessage{.conversation_id = message.conversation_id,
                      .message_id = message.message_id,
                      .user_id = message.user_id,
                      .user_name = std::move(message.user_name),
                      .body = std::move(message.body),
                      .kind = std::move(message.type),
                      .created_at = std::move(message.created_at),
                      .attachment = std::move(attachment)};
}

void ForeignListener::on_event(net::ws::WsEvent event) {
  try {
    dispatch(*listener_, std::move(event));
  } catch (const std::exception& failure) {
    // The fixed "%s" format matters: the failure's text may contain percent signs and must not be
    // read as a format itself. Something thrown that is not a std::exception skips this handler
    // and goes on without a line.
    std::fprintf(stderr, "%s\n", failure.what());
    // A bare throw passes on the same exception object with its full type; `throw failure` would
    // cut it down to std::exception.
    throw;
  }
}

}  // namespace tavrin_core::ffi
