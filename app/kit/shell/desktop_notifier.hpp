#pragma once
// New messages become desktop notifications while the application is in the
// background, and the unread total shows on the launcher icon. One object for
// the run, owned by main; the main window starts it once a user is signed in.
//
// Notifications go to org.freedesktop.Notifications; the count goes out as the
// launcher-entry "Update" signal that docks and panels listen to. Clicking a
// notification asks the main window to open its conversation.
#include <QtQml/qqmlregistration.h>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "session/chat_event.hpp"

namespace tavrin_app {

class SessionModel;

class DesktopNotifier : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application creates the one notifier.")

 public:
  // Whether the application is in the foreground; by default Qt's own state.
  using IsActive = std::function<bool()>;

  explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                           IsActive isActive = {}, QObject* parent = nullptr);

  // Subscribes once per run to the session's events; later calls only change
  // whose own messages are left out.
  Q_INVOKABLE void start(tavrin_app::SessionModel* session, qint64 eigeneId);
  // Conversations (by the id live events carry) that never notify.
  void setStumm(QSet<std::int64_t> stumm) { stumm_ = std::move(stumm); }
  Q_INVOKABLE void setStummIds(const QVariantList& ids);
  // The unread total on the launcher icon; hidden at 0 or less.
  Q_INVOKABLE void setzeAbzeichen(int anzahl);

  // The body text of a message's notification.
  static QString vorschau(const binding::FfiWsMessage& message);

  // The address docks know this application by.
  static constexpr auto kLauncherUri = "application://tavrin-messenger.desktop";

 signals:
  // The user clicked the notification of a message in this conversation.
  void conversationRequested(qint64 conversationId);

 private slots:
  void onActionInvoked(uint notificationId, const QString& actionKey);
  void onNotificationClosed(uint notificationId, uint reason);

 private:
  struct Meldung {
    QString titel;
    QString text;
    std::int64_t messageId = 0;
    std::int64_t conversationId = 0;
  };

  void melde(const binding::FfiWsMessage& message);
  void zeige(const Meldung& meldung);

  QDBusConnection bus_;
  IsActive isActive_;
  QPointer<SessionModel> subscribedTo_;
  std::int64_t eigeneId_ = 0;
  QSet<std::int64_t> stumm_;
  // Shown notifications by the id the server of notifications gave them.
  QHash<uint, std::int64_t> conversationOf_;
  // Whether the desktop reads markup in a notification's body; unknown until
  // it has answered once.
  std::optional<bool> textMitAuszeichnung_;
};

}  // namespace tavrin_app
