#pragma once
// The forward picker's state: the user's conversations as targets, in the
// server's order, and one forward of a message into the chosen conversation's
// threadId (never its id). After a success it confirms for 0.8 s, then asks
// its sheet to close, once. An error text, once set, stays until the sheet
// closes, also above a later confirmation.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <optional>

#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "tasks/model_clock.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

class ForwardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(qint64 messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
  // [{id, title, threadId}, …]
  Q_PROPERTY(QVariantList conversations READ conversations NOTIFY conversationsChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
  Q_PROPERTY(bool done READ done NOTIFY stateChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY stateChanged)

 public:
  explicit ForwardModel(QObject* parent = nullptr);
  ForwardModel(SessionModel* session, qint64 messageId, std::shared_ptr<ModelClock> clock,
               QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  qint64 messageId() const { return messageId_; }
  void setMessageId(qint64 id);
  QVariantList conversations() const { return conversations_; }
  bool isLoading() const { return isLoading_; }
  bool sending() const { return sending_; }
  bool done() const { return done_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }

  // Fetches the targets; a failure shows an empty list and no text.
  Q_INVOKABLE void load();
  // Forwards the message into the conversation with this thread id; nothing
  // while a forward runs or after one succeeded.
  Q_INVOKABLE void forward(qint64 threadId);

 signals:
  void sessionChanged();
  void messageIdChanged();
  void conversationsChanged();
  void stateChanged();
  // The confirmation has been shown long enough.
  void closeRequested();

 private:
  template <class Work, class Publish>
  void runTask(Work work, Publish publish);
  std::shared_ptr<const binding::FfiClient> client() const;

  std::shared_ptr<ModelClock> clock_;
  QPointer<SessionModel> session_;
  qint64 messageId_ = 0;
  QVariantList conversations_;
  bool isLoading_ = true;
  bool sending_ = false;
  bool done_ = false;
  std::optional<QString> errorMessage_;
};

template <class Work, class Publish>
void ForwardModel::runTask(Work work, Publish publish) {
  if (!session_) return;
  runCoreTask(session_->tasks(), this, std::move(work), std::move(publish));
}

}  // namespace tavrin_app
