// The user's own actions on messages: the reply and edit context, sending,
// saving an edit, deleting, reactions and pins, and the local changes that
// live events apply the same way.
#include <algorithm>

#include "chat/chat_dates.hpp"
#include "chat/chat_model.hpp"
#include "chat/chat_values.hpp"
#include "chat/message_changes.hpp"
#include "chat/message_menu.hpp"
#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

std::optional<ChatModel::ContextBanner> ChatModel::contextBanner() const {
  if (editingMessage_)
    return ContextBanner{QStringLiteral("Bearbeiten"),
                         QString::fromStdString(editingMessage_->body), true};
  if (replyingTo_)
    return ContextBanner{
        QStringLiteral("Antwort an ") + QString::fromStdString(replyingTo_->userName),
        QString::fromStdString(replyingTo_->body), false};
  return std::nullopt;
}

QVariant ChatModel::contextBannerValue() const {
  const auto banner = contextBanner();
  if (!banner) return {};
  return QVariantMap{{"title", banner->title}, {"body", banner->body}, {"isEdit", banner->isEdit}};
}

QVariant ChatModel::replyPreview(qint64 messageId) const {
  return timeline_.replyPreviewOf(messageId);
}

void ChatModel::send() {
  const QString text = draft_.trimmed();
  if (text.isEmpty() || !ready()) return;
  if (editingMessage_) {
    const b::FfiMessage edited = *editingMessage_;
    setDraft(QString());
    setContext(replyingTo_, std::nullopt);
    saveEdit(edited, text);
  } else {
    sendNew(text);
  }
}

void ChatModel::saveEdit(const b::FfiMessage& edited, const QString& text) {
  runTask([client = client_, id = edited.id,
           body = text.toStdString()] { client->editMessage(id, body); },
          [edited, text](ChatModel& model, CoreResult<std::monostate> result) {
            if (result.ok()) {
              model.applyEdit(edited.id, text.toStdString());
              return;
            }
            // Back to editing with the text, so the user can try again.
            model.setErrorMessageValue(model.fehlerText(result.error()));
            model.setDraft(text);
            model.setContext(model.replyingTo_, edited);
          });
}

void ChatModel::sendNew(const QString& text) {
  const std::string body = text.toStdString();
  const auto replyTarget =
      replyingTo_ ? std::optional<std::int64_t>(replyingTo_->id) : std::nullopt;
  setDraft(QString());
  setContext(std::nullopt, editingMessage_);
  // Sending the text of a failed send again replaces its failed row.
  if (const auto failed = timeline_.sendWithBody(body, ChatTimeline::Sending::failed))
    timeline_.removeSend(failed);
  startSend(body, replyTarget, true);
}

void ChatModel::startSend(const std::string& body, std::optional<std::int64_t> replyTarget,
                          bool draftBack) {
  b::FfiMessage pending{.id = --lastLocalId_,
                        .conversationId = conversation_.threadId,
                        .userId = currentUserId_,
                        .userName = currentUserName_,
                        .kind = "text",
                        .body = body,
                        .createdAt = chat_dates::isoSecondsUtc(clock_->now()),
                        .replyToId = replyTarget,
                        .isDeleted = false,
                        .reactions = {},
                        .attachments = {},
                        .threadCount = 0,
                        .isPinned = false};
  const std::int64_t localId = pending.id;
  timeline_.addSend(std::move(pending));

  if (!session_) return;
  // A send whose chat has gone gives its text back for the chat's next opening.
  session_->sendenFuer(
      this, entwurfsBesitzer(), draftBack ? QString::fromStdString(body) : QString(),
      [client = client_, thread = conversation_.threadId, body, replyTarget] {
        return client->sendMessage(thread, body, replyTarget);
      },
      [localId, text = QString::fromStdString(body), draftBack](ChatModel& model,
                                                                CoreResult<b::FfiMessage> result) {
        if (result.ok()) {
          model.sendArrived(localId);
          model.upsert(std::move(result.value()), ChatTimeline::Source::server);
          return;
        }
        // Its echo came first: the message reached the server after all.
        if (!model.sendEntry(localId)) return;
        model.sendError_ = model.fehlerText(result.error());
        model.setErrorMessageValue(model.sendError_);
        // The text goes back into an empty composer; what the user typed
        // meanwhile is not overwritten: the failed row still shows the text.
        if (draftBack && model.draft_.isEmpty()) model.setDraft(text);
        model.timeline_.markSendFailed(localId);
      });
}

void ChatModel::replyTo(qint64 messageId) {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (!message) return;
  // Replying ends a running edit; the text in the field stays, now as the
  // reply's draft.
  setContext(*message, std::nullopt);
}

void ChatModel::startEdit(qint64 messageId) {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (!message) return;
  const b::FfiMessage edited = *message;
  setContext(std::nullopt, edited);
  setDraft(QString::fromStdString(edited.body));
}

void ChatModel::cancelContext() {
  // The text of a cancelled edit goes; a reply's draft stays.
  if (editingMessage_) setDraft(QString());
  setContext(std::nullopt, std::nullopt);
}

