#include "chat/thread_model.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "chat/chat_model.hpp"
#include "chat/chat_values.hpp"
#include "chat/message_changes.hpp"
#include "chat/message_menu.hpp"
#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// One page and no paging back: the sheet shows the newest replies only.
constexpr std::int64_t kRepliesShown = 50;

}  // namespace

ThreadModel::ThreadModel(QObject* parent) : QObject(parent) {}

ThreadModel::ThreadModel(SessionModel* session, b::FfiMessage root, QObject* parent)
    : QObject(parent) {
  session_ = session;
  rootGiven_ = std::move(root);
  startWhenReady();
}

void ThreadModel::setSession(SessionModel* session) {
  if (session_ || !session) return;  // one session per model
  session_ = session;
  startWhenReady();
}

QVariant ThreadModel::rootRecord() const {
  return rootGiven_ ? QVariant::fromValue(*rootGiven_) : QVariant();
}

void ThreadModel::setRootRecord(const QVariant& record) {
  if (rootGiven_ || !record.canConvert<b::FfiMessage>()) return;  // the root never changes
  rootGiven_ = record.value<b::FfiMessage>();
  startWhenReady();
}

QVariantMap ThreadModel::rootMap() const {
  if (!rootGiven_) return {};
  QVariantMap map = chat_values::message(root_);
  map.insert(QStringLiteral("isOwn"), root_.userId == currentUserId_);
  return map;
}

// The client, user and event source are taken once: a thread belongs to the
// session it was opened in. Opening does not load; the sheet does.
void ThreadModel::startWhenReady() {
  if (ready() || !session_ || !rootGiven_) return;
  const auto client = session_->client();
  const auto& user = session_->user();
  if (!client || !user) return;
  root_ = *rootGiven_;
  client_ = client;
  currentUserId_ = user->id;
  baseURL_ = QString::fromStdString(client_->baseUrl());
  replies_.setCurrentUserId(currentUserId_);
  connect(session_, &SessionModel::chatEvents, this, &ThreadModel::handle);
  connect(session_, &SessionModel::wsConnectedChanged, this, &ThreadModel::connectionChanged);
  connect(&replies_, &MessageList::countChanged, this, &ThreadModel::countReplies);
  // The thread's composer keeps its text across a session's end as the
  // chat's does.
  if (draft_.isEmpty()) setDraft(session_->entwurfZurueck(entwurfsBesitzer()));
  connect(session_, &SessionModel::entwuerfeRetten, this, [this] {
    if (session_) session_->entwurfRetten(entwurfsBesitzer(), draft_);
  });
  emit startedChanged();
  emit rootChanged();
}

QString ThreadModel::entwurfsBesitzer() const {
  return SessionModel::entwurfsBesitzer(baseURL_, currentUserId_,
                                        QStringLiteral("thread#") + QString::number(root_.id));
}

// The root's reply count as the sheet knows it: the count it was opened
// with, or more once more replies have arrived.
void ThreadModel::countReplies() {
  const std::int64_t shown = std::max<std::int64_t>(rootGiven_->threadCount, replies_.count());
  if (root_.threadCount == shown) return;
  root_.threadCount = shown;
  emit rootChanged();
}

// Only a new reply of this very thread reloads; edits, deletions and
// reactions of its messages do not reach an open sheet.
void ThreadModel::handle(const ChatEvent& event) {
  if (const auto* reply = std::get_if<chat_events::ThreadReply>(&event);
      reply && reply->threadId == root_.id)
    load();
}

void ThreadModel::setDraft(const QString& draft) {
  if (draft_ == draft) return;
  draft_ = draft;
  emit draftChanged();
}

void ThreadModel::setAlsoToChannel(bool also) {
  if (alsoToChannel_ == also) return;
  alsoToChannel_ = also;
  emit alsoToChannelChanged();
}

void ThreadModel::setIsLoading(bool loading) {
  if (isLoading_ == loading) return;
  isLoading_ = loading;
  emit isLoadingChanged();
}

void ThreadModel::setLoadError(std::optional<QString> text) {
  const bool changed = text.has_value() != loadFailed();
  loadError_ = std::move(text);
  if (changed) emit loadFailedChanged();
}

void ThreadModel::connectionChanged() {
  if (loadFailed() && !isLoading_ && session_ && session_->wsConnected()) load();
}

