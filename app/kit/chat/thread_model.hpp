#pragma once
// The view model of one thread sheet: the replies to one root message (the
// one page of the newest 50 the server gives), the reply draft and whether a
// reply also goes into the channel. It sends replies, toggles the user's own
// reactions, deletes the user's own replies and reloads when the live
// connection reports a reply in this thread.
//
// The root stays exactly as it was handed in: a reaction on it goes to the
// server only. State changes on the main thread; core calls run on the
// session's pool and come back through tasks/core_task.hpp, dropped when the
// model is gone.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "chat/message_list.hpp"
#include "chat/message_record.hpp"
#include "session/chat_event.hpp"
#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class ThreadModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Set once each from QML; the model starts when both are there.
  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY startedChanged)
  // The root as the opaque record of ChatModel.messageRecord.
  Q_PROPERTY(QVariant rootRecord READ rootRecord WRITE setRootRecord NOTIFY startedChanged)
  // The root's fields by name (plus isOwn), for its bubble.
  Q_PROPERTY(QVariantMap root READ rootMap NOTIFY rootChanged)
  Q_PROPERTY(qint64 currentUserId READ currentUserId NOTIFY startedChanged)
  Q_PROPERTY(QString baseURL READ baseURL NOTIFY startedChanged)

  Q_PROPERTY(tavrin_app::MessageList* replies READ replies CONSTANT)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  // The replies could not be fetched; tried again when the live connection
  // comes back.
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
  Q_PROPERTY(
      bool alsoToChannel READ alsoToChannel WRITE setAlsoToChannel NOTIFY alsoToChannelChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)

 public:
  explicit ThreadModel(QObject* parent = nullptr);
  ThreadModel(SessionModel* session, binding::FfiMessage root, QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QVariant rootRecord() const;
  void setRootRecord(const QVariant& record);
  const binding::FfiMessage& rootMessage() const { return root_; }
  QVariantMap rootMap() const;
  qint64 currentUserId() const { return currentUserId_; }
  QString baseURL() const { return baseURL_; }

  MessageList* replies() { return &replies_; }
  QString draft() const { return draft_; }
  // The owner of this composer's text: its server, user and thread.
  QString entwurfsBesitzer() const;
  void setDraft(const QString& draft);
  bool isLoading() const { return isLoading_; }
  bool loadFailed() const { return loadError_.has_value(); }
  bool alsoToChannel() const { return alsoToChannel_; }
  void setAlsoToChannel(bool also);
  const std::optional<QString>& errorMessageValue() const { return errorMessage_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  // The user closed the error line.
  Q_INVOKABLE void clearErrorMessage() { setErrorMessage(std::nullopt); }

  // Fetches the replies anew; the last load to finish wins.
  Q_INVOKABLE void load();
  // Sends the trimmed draft as a reply; a blank draft sends nothing.
  Q_INVOKABLE void send();
  // Toggles the user's reaction on the root or a reply.
  Q_INVOKABLE void react(qint64 messageId, const QString& emoji);
  // Deletes the root or a reply on the server; a reply stays, marked deleted.
  Q_INVOKABLE void deleteMessage(qint64 messageId);
  // The thread menu's entries for the root or a reply (message_menu.hpp).
  Q_INVOKABLE QVariantList menuEntries(qint64 messageId) const;

 signals:
  void startedChanged();
  void rootChanged();
  void draftChanged();
  void isLoadingChanged();
  void loadFailedChanged();
  void alsoToChannelChanged();
  void errorMessageChanged();

 private:
  void startWhenReady();
  void countReplies();
  bool ready() const { return client_ != nullptr; }
  template <class Work, class Publish>
  void runTask(Work work, Publish publish);

  void handle(const ChatEvent& event);
  // The root or a reply.
  const binding::FfiMessage* find(std::int64_t id) const;
  void applyReaction(std::int64_t messageId, const std::string& emoji, const std::string& action);
  void setIsLoading(bool loading);
  // The first page failed with this text; none once a page came.
  void setLoadError(std::optional<QString> text);
  void connectionChanged();
  void setErrorMessage(std::optional<QString> text);
  void fail(const std::exception_ptr& error);

  QPointer<SessionModel> session_;
  std::optional<binding::FfiMessage> rootGiven_;
  binding::FfiMessage root_{};
  std::shared_ptr<const binding::FfiClient> client_;
  qint64 currentUserId_ = 0;
  QString baseURL_;

  MessageList replies_;
  QString draft_;
  bool isLoading_ = false;
  // The error text the failed load set.
  std::optional<QString> loadError_;
  bool alsoToChannel_ = false;
  std::optional<QString> errorMessage_;
};

template <class Work, class Publish>
void ThreadModel::runTask(Work work, Publish publish) {
  if (!session_) return;
  runCoreTask(session_->tasks(), this, std::move(work), std::move(publish));
}

}  // namespace tavrin_app
