#include "shell/desktop_notifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

#include "session/session_model.hpp"
#include "tasks/core_text.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace {

constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";
constexpr auto kLauncherPath = "/de/tavrin/messenger";
constexpr auto kLauncherInterface = "com.canonical.Unity.LauncherEntry";

bool applicationActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, IsActive isActive, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), isActive_(std::move(isActive)) {
  if (!isActive_) isActive_ = applicationActive;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(onActionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(onNotificationClosed(uint, uint)));
}

// The desktop asks no permission of applications, so there is nothing to
// request before the first notification.
void DesktopNotifier::start(SessionModel* session, qint64 eigeneId) {
  eigeneId_ = eigeneId;
  if (subscribedTo_ || session == nullptr) return;
  subscribedTo_ = session;
  connect(session, &SessionModel::chatEvents, this, [this](const ChatEvent& event) {
    if (const auto* message = std::get_if<chat_events::Message>(&event)) melde(message->message);
  });
}

void DesktopNotifier::setStummIds(const QVariantList& ids) {
  QSet<std::int64_t> stumm;
  for (const auto& id : ids) stumm.insert(id.toLongLong());
  setStumm(std::move(stumm));
}

QString DesktopNotifier::vorschau(const binding::FfiWsMessage& message) {
  if (!message.attachment) return qt(message.body);
  const auto& attachment = *message.attachment;
  if (attachment.mimeType.starts_with("image/")) return QStringLiteral("Bild");
  switch (binding::attachmentKind(attachment.mimeType, attachment.waveform)) {
    case binding::FfiAttachmentKind::voice: return QStringLiteral("Sprachnachricht");
    case binding::FfiAttachmentKind::video: return QStringLiteral("Video");
    case binding::FfiAttachmentKind::image:
    case binding::FfiAttachmentKind::file: break;
  }
  if (!attachment.originalName.empty()) return qt(attachment.originalName);
  return QStringLiteral("Datei");
}

void DesktopNotifier::melde(const binding::FfiWsMessage& message) {
  if (message.userId == eigeneId_) return;
  if (message.kind == "system") return;
  if (stumm_.contains(message.conversationId)) return;
  if (isActive_()) return;

  Meldung meldung{
      message.userName.empty() ? QStringLiteral("Neue Nachricht") : qt(message.userName),
      vorschau(message), message.messageId, message.conversationId};
  if (textMitAuszeichnung_) {
    zeige(meldung);
    return;
  }
  // The first notification asks the desktop whether it reads markup in the
  // body; not awaited, the notification follows the answer.
  auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                             QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);  // owned by this
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, meldung](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QStringList> reply = *finished;
            // A desktop that does not say is taken to read markup: escaped
            // text is at worst shown with its entities.
            if (!textMitAuszeichnung_)
              textMitAuszeichnung_ =
                  !reply.isValid() || reply.value().contains(QStringLiteral("body-markup"));
            zeige(meldung);
            finished->deleteLater();
          });
}

void DesktopNotifier::zeige(const Meldung& meldung) {
  // A name or text from outside never becomes markup (a picture or a link
  // of the sender's choosing). The summary is plain text to every desktop.
  const QString body = *textMitAuszeichnung_ ? meldung.text.toHtmlEscaped() : meldung.text;
  // D-Bus knows qlonglong, not long: numbers in hints go in as qlonglong.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tavrin-messenger")},
                          {QStringLiteral("category"), QStringLiteral("im.received")},
                          {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                          {QStringLiteral("x-tavrin-message-id"),
                           QStringLiteral("tavrin-msg-%1").arg(meldung.messageId)},
                          {QStringLiteral("x-tavrin-conversation-id"),
                           QVariant::fromValue(qlonglong{meldung.conversationId})}};
  auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << QStringLiteral("TAVRIN Messenger") << uint{0} << QString() << meldung.titel << body
       << QStringList{QStringLiteral("default"), QStringLiteral("Öffnen")} << hints << -1;
  // Not awaited: the main thread never waits for the desktop. The id that
  // comes back ties a later click to its conversation.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);  // owned by this
  const std::int64_t conversationId = meldung.conversationId;
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, conversationId](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid()) conversationOf_.insert(reply.value(), conversationId);
            finished->deleteLater();
          });
}

void DesktopNotifier::onActionInvoked(uint notificationId, const QString& actionKey) {
  const auto found = conversationOf_.constFind(notificationId);
  if (found == conversationOf_.constEnd() || actionKey != QStringLiteral("default")) return;
  emit conversationRequested(*found);
}

void DesktopNotifier::onNotificationClosed(uint notificationId, uint /*reason*/) {
  conversationOf_.remove(notificationId);
}

void DesktopNotifier::setzeAbzeichen(int anzahl) {
  auto signal =
      QDBusMessage::createSignal(kLauncherPath, kLauncherInterface, QStringLiteral("Update"));
  const QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue(qlonglong{anzahl})},
                               {QStringLiteral("count-visible"), anzahl >= 1}};
  signal << QString::fromLatin1(kLauncherUri) << properties;
  bus_.send(signal);
}

}  // namespace tavrin_app
