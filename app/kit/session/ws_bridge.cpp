/*
 * Packs the arguments of each connection callback into one value and passes it straight to a
 * closure. Connecting and disconnecting go to onConnectedChange as true or false; the other
 * callbacks build a chat_events struct, which becomes a ChatEvent and leaves through emitEvent().
 * Nothing is queued, filtered or remembered, so events come out in the order the callbacks are
 * made. The closure runs inside the callback, which returns only when the closure has finished.
 */
#include "ws_bridge.hpp"

#include <utility>

namespace tavrin_app {

namespace ev = chat_events;

// The closure gets a reference to this parameter, which dies on return: a closure that hands the
// event to another thread must copy it first. Calling an empty std::function throws, so without a
// closure the event is dropped.
void WsBridge::emitEvent(ChatEvent event) const {
  if (onEvent) onEvent(event);
}

void WsBridge::onConnected() {
  if (onConnectedChange) onConnectedChange(true);
}

void WsBridge::onDisconnected() {
  if (onConnectedChange) onConnectedChange(false);
}

void WsBridge::onMessage(binding::FfiWsMessage message) {
  emitEvent(ev::Message{std::move(message)});
}

void WsBridge::onTyping(std::int64_t conversationId, std::int64_t userId, std::string userName) {
  emitEvent(ev::Typing{conversationId, userId, std::move(userName)});
}

void WsBridge::onRead(std::int64_t conversationId, std::int64_t userId) {
  emitEvent(ev::Read{conversationId, userId});
}

void WsBridge::onReaction(std::int64_t conversationId, std::int64_t messageId, std::int64_t userId,
                          std::string emoji, std::string action) {
  emitEvent(ev::Reaction{conversationId, messageId, userId, std::move(emoji), std::move(action)});
}

// An absent body travels on as nullopt, so the receiver can still tell it from an edit to an empty
// text.
void WsBridge::onMessageEdited(std::int64_t conversationId, std::int64_t messageId,
                               std::optional<std::string> body) {
  emitEvent(ev::Edited{conversationId, messageId, std::move(body)});
}

void WsBridge::onMessageDeleted(std::int64_t conversationId, std::int64_t messageId) {
  emitEvent(ev::Deleted{conversationId, messageId});
}

void WsBridge::onE2eMessage(std::int64_t recipientAccountId, std::int64_t senderAccountId,
                            std::int64_t messageId) {
  emitEvent(ev::E2eMessage{recipientAccountId, senderAccountId, messageId});
}

void WsBridge::onThreadReply(std::int64_t conversationId, std::int64_t threadId,
                             std::int64_t messageId) {
  emitEvent(ev::ThreadReply{conversationId, threadId, messageId});
}

void WsBridge::onChannelChanged(std::int64_t groupId) { emitEvent(ev::ChannelChanged{groupId}); }

void WsBridge::onMessagePinned(std::int64_t conversationId, std::int64_t messageId,
                               std::string action) {
  emitEvent(ev::Pinned{conversationId, messageId, std::move(action)});
}

void WsBridge::onPresenceChanged(std::int64_t userId, bool online) {
  emitEvent(ev::Presence{userId, online});
}

// The time stays the text it arrived as; nothing here parses or checks it.
void WsBridge::onDelivered(std::int64_t conversationId, std::int64_t userId,
                           std::string deliveredAt) {
  emitEvent(ev::Delivered{conversationId, userId, std::move(deliveredAt)});
}

// One update gives one event however many changes it lists: three entries in changes arrive
// together, not as three events.
void WsBridge::onConversationUpdated(std::int64_t conversationId, std::int64_t userId,
                                     std::string userName, std::vector<std::string> changes) {
  emitEvent(
      ev::ConversationUpdated{conversationId, userId, std::move(userName), std::move(changes)});
}

void WsBridge::onConversationDeleted(std::int64_t conversationId, std::int64_t deletedBy,
                                     std::string reason) {
  emitEvent(ev::ConversationDeleted{conversationId, deletedBy, std::move(reason)});
}

void WsBridge::onAccessRevoked(std::vector<std::int64_t> userIds, std::string reason) {
  emitEvent(ev::AccessRevoked{std::move(userIds), std::move(reason)});
}

void WsBridge::onUserProfileUpdated(std::int64_t userId, std::string userName) {
  emitEvent(ev::UserProfileUpdated{userId, std::move(userName)});
}

void WsBridge::onParticipantLeft(std::int64_t conversationId, std::int64_t userId,
                                 std::string userName) {
  emitEvent(ev::ParticipantLeft{conversationId, userId, std::move(userName)});
}

void WsBridge::onRoleChanged(std::int64_t conversationId, std::int64_t userId, std::string role,
                             std::int64_t changedBy) {
  emitEvent(ev::RoleChanged{conversationId, userId, std::move(role), changedBy});
}

// The braces fill the struct by position, and both user ids have the same type. Swapping them
// would still compile and would report the transfer the wrong way round, so the order here must
// follow the fields of the struct.
void WsBridge::onAdminTransferred(std::int64_t conversationId, std::int64_t fromUserId,
                                  std::int64_t toUserId, std::string userName) {
  emitEvent(ev::AdminTransferred{conversationId, fromUserId, toUserId, std::move(userName)});
}

}  // namespace tavrin_app
