// Desktop notifications and the launcher count as the desktop receives them:
// a small notification service and a signal listener on the private session
// bus record every call, and a click on a notification comes back through the
// service's own signal.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "registered_test.hpp"
#include "session/session_model.hpp"
#include "session/ws_bridge.hpp"
#include "shell/desktop_notifier.hpp"

namespace desktop_notifier_test {

using tavrin_app::DesktopNotifier;
using tavrin_app::SessionModel;
using tavrin_app::binding::FfiWsAttachment;
using tavrin_app::binding::FfiWsMessage;

namespace {

struct Notified {
  QString appName;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
};

// What a desktop's notification server offers, reduced to recording.
class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit NotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

  std::vector<Notified> received;
  QStringList capabilities{QStringLiteral("body")};

  void click(uint id) {
    auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                             "org.freedesktop.Notifications", "ActionInvoked");
    signal << id << QStringLiteral("default");
    bus_.send(signal);
  }

 public slots:
  QStringList GetCapabilities() { return capabilities; }
  uint Notify(const QString& appName, uint /*replacesId*/, const QString& /*icon*/,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int /*timeout*/) {
    received.push_back({appName, summary, body, actions, hints});
    return static_cast<uint>(received.size()) + 100;
  }

 private:
  QDBusConnection bus_;
};

// Listens for the launcher-entry signal like a dock does.
class LauncherListener : public QObject {
  Q_OBJECT

 public:
  std::vector<std::pair<QString, QVariantMap>> updates;

 public slots:
  void onUpdate(const QString& uri, const QVariantMap& properties) {
    updates.emplace_back(uri, properties);
  }
};

class DesktopNotifierTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    desktop_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop"));
    QVERIFY(desktop_->isConnected());
    server_ = std::make_unique<NotificationServer>(*desktop_);
    QVERIFY(desktop_->registerObject("/org/freedesktop/Notifications", server_.get(),
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(desktop_->registerService("org.freedesktop.Notifications"));
    QVERIFY(desktop_->connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                              &launcher_, SLOT(onUpdate(QString, QVariantMap))));
  }

  void init() {
    server_->received.clear();
    server_->capabilities = {QStringLiteral("body")};
    launcher_.updates.clear();
  }

  void messagesNotifyOnlyWhenTheyShould_data() {
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("conversationId");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("notifies");
    QTest::newRow("from someone else, in the background")
        << qint64{2} << "text" << qint64{7} << false << true;
    QTest::newRow("own message") << qint64{1} << "text" << qint64{7} << false << false;
    QTest::newRow("system message") << qint64{2} << "system" << qint64{7} << false << false;
    QTest::newRow("muted conversation") << qint64{2} << "text" << qint64{9} << false << false;
    QTest::newRow("application in front") << qint64{2} << "text" << qint64{7} << true << false;
  }

  void messagesNotifyOnlyWhenTheyShould() {
    QFETCH(qint64, userId);
    QFETCH(QString, kind);
    QFETCH(qint64, conversationId);
    QFETCH(bool, active);
    QFETCH(bool, notifies);
    SessionModel session;
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [active] { return active; });
    notifier.start(&session, 1);
    notifier.setStumm({9});
    deliver(session, message(userId, kind.toStdString(), conversationId, "Ben", "Hallo"));
    if (notifies) {
      QTRY_COMPARE(server_->received.size(), std::size_t{1});
      const auto& shown = server_->received.front();
      QCOMPARE(shown.appName, QStringLiteral("TAVRIN Messenger"));
      QCOMPARE(shown.summary, QStringLiteral("Ben"));
      QCOMPARE(shown.body, QStringLiteral("Hallo"));
      QCOMPARE(shown.hints.value("x-tavrin-message-id").toString(),
               QStringLiteral("tavrin-msg-42"));
      QCOMPARE(shown.hints.value("x-tavrin-conversation-id").toLongLong(), conversationId);
    } else {
      QTest::qWait(100);
      QCOMPARE(server_->received.size(), std::size_t{0});
    }
  }

  void aNamelessSenderIsANewMessage() {
    SessionModel session;
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [] { return false; });
    notifier.start(&session, 1);
    deliver(session, message(2, "text", 7, "", "Hallo"));
    QTRY_COMPARE(server_->received.size(), std::size_t{1});
    QCOMPARE(server_->received.front().summary, QStringLiteral("Neue Nachricht"));
  }

  // A desktop that reads markup in the body gets names and text escaped, one
  // that does not gets them as they are; the summary is never markup.
  void textFromOutsideNeverBecomesMarkup_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    const QString hostile = QStringLiteral("<img src=\"http://127.0.0.1:9/leak\"><b>X</b> & Co");
    QTest::newRow("desktop reads markup")
        << QStringList{"body", "body-markup"}
        << QStringLiteral(
               "&lt;img src=&quot;http://127.0.0.1:9/leak&quot;&gt;&lt;b&gt;X&lt;/b&gt; &amp; Co");
    QTest::newRow("desktop shows text as it is") << QStringList{"body"} << hostile;
  }

  void textFromOutsideNeverBecomesMarkup() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    server_->capabilities = capabilities;
    const std::string hostile = "<img src=\"http://127.0.0.1:9/leak\"><b>X</b> & Co";
    SessionModel session;
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [] { return false; });
    notifier.start(&session, 1);
    deliver(session, message(2, "text", 7, hostile, hostile));
    deliver(session, message(2, "text", 7, hostile, hostile));
    QTRY_COMPARE(server_->received.size(), std::size_t{2});
    for (const auto& shown : server_->received) {
      QCOMPARE(shown.summary, QString::fromStdString(hostile));
      QCOMPARE(shown.body, body);
    }
  }

  // A second start changes whose messages are one's own, without a second
  // subscription.
  void aSecondStartOnlyChangesTheOwnId() {
    SessionModel session;
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [] { return false; });
    notifier.start(&session, 1);
    notifier.start(&session, 2);
    deliver(session, message(2, "text", 7, "Ben", "eigene"));
    deliver(session, message(1, "text", 7, "Anna", "fremde"));
    QTRY_COMPARE(server_->received.size(), std::size_t{1});
    QTest::qWait(50);
    QCOMPARE(server_->received.size(), std::size_t{1});
    QCOMPARE(server_->received.front().body, QStringLiteral("fremde"));
  }

  void clickingANotificationAsksForItsConversation() {
    SessionModel session;
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [] { return false; });
    QSignalSpy requested(&notifier, &DesktopNotifier::conversationRequested);
    notifier.start(&session, 1);
    deliver(session, message(2, "text", 31, "Ben", "Hallo"));
    QTRY_COMPARE(server_->received.size(), std::size_t{1});
    QTest::qWait(50);  // the id of the shown notification comes back
    server_->click(101);
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.front().front().toLongLong(), qint64{31});
    server_->click(999);  // someone else's notification
    QTest::qWait(50);
    QCOMPARE(requested.count(), 1);
  }

  void previewsNameTheAttachmentNeverItsCaption_data() {
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("originalName");
    QTest::addColumn<bool>("withWaveform");
    QTest::addColumn<QString>("preview");
    QTest::newRow("picture, even with a waveform") << "image/png"
                                                   << "a.png" << true << "Bild";
    QTest::newRow("voice") << "audio/mp4"
                           << "sprache.m4a" << true << "Sprachnachricht";
    QTest::newRow("video") << "video/mp4"
                           << "film.mp4" << false << "Video";
    QTest::newRow("named file") << "application/pdf"
                                << "Plan.pdf" << false << "Plan.pdf";
    QTest::newRow("nameless file") << "application/pdf"
                                   << "" << false << "Datei";
  }

  void previewsNameTheAttachmentNeverItsCaption() {
    QFETCH(QString, mimeType);
    QFETCH(QString, originalName);
    QFETCH(bool, withWaveform);
    QFETCH(QString, preview);
    auto shown = message(2, "file", 7, "Ben", "Bildunterschrift");
    FfiWsAttachment attachment{};
    attachment.mimeType = mimeType.toStdString();
    attachment.originalName = originalName.toStdString();
    attachment.caption = "Bildunterschrift";
    if (withWaveform) attachment.waveform = std::vector<std::uint8_t>(64, 10);
    shown.attachment = attachment;
    QCOMPARE(DesktopNotifier::vorschau(shown), preview);
  }

  void theLauncherCountShowsOnlyAPositiveTotal() {
    DesktopNotifier notifier(QDBusConnection::sessionBus(), [] { return false; });
    notifier.setzeAbzeichen(12);
    notifier.setzeAbzeichen(0);
    QTRY_COMPARE(launcher_.updates.size(), std::size_t{2});
    QCOMPARE(launcher_.updates[0].first, QString::fromLatin1(DesktopNotifier::kLauncherUri));
    QCOMPARE(launcher_.updates[0].second.value("count").toLongLong(), 12);
    QCOMPARE(launcher_.updates[0].second.value("count-visible").toBool(), true);
    QCOMPARE(launcher_.updates[1].second.value("count-visible").toBool(), false);
  }

 private:
  static FfiWsMessage message(std::int64_t userId, std::string kind, std::int64_t conversationId,
                              std::string userName, std::string body) {
    return {conversationId,
            42,
            userId,
            std::move(userName),
            std::move(body),
            std::move(kind),
            "2026-12-16T10:00:00Z",
            std::nullopt};
  }

  // The way a live message reaches every subscriber: through the bridge.
  static void deliver(SessionModel& session, const FfiWsMessage& shown) {
    session.newBridge()->onMessage(shown);
  }

  QTemporaryDir config_;
  std::unique_ptr<QDBusConnection> desktop_;
  std::unique_ptr<NotificationServer> server_;
  LauncherListener launcher_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(DesktopNotifierTest)

}  // namespace desktop_notifier_test

#include "desktop_notifier_test.moc"