const ChatTimeline::Entry* ChatModel::sendEntry(std::int64_t localId) const {
  const auto& sends = timeline_.sends();
  const auto found = std::find_if(sends.begin(), sends.end(), [&](const ChatTimeline::Entry& send) {
    return send.message.id == localId;
  });
  return found == sends.end() ? nullptr : &*found;
}

void ChatModel::sendArrived(std::int64_t localId) {
  timeline_.removeSend(localId);
  if (!sendError_) return;
  const auto& sends = timeline_.sends();
  const bool failedLeft = std::any_of(sends.begin(), sends.end(), [](const auto& send) {
    return send.sending == ChatTimeline::Sending::failed;
  });
  if (failedLeft) return;
  if (errorMessage_ == sendError_) setErrorMessageValue(std::nullopt);
  sendError_.reset();
}

void ChatModel::discardFailed(qint64 localId) {
  const auto* send = sendEntry(localId);
  if (send && send->sending == ChatTimeline::Sending::failed) timeline_.removeSend(localId);
}

void ChatModel::retryFailed(qint64 localId) {
  const auto* send = sendEntry(localId);
  if (!send || send->sending != ChatTimeline::Sending::failed || !ready()) return;
  const std::string body = send->message.body;
  const auto replyTarget = send->message.replyToId;
  timeline_.removeSend(localId);
  // The composer is the user's: a second failure only marks the row again.
  startSend(body, replyTarget, false);
}

QVariantList ChatModel::menuEntries(qint64 messageId) const {
  namespace menu = message_menu;
  const menu::ChatContext context{
      .currentUserId = currentUserId_,
      .mayManageParticipants = conversation_.canManageParticipants,
      .cloudCanSave = cloudStatus_ ? std::optional(cloudStatus_->can.save) : std::nullopt,
      .sheets = ChatSheetSet::built()};
  if (const b::FfiMessage* message = timeline_.find(messageId))
    return menu::toVariant(
        menu::chatMenu(*message, menu::SendState::server, context, quickEmojis()));
  if (const auto* send = sendEntry(messageId))
    return menu::toVariant(menu::chatMenu(send->message,
                                          send->sending == ChatTimeline::Sending::failed
                                              ? menu::SendState::failed
                                              : menu::SendState::pending,
                                          context, quickEmojis()));
  return {};
}

QVariant ChatModel::messageRecord(qint64 messageId) const {
  if (const b::FfiMessage* message = timeline_.find(messageId))
    return QVariant::fromValue(*message);
  return {};
}

bool ChatModel::hasSheet(const QString& name) {
  const auto sheet = chatSheetNamed(name);
  return sheet && chatSheetBuilt(*sheet);
}

void ChatModel::deleteMessage(qint64 messageId) {
  if (!ready()) return;
  runTask([client = client_, messageId] { client->deleteMessage(messageId); },
          [messageId](ChatModel& model, CoreResult<std::monostate> result) {
            if (result.ok())
              model.applyDelete(messageId);
            else
              model.setErrorMessageValue(model.fehlerText(result.error()));
          });
}

void ChatModel::react(qint64 messageId, const QString& emoji) {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (!message || !ready()) return;
  const std::string chosen = emoji.toStdString();
  const std::string action = message_changes::reactionToggle(*message, currentUserId_, chosen);
  applyReaction(messageId, currentUserId_, chosen, action);
  // A refused reaction stays as the user set it; only the text tells.
  runTask([client = client_, messageId, chosen,
           action] { client->sendReaction(messageId, chosen, action); },
          [](ChatModel& model, CoreResult<std::monostate> result) {
            if (!result.ok()) model.setErrorMessageValue(model.fehlerText(result.error()));
          });
}

void ChatModel::pin(qint64 messageId) {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (!message || !ready()) return;
  const bool wasPinned = message->isPinned;
  timeline_.change(messageId, [](b::FfiMessage& m) { m.isPinned = !m.isPinned; });
  runTask(
      [client = client_, messageId, action = std::string(wasPinned ? "unpin" : "pin")] {
        client->pinMessage(messageId, action);
      },
      [messageId, wasPinned](ChatModel& model, CoreResult<std::monostate> result) {
        if (result.ok()) return;  // the live event confirms it
        model.timeline_.change(messageId,
                               [wasPinned](b::FfiMessage& m) { m.isPinned = wasPinned; });
        model.setErrorMessageValue(model.fehlerText(result.error()));
      });
}

// An edit shows the local time at which it arrived.
void ChatModel::applyEdit(std::int64_t messageId, const std::string& body) {
  timeline_.change(messageId, [&](b::FfiMessage& m) {
    m.body = body;
    m.editedAt = chat_dates::isoSecondsUtc(clock_->now());
  });
}

// A deleted message stays in the timeline, empty and marked.
void ChatModel::applyDelete(std::int64_t messageId) {
  timeline_.change(messageId, message_changes::markDeleted);
}

// Idempotent, so the live echo of the user's own reaction changes nothing.
void ChatModel::applyReaction(std::int64_t messageId, std::int64_t userId, const std::string& emoji,
                              const std::string& action) {
  timeline_.change(messageId, [&](b::FfiMessage& m) {
    message_changes::applyReaction(m, userId, emoji, action);
  });
}

}  // namespace tavrin_app