void ThreadModel::setErrorMessage(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

void ThreadModel::fail(const std::exception_ptr& error) {
  setErrorMessage(SessionModel::anfrageFehler(session_, error));
}

const b::FfiMessage* ThreadModel::find(std::int64_t id) const {
  if (const b::FfiMessage* reply = replies_.find(id)) return reply;
  return ready() && root_.id == id ? &root_ : nullptr;
}

namespace {

// A reply sent while the page was on its way is newer than the whole page:
// replacing the list with the page alone would hide it until the next load.
std::vector<b::FfiMessage> withNewerShown(std::vector<b::FfiMessage> page,
                                          const MessageList& shown) {
  const std::int64_t newest = page.empty() ? 0 : page.back().id;
  for (const b::FfiMessage& reply : shown.messages())
    if (reply.id > newest) page.push_back(reply);
  return page;
}

}  // namespace

void ThreadModel::load() {
  if (!ready()) return;
  setIsLoading(true);
  runTask(
      [client = client_, rootId = root_.id] {
        auto replies = client->threadReplies(rootId, kRepliesShown, std::nullopt).replies;
        std::stable_sort(
            replies.begin(), replies.end(),
            [](const b::FfiMessage& l, const b::FfiMessage& r) { return l.id < r.id; });
        return replies;
      },
      [](ThreadModel& model, CoreResult<std::vector<b::FfiMessage>> result) {
        if (result.ok()) {
          // The failed load's text goes; another failure's stays.
          if (model.loadError_ && model.errorMessage_ == model.loadError_)
            model.setErrorMessage(std::nullopt);
          model.setLoadError(std::nullopt);
          model.replies_.replaceAll(withNewerShown(std::move(result.value()), model.replies_));
        } else {
          model.fail(result.error());
          model.setLoadError(model.errorMessage_);
        }
        model.setIsLoading(false);
      });
}

void ThreadModel::send() {
  const QString text = draft_.trimmed();
  if (text.isEmpty() || !ready()) return;
  setDraft(QString());
  if (!session_) return;
  // A reply whose sheet has gone gives its text back for the thread's next
  // opening.
  session_->sendenFuer(
      this, entwurfsBesitzer(), text,
      [client = client_, rootId = root_.id, body = text.toStdString(), also = alsoToChannel_] {
        return client->threadReply(rootId, body, also);
      },
      [text](ThreadModel& model, CoreResult<b::FfiMessage> result) {
        if (!result.ok()) {
          model.fail(result.error());
          model.setDraft(text);
          return;
        }
        // The live event's reload may have brought it already.
        if (!model.replies_.find(result.value().id))
          model.replies_.append(std::move(result.value()));
      });
}

void ThreadModel::react(qint64 messageId, const QString& emoji) {
  const b::FfiMessage* message = find(messageId);
  if (!message) return;
  const std::string chosen = emoji.toStdString();
  const std::string action = message_changes::reactionToggle(*message, currentUserId_, chosen);
  applyReaction(messageId, chosen, action);
  // A refused reaction stays as the user set it; only the text tells.
  runTask([client = client_, id = messageId, chosen,
           action] { client->sendReaction(id, chosen, action); },
          [](ThreadModel& model, CoreResult<std::monostate> result) {
            if (!result.ok()) model.fail(result.error());
          });
}

// The root is not among the replies, so it stays as handed in.
void ThreadModel::applyReaction(std::int64_t messageId, const std::string& emoji,
                                const std::string& action) {
  replies_.change(messageId, [&](b::FfiMessage& m) {
    message_changes::applyReaction(m, currentUserId_, emoji, action);
  });
}

void ThreadModel::deleteMessage(qint64 messageId) {
  if (!ready()) return;
  runTask([client = client_, messageId] { client->deleteMessage(messageId); },
          [messageId](ThreadModel& model, CoreResult<std::monostate> result) {
            if (!result.ok()) {
              model.fail(result.error());
              return;
            }
            model.replies_.change(messageId, message_changes::markDeleted);
          });
}

QVariantList ThreadModel::menuEntries(qint64 messageId) const {
  const b::FfiMessage* message = find(messageId);
  if (!message) return {};
  return message_menu::toVariant(
      message_menu::threadMenu(*message, currentUserId_, ChatModel::quickEmojis()));
}

}  // namespace tavrin_app
