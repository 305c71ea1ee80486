/*
 * Defines one plain struct for each kind of live event and gathers them in the variant ChatEvent,
 * so that a single signal or queue type can carry them all. A receiver picks the case with
 * std::visit or std::get_if. A new struct can travel only once it is listed in the variant too.
 */
#pragma once
// The one form in which live events travel inside the application. Every
// case carries its listener callback's arguments unchanged, in their order.
#include <QMetaType>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xbind/app_types.hpp"

namespace tavrin_app {

namespace chat_events {

struct Message {
  binding::FfiWsMessage message;
};
struct Typing {
  std::int64_t conversationId;
  std::int64_t userId;
  std::string userName;
};
struct Reaction {
  std::int64_t conversationId;
  std::int64_t messageId;
  std::int64_t userId;
  std::string emoji;
  std::string action;
};
struct Edited {
  std::int64_t conversationId;
  std::int64_t messageId;
  // No value is kept apart from an empty text.
  std::optional<std::string> body;
};
struct Deleted {
  std::int64_t conversationId;
  std::int64_t messageId;
};
// Names the message by ids alone and carries no content and no conversation id.
struct E2eMessage {
  std::int64_t recipientAccountId;
  std::int64_t senderAccountId;
  std::int64_t messageId;
};
// All three ids have the same type, so swapping them in a braced initialiser still compiles; the
// order here is what counts.
struct ThreadReply {
  std::int64_t conversationId;
  std::int64_t threadId;
  std::int64_t messageId;
};
struct ChannelChanged {
  std::int64_t groupId;
};
struct Pinned {
  std::int64_t conversationId;
  std::int64_t messageId;
  std::string action;
};
struct Presence {
  std::int64_t userId;
  bool online;
};
struct Read {
  std::int64_t conversationId;
  std::int64_t userId;
};
struct Delivered {
  std::int64_t conversationId;
  std::int64_t userId;
  std::string deliveredAt;  // the server's text, unparsed
};
struct ConversationUpdated {
  std::int64_t conversationId;
  std::int64_t userId;
  std::string userName;
  std::vector<std::string> changes;
};
struct ConversationDeleted {
  std::int64_t conversationId;
  std::int64_t deletedBy;
  std::string reason;
};
// One event can name several users and is not tied to a conversation.
struct AccessRevoked {
  std::vector<std::int64_t> userIds;
  std::string reason;
};
struct UserProfileUpdated {
  std::int64_t userId;
  std::string userName;
};
struct ParticipantLeft {
  std::int64_t conversationId;
  std::int64_t userId;
  std::string userName;
};
struct RoleChanged {
  std::int64_t conversationId;
  std::int64_t userId;
  std::string role;
  std::int64_t changedBy;
};
struct AdminTransferred {
  std::int64_t conversationId;
  std::int64_t fromUserId;
  std::int64_t toUserId;
  std::string userName;
};

}  // namespace chat_events

using ChatEvent = std::variant<
    chat_events::Message, chat_events::Typing, chat_events::Reaction, chat_events::Edited,
    chat_events::Deleted, chat_events::E2eMessage, chat_events::ThreadReply,
    chat_events::ChannelChanged, chat_events::Pinned, chat_events::Presence, chat_events::Read,
    chat_events::Delivered, chat_events::ConversationUpdated, chat_events::ConversationDeleted,
    chat_events::AccessRevoked, chat_events::UserProfileUpdated, chat_events::ParticipantLeft,
    chat_events::RoleChanged, chat_events::AdminTransferred>;

}  // namespace tavrin_app

// Lets a QVariant hold the event. The macro specialises a template of Qt's and so has to stand
// outside the namespace, with the full name.
Q_DECLARE_METATYPE(tavrin_app::ChatEvent)
