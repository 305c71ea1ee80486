/*
 * Narrows the binding's listener interface, with its one virtual method per kind of callback, to
 * two std::function members. Whoever owns the bridge fills these in and then handles a connected
 * flag and a single stream of ChatEvent values. A further kind of callback needs an override here
 * and a chat_events type to carry it.
 */
#pragma once
// The application's one listener of the live connection. It turns every
// callback into a ChatEvent and hands it to a closure, on the connection's
// thread, and does nothing else: moving to the main thread and dropping
// events of a replaced connection is the business of the closures.
#include <functional>

#include "chat_event.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

// Holds no state besides the two closures. What they capture has to outlive the last callback or
// be checked inside the closure.
class WsBridge final : public binding::FfiWsListener {
 public:
  // Both closures are read without a lock on the connection's thread. Assign them before the
  // connection can call, since replacing one during a callback would be a data race. Either may
  // stay empty; its calls are then skipped.
  std::function<void(bool)> onConnectedChange;
  std::function<void(const ChatEvent&)> onEvent;

  void onConnected() override;
  void onDisconnected() override;
  void onMessage(binding::FfiWsMessage message) override;
  void onTyping(std::int64_t conversationId, std::int64_t userId, std::string userName) override;
  void onRead(std::int64_t conversationId, std::int64_t userId) override;
  void onReaction(std::int64_t conversationId, std::int64_t messageId, std::int64_t userId,
                  std::string emoji, std::string action) override;
  void onMessageEdited(std::int64_t conversationId, std::int64_t messageId,
                       std::optional<std::string> body) override;
  void onMessageDeleted(std::int64_t conversationId, std::int64_t messageId) override;
  void onE2eMessage(std::int64_t recipientAccountId, std::int64_t senderAccountId,
                    std::int64_t messageId) override;
  void onThreadReply(std::int64_t conversationId, std::int64_t threadId,
                     std::int64_t messageId) override;
  void onChannelChanged(std::int64_t groupId) override;
  void onMessagePinned(std::int64_t conversationId, std::int64_t messageId,
                       std::string action) override;
  void onPresenceChanged(std::int64_t userId, bool online) override;
  void onDelivered(std::int64_t conversationId, std::int64_t userId,
                   std::string deliveredAt) override;
  void onConversationUpdated(std::int64_t conversationId, std::int64_t userId, std::string userName,
                             std::vector<std::string> changes) override;
  void onConversationDeleted(std::int64_t conversationId, std::int64_t deletedBy,
                             std::string reason) override;
  void onAccessRevoked(std::vector<std::int64_t> userIds, std::string reason) override;
  void onUserProfileUpdated(std::int64_t userId, std::string userName) override;
  void onParticipantLeft(std::int64_t conversationId, std::int64_t userId,
                         std::string userName) override;
  void onRoleChanged(std::int64_t conversationId, std::int64_t userId, std::string role,
                     std::int64_t changedBy) override;
  void onAdminTransferred(std::int64_t conversationId, std::int64_t fromUserId,
                          std::int64_t toUserId, std::string userName) override;

 private:
  // Common exit of the event callbacks; the two connection callbacks bypass it.
  void emitEvent(ChatEvent event) const;
};

}  // namespace tavrin_app
