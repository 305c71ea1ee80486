// The demo as a user meets it across restarts: sign in, send, close the
// application and the server; started again on the same state file and port,
// the saved session comes back with its conversation, the message and the
// live connection. A demo started over on that port turns the old sign-in away.
// The real core, a stand-in server on its state file, a real keyring and
// settings file.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "chat/chat_model.hpp"
#include "session/session_model.hpp"
#include "view_models/demo_server.hpp"
#include "view_models/manual_clock.hpp"
#include "view_models/private_home.hpp"

namespace demo_restart_test {

using tavrin_app::ChatModel;
using tavrin_app::SessionModel;
namespace b = tavrin_app::binding;
namespace fs = std::filesystem;

namespace {

using tavrin_test::support::DemoServer;

// Each step signs in, restores or writes the state file through a real
// server; under a loaded machine with the sanitizers that takes seconds. An
// upper bound, not a measure.
constexpr int kStepTimeoutMs = 30000;

std::optional<b::FfiConversation> directWith(SessionModel& session, const std::string& title) {
  for (const auto& conversation : session.client()->conversations()) {
    if (conversation.title == title) return conversation;
  }
  return std::nullopt;
}

// Restores the saved session the way the application does at start.
void restore(SessionModel& session) {
  session.restoreSession();
  QTRY_VERIFY_WITH_TIMEOUT(!session.stelltWiederHer(), kStepTimeoutMs);
}

class DemoRestartTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY(data_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() {
    QSettings().clear();
    daemon_.emplace();
    fs::remove(statePath());
    start(0);
  }

  void cleanup() {
    demo_.reset();
    daemon_.reset();
  }

  void theSavedSessionComesBackWithTheSentMessage() {
    signInAndSend("Bis morgen im Büro");

    restartOnSameFile();
    SessionModel session;
    restore(session);
    QVERIFY(session.isLoggedIn());
    QVERIFY(!session.verbindungGestoert());
    QCOMPARE(session.serverURL(), QString::fromStdString(demo_->url()));
    QTRY_VERIFY_WITH_TIMEOUT(session.wsConnected(), kStepTimeoutMs);
    const auto ben = directWith(session, "Ben Keller");
    QVERIFY(ben);
    const auto page = session.client()->messages(ben->id, 50, std::nullopt);
    QVERIFY(std::any_of(page.messages.begin(), page.messages.end(),
                        [](const auto& message) { return message.body == "Bis morgen im Büro"; }));
  }

  // scripts/run --reset-demo keeps the port: the saved sign-in reaches the
  // fresh server, which does not know it, and the sign-in screen comes,
  // saying why.
  void aDemoStartedOverOnThePortTurnsTheOldSignInAway() {
    signInAndSend("Hallo");

    const auto port = demo_->server.port();
    demo_.reset();
    fs::remove(statePath());
    start(port);
    SessionModel session;
    restore(session);
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.verbindungGestoert());
    QVERIFY(!session.hatGespeicherteSitzung());
    QCOMPARE(session.errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
  }

 private:
  fs::path statePath() const { return fs::path(data_.filePath("state.json").toStdString()); }

  void start(std::uint16_t port) { demo_ = std::make_unique<DemoServer>(statePath(), port); }

  void restartOnSameFile() {
    const auto port = demo_->server.port();
    demo_.reset();
    start(port);
  }

  // The first run: signed in with the password, one message sent, closed.
  void signInAndSend(const QString& text) {
    SessionModel session;
    session.login(QString::fromStdString(demo_->url()), QStringLiteral("anna"),
                  QStringLiteral("anna-demo"));
    QTRY_VERIFY_WITH_TIMEOUT(session.isLoggedIn(), kStepTimeoutMs);
    const auto ben = directWith(session, "Ben Keller");
    QVERIFY(ben);
    ChatModel chat(
        &session, *ben,
        std::make_shared<tavrin_test::support::ManualClock>(std::chrono::system_clock::now()));
    chat.setDraft(text);
    chat.send();
    QTRY_VERIFY_WITH_TIMEOUT(
        demo_->server.requests().for_action("messenger-external", "send").size() == 1,
        kStepTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QString::fromStdString(statePath().string())).size() > 0,
                             kStepTimeoutMs);
  }

  QTemporaryDir home_;
  QTemporaryDir data_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::unique_ptr<DemoServer> demo_;
};

}  // namespace

TAVRIN_TEST_MAIN(DemoRestartTest)

}  // namespace demo_restart_test

#include "demo_restart_test.moc"
