/*
 * Carries push events from a platform handler to the session. The registrar keeps the latest
 * device token and one closure per event behind a single mutex. The session installs closures that
 * post to the main thread, where the token is registered, a conversation is requested or the badge
 * is reset. Without a signed-in client, registration and reset do nothing.
 */
#include "session/push_handover.hpp"

#include <utility>

#include "session/session_model.hpp"
#include "session/signin_platform.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

// The closures are copied out under the lock and called without it, so a
// closure may call back into the registrar.
void PushRegistrar::setDeviceToken(const std::string& hex) {
  std::function<void(const std::string&)> onToken;
  {
    std::lock_guard lock(mutex_);
    // Stored before the closure runs, since the session's closure reads the token back through
    // deviceTokenHex.
    deviceTokenHex_ = hex;
    onToken = onToken_;
  }
  if (onToken) onToken(hex);
}

void PushRegistrar::openConversation(std::int64_t conversationId) {
  std::function<void(std::int64_t)> onOpenConversation;
  {
    std::lock_guard lock(mutex_);
    onOpenConversation = onOpenConversation_;
  }
  // With no closure installed the tap is lost: unlike the token, the id is not kept for later.
  if (onOpenConversation) onOpenConversation(conversationId);
}

void PushRegistrar::becameActive() {
  std::function<void()> onBecameActive;
  {
    std::lock_guard lock(mutex_);
    onBecameActive = onBecameActive_;
  }
  if (onBecameActive) onBecameActive();
}

std::optional<std::string> PushRegistrar::deviceTokenHex() const {
  std::lock_guard lock(mutex_);
  return deviceTokenHex_;
}

void PushRegistrar::setOnToken(std::function<void(const std::string&)> onToken) {
  std::lock_guard lock(mutex_);
  onToken_ = std::move(onToken);
}

void PushRegistrar::setOnOpenConversation(std::function<void(std::int64_t)> onOpenConversation) {
  std::lock_guard lock(mutex_);
  onOpenConversation_ = std::move(onOpenConversation);
}

void PushRegistrar::setOnBecameActive(std::function<void()> onBecameActive) {
  std::lock_guard lock(mutex_);
  onBecameActive_ = std::move(onBecameActive);
}

// Each closure only posts to the main thread; the session may be gone by then.
void SessionModel::attachPush() {
  const QPointer<SessionModel> session(this);
  pushRegistrar_->setOnToken([session](const std::string&) {
    // The argument is ignored in favour of the registrar's current token: if A and then B arrive
    // before the main thread runs, both posted calls register B.
    publishToMain(session, [](SessionModel& model) { model.registerPushTokenIfPossible(); });
  });
  pushRegistrar_->setOnOpenConversation([session](std::int64_t conversationId) {
    publishToMain(session, [conversationId](SessionModel& model) {
      model.setOpenConversationRequest(conversationId);
    });
  });
  pushRegistrar_->setOnBecameActive(
      [session] { publishToMain(session, [](SessionModel& model) { model.resetBadge(); }); });
}

// Best effort: a failure is dropped; the next sign-in, restore, switch or
// token registers again.
void SessionModel::registerPushTokenIfPossible() {
  if (!client()) return;
  auto token = pushRegistrar_->deviceTokenHex();
  if (!token) return;
  // The task owns its client and token, so a sign-out or newer token meanwhile does not change
  // what this call sends.
  runCoreTask(
      tasks(), this,
      [client = client(), token = std::move(*token)] {
        client->pushRegister(token, kPushPlatform, std::string(kSignInDeviceName),
                             std::string(kPushEnvironment));
      },
      [](SessionModel&, auto&&) {});
}

void SessionModel::resetBadge() {
  if (!client()) return;
  runCoreTask(
      tasks(), this, [client = client()] { client->pushBadgeReset(); },
      [](SessionModel&, auto&&) {});
}

// Goes through the registrar, so the badge is reset only once attachPush has installed the
// closure.
void SessionModel::becameActive() { pushRegistrar_->becameActive(); }

}  // namespace tavrin_app
