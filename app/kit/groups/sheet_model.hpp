#pragma once
// What the list sheets' models share: the session whose client and task pool
// they use (set once), the error text under the header, and running a core
// call. A result reaches the model only while it exists; `runOutliving` is for
// the few results that must still reach their caller after the sheet closed
// (a finished leave, a created chat, an unread count).
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

class SheetModel : public QObject {
  Q_OBJECT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)

 public:
  using QObject::QObject;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }

 signals:
  void sessionChanged();
  void errorMessageChanged();

 protected:
  std::shared_ptr<const binding::FfiClient> client() const;
  std::optional<std::int64_t> currentUserId() const;
  void showError(const std::exception_ptr& error);
  void clearError();

  // `publish(model, result)` on the main thread while the model exists.
  template <class Self, class Work, class Publish>
  bool run(Self* self, Work work, Publish publish) {
    if (!session_) return false;
    runCoreTask(session_->tasks(), self, std::move(work), std::move(publish));
    return true;
  }

  // `publish(model or null, result)` on the main thread, also after the model
  // is gone.
  template <class Self, class Work, class Publish>
  bool runOutliving(Self* self, Work work, Publish publish) {
    if (!session_) return false;
    runCoreTask(
        session_->tasks(), QCoreApplication::instance(), std::move(work),
        [model = QPointer<Self>(self), publish = std::move(publish)](
            QCoreApplication&, auto result) mutable { publish(model.data(), std::move(result)); });
    return true;
  }

 private:
  QPointer<SessionModel> session_;
  std::optional<QString> errorMessage_;
};

}  // namespace tavrin_app
