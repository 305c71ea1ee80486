// Restoring the saved session, signing out, switching and removing servers,
// as the views drive them: the real core, stand-in servers on loopback, a real
// keyring and a real settings file.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <string>

#include "core/message_test_support.hpp"
#include "media/private_folder.hpp"
#include "server/discovery_document.hpp"
#include "server/signin_store.hpp"
#include "session/keychain.hpp"
#include "session/revocation_queue.hpp"
#include "session/session_model.hpp"
#include "view_models/private_home.hpp"

namespace session_restore_test {

using tavrin_app::SessionModel;
using tavrin_app::WiderrufsWarteschlange;
using tavrin_test::support::MessagingWorld;
namespace keychain = tavrin_app::keychain;

namespace {

QString urlOf(MessagingWorld& world) { return QString::fromStdString(world.server.base_url()); }

std::size_t callsOf(MessagingWorld& world, const char* action) {
  return world.server.requests().for_action("messenger-external", action).size();
}

bool tokenStored(const QString& server) {
  return keychain::auskunft(SessionModel::tokenKonto(server)) == keychain::Auskunft::vorhanden;
}

void storeToken(const QString& server, const std::string& token) {
  QVERIFY(keychain::set(token, SessionModel::tokenKonto(server)));
}

void storeSettings(const QString& current, const QStringList& servers) {
  QSettings settings;
  settings.setValue("tavr.serverURL", current);
  settings.setValue("tavr.servers", servers);
}

class SessionRestoreTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() {
    QSettings().clear();
    daemon_.emplace();
    WiderrufsWarteschlange::geteiltZuruecksetzen();
    a_.emplace();
    a_->seed();
    b_.emplace();
    b_->seed();
  }

  void cleanup() {
    a_.reset();
    b_.reset();
    daemon_.reset();
  }

  void aStoredTokenSignsInWithBrandingAndLock() {
    const QString server = urlOf(*a_);
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeSettings(server, {});
    QSettings().setValue("tavr.biometric", true);
    SessionModel session;

    session.restoreSession();
    QVERIFY(session.stelltWiederHer());
    session.restoreSession();  // while one runs: no second one
    QTRY_VERIFY(!session.stelltWiederHer());

    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.userMap().value("name").toString(), QString("Anna Berger"));
    QCOMPARE(session.serverURL(), server);
    QCOMPARE(session.servers(), QStringList{server});
    QCOMPARE(QSettings().value("tavr.servers").toString(), server);
    QVERIFY(session.hatGespeicherteSitzung());
    QVERIFY(!session.verbindungGestoert());
    QVERIFY(!session.hasErrorMessage());
    QCOMPARE(session.brandName(), QString("TAVRIN Demo"));
    QVERIFY(session.locked());
    session.unlock();  // no owner check on this desktop
    QVERIFY(!session.locked());

    session.restoreSession();  // signed in: nothing to do
    QVERIFY(!session.stelltWiederHer());
    QCOMPARE(callsOf(*a_, "me"), std::size_t{1});
  }

  // The application's session starts its restore once the window has shown
  // its first frame: until then the views learn that one runs, but nothing
  // reaches the store or the server. The placeholder flag falls only when the
  // screen the restore ends on is decided.
  void theStartsRestoreWaitsForTheFirstFrame_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("the session comes back") << QString(tavrin_test::support::kAnnaToken) << true;
    QTest::newRow("no token saved") << QString() << false;
  }

  void theStartsRestoreWaitsForTheFirstFrame() {
    QFETCH(QString, token);
    QFETCH(bool, signedIn);
    const QString server = urlOf(*a_);
    if (!token.isNull()) storeToken(server, token.toStdString());
    storeSettings(server, {server});
    SessionModel session(nullptr, SessionModel::Start::nachErstemBild);
    std::optional<bool> signedInWhenEnded;
    connect(&session, &SessionModel::stelltBeimStartWiederHerChanged, this, [&] {
      if (!session.stelltBeimStartWiederHer()) signedInWhenEnded = session.isLoggedIn();
    });

    session.restoreSession();
    QVERIFY(session.stelltWiederHer());
    QVERIFY(session.stelltBeimStartWiederHer());
    QCoreApplication::processEvents();
    QCOMPARE(session.tasks().activeThreadCount(), 0);
    QCOMPARE(callsOf(*a_, "me"), std::size_t{0});

    session.erstesBildGezeigt();
    QTRY_VERIFY(!session.stelltBeimStartWiederHer());
    QVERIFY(!session.stelltWiederHer());
    QCOMPARE(session.isLoggedIn(), signedIn);
    QCOMPARE(signedInWhenEnded, std::optional(signedIn));
    QCOMPARE(callsOf(*a_, "me"), std::size_t{signedIn ? 1u : 0u});

    session.erstesBildGezeigt();  // only the first counts
    session.restoreSession();     // a later restore runs at once, without the placeholder
    QVERIFY(!session.stelltBeimStartWiederHer());
    QTRY_VERIFY(!session.stelltWiederHer());
  }

  void failedDiscoveryKeepsThePreviousBranding() {
    const QString server = urlOf(*a_);
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeSettings(server, {server});
    a_->server.script_path(tavrin_test::kDiscoveryPath, {.status = 500});
    SessionModel session;
    tavrin_app::binding::FfiServerInfo previous{};
    previous.companyName = "Vorher GmbH";
    session.setServerInfo(previous);

    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.brandName(), QString("Vorher GmbH"));
    QVERIFY(!session.locked());
    QCOMPARE(session.servers(), QStringList{server});
  }

  // Nothing stored, or nothing usable: the sign-in screen, no trouble.
  void withoutAUsableTokenTheSignInScreenStays_data() {
    QTest::addColumn<QString>("storedServer");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("restoreRuns");
    QTest::newRow("no server stored") << QString() << QString() << false;
    QTest::newRow("no token saved") << "http://127.0.0.1:9" << QString() << true;
    QTest::newRow("empty token saved") << "http://127.0.0.1:9"
                                       << "" << true;
  }

  void withoutAUsableTokenTheSignInScreenStays() {
    QFETCH(QString, storedServer);
    QFETCH(QString, token);
    QFETCH(bool, restoreRuns);
    if (!storedServer.isEmpty()) storeSettings(storedServer, {});
    if (!token.isNull()) storeToken(storedServer, token.toStdString());
    SessionModel session;
    QSignalSpy running(&session, &SessionModel::stelltWiederHerChanged);

    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QCOMPARE(running.size(), restoreRuns ? 2 : 0);
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.hatGespeicherteSitzung());
    QVERIFY(!session.verbindungGestoert());
    QVERIFY(!session.hasErrorMessage());
  }

  // The server refused the token: forgotten here, the same server asks for a
  // new sign-in and says why, and nothing is queued (the token is already dead).
  void aRefusedTokenIsForgottenLocally() {
    const QString server = urlOf(*a_);
    storeToken(server, "tok-vergessen");
    storeSettings(server, {server});
    auto document = tavrin_test::DiscoveryData::default_discovery_document();
    document["config"]["company_name"] = "Erster Server";
    tavrin_test::set_discovery_document(a_->server.state(), document);
    SessionModel session;

    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.hatGespeicherteSitzung());
    QVERIFY(!session.verbindungGestoert());
    QCOMPARE(session.errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
    QVERIFY(!tokenStored(server));
    QCOMPARE(session.serverURL(), server);
    QCOMPARE(session.servers(), QStringList{server});
    // The server's branding came with the refusal: its sign-in form follows,
    // not the choice of a server.
    QVERIFY(session.hasServerInfo());
    QCOMPARE(session.brandName(), QStringLiteral("Erster Server"));
    session.widerrufsTasks().waitForDone();
    QCOMPARE(keychain::lies("widerruf.offen"), keychain::Lesung{keychain::Fehlt{}});
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{0});
  }

  // A locked store says nothing about the token: the trouble screen, never a
  // sign-out; a switch meets the same.
  void aLockedKeychainMeansTroubleNotSignOut() {
    const QString server = urlOf(*a_);
    const QString other = urlOf(*b_);
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeToken(other, tavrin_test::support::kBenToken);
    storeSettings(server, {server, other});
    daemon_->lock();
    SessionModel session;

    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QVERIFY(session.verbindungGestoert());
    QCOMPARE(session.stoerung(), SessionModel::Stoerung::schluesselbund);
    QCOMPARE(session.stoerungRaw(), QString("schluesselbund"));
    QVERIFY(session.hatGespeicherteSitzung());
    QVERIFY(!session.hasErrorMessage());
    QVERIFY(!session.isLoggedIn());
    QCOMPARE(callsOf(*a_, "me"), std::size_t{0});

    session.switchServer(other);
    QTRY_VERIFY(!session.switching());
    QVERIFY(session.verbindungGestoert());
    QCOMPARE(session.stoerung(), SessionModel::Stoerung::schluesselbund);
    QVERIFY(!session.isLoggedIn());
  }

  // The server cannot be reached: the trouble screen with the reason, the
  // token kept for the next try.
  void anUnreachableServerKeepsTheToken() {
    const QString server = urlOf(*a_);
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeSettings(server, {server});
    a_->server.stop();
    SessionModel session;

    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QVERIFY(session.verbindungGestoert());
    QCOMPARE(session.stoerung(), SessionModel::Stoerung::leitung);
    QVERIFY(session.hatGespeicherteSitzung());
    QVERIFY(session.errorMessage().startsWith("Netzwerkfehler: "));
    QVERIFY(!session.isLoggedIn());
    QVERIFY(session.client() == nullptr);
    QVERIFY(tokenStored(server));

    // Back online: the next activation restores and clears the trouble.
    a_->server.restart();
    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QVERIFY(session.isLoggedIn());
    QVERIFY(!session.verbindungGestoert());
    QVERIFY(!session.hasErrorMessage());
  }

  // Sign-out: the token is gone at once, its revocation goes to the server
  // afterwards, and the oldest other saved server takes over.
  void signingOutMovesOnToTheOldestOtherServer() {
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    const QString third = "http://127.0.0.1:9";
    storeToken(first, tavrin_test::support::kAnnaToken);
    storeToken(second, tavrin_test::support::kBenToken);
    storeSettings(first, {first, second, third});
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    session.widerrufsTasks().waitForDone();

    session.logout();
    QVERIFY(!tokenStored(first));
    QCOMPARE(session.servers(), (QStringList{second, third}));
    QCOMPARE(QSettings().value("tavr.servers").toStringList(), (QStringList{second, third}));
    QCOMPARE(session.serverURL(), second);
    QCOMPARE(QSettings().value("tavr.serverURL").toString(), second);
    QVERIFY(session.switching());
    QTRY_VERIFY(!session.switching());
    QCOMPARE(session.userMap().value("name").toString(), QString("Ben Keller"));

    session.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{1});
    QVERIFY(!a_->server.state().user_by_token(tavrin_test::support::kAnnaToken));
    QCOMPARE(keychain::auskunft("widerruf.offen"), keychain::Auskunft::fehlt);
  }

  // Signed out of the last server, the sign-in screen keeps its branding and
  // signs in there again; nothing is current until it has.
  void signingOutOfTheLastServerSignsInThereAgain() {
    const QString server = urlOf(*a_);
    tavrin_test::set_signin_account(a_->server.state(), a_->anna.id, {.password = "anna-pw"});
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeSettings(server, {server});
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    session.widerrufsTasks().waitForDone();
    // An error of the server left behind is not the next sign-in's.
    session.setErrorMessage(QStringLiteral("Server nicht erreichbar."));

    session.logout();
    QVERIFY(!session.hasErrorMessage());
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.switching());
    QVERIFY(session.servers().isEmpty());
    QVERIFY(!QSettings().contains("tavr.serverURL"));
    QVERIFY(!tokenStored(server));
    session.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{1});
    session.restoreSession();  // nothing saved to restore
    QVERIFY(!session.stelltWiederHer());

    QVERIFY(session.hasServerInfo());
    QCOMPARE(session.brandName(), QString("TAVRIN Demo"));
    // What the sign-in screen signs in with.
    session.login(session.serverURL(), "anna", "anna-pw", QString());
    QTRY_VERIFY(!session.isWorking());
    QVERIFY2(!session.hasErrorMessage(), qPrintable(session.errorMessage()));
    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.serverURL(), server);
    QCOMPARE(session.servers(), QStringList{server});
    QCOMPARE(QSettings().value("tavr.serverURL").toString(), server);
  }

  // A switch reads the other server's token and signs in there without
  // branding, lock or error text; the current server does nothing.
  void switchingSignsInOnTheOtherServer() {
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    storeToken(first, tavrin_test::support::kAnnaToken);
    storeToken(second, tavrin_test::support::kBenToken);
    storeSettings(first, {first, second});
    QSettings().setValue("tavr.biometric", true);
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    session.unlock();

    QSignalSpy switching(&session, &SessionModel::switchingChanged);
    session.switchServer(first);
    QCOMPARE(switching.size(), 0);

    b_->server.script_path(tavrin_test::kDiscoveryPath, {.status = 500});
    session.switchServer(second);
    QVERIFY(session.switching());
    QVERIFY(!session.isLoggedIn());
    QTRY_VERIFY(!session.switching());
    QCOMPARE(session.userMap().value("name").toString(), QString("Ben Keller"));
    QVERIFY(session.isLoggedIn());
    QCOMPARE(QSettings().value("tavr.serverURL").toString(), second);
    QVERIFY(!session.locked());
    QCOMPARE(b_->server.requests().for_path(tavrin_test::kDiscoveryPath).size(), std::size_t{0});
    QCOMPARE(session.brandName(), QString("TAVRIN Demo"));  // the first server's
    QVERIFY(tokenStored(first));
  }

  // The answer of an earlier switch that comes after a later one ends
  // nothing: the second server refuses its token late, while the first is
  // current again; the first's session and token stay.
  void aLateAnswerOfAnEarlierSwitchEndsNothing() {
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    storeToken(first, tavrin_test::support::kAnnaToken);
    storeToken(second, "tok-vergessen");
    storeSettings(first, {first, second});
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    b_->server.script_action("messenger-external", "me", {.delay = std::chrono::milliseconds(500)});
    session.switchServer(second);
    session.switchServer(first);
    QTRY_VERIFY_WITH_TIMEOUT(session.isLoggedIn() && !session.switching(), 10000);
    QTest::qWait(800);
    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.serverURL(), first);
    QVERIFY(tokenStored(first));
    QVERIFY(!session.hasErrorMessage());
  }

  // The other server cannot sign in now. Out of reach: its sign-in screen,
  // no message, the token kept for later. Refusing the token: the token is
  // forgotten, and the sign-in form (with that server's branding) says why
  // as it appears, not at some later activation.
  void aFailedSwitchShowsTheSignInScreen_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("server out of reach") << false;
    QTest::newRow("token refused") << true;
  }
  void aFailedSwitchShowsTheSignInScreen() {
    QFETCH(bool, refused);
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    storeToken(first, tavrin_test::support::kAnnaToken);
    storeToken(second, refused ? "tok-vergessen" : tavrin_test::support::kBenToken);
    storeSettings(first, {first, second});
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    if (!refused) b_->server.script_action("messenger-external", "me", {.status = 503});
    auto document = tavrin_test::DiscoveryData::default_discovery_document();
    document["config"]["company_name"] = "Zweiter Server";
    tavrin_test::set_discovery_document(b_->server.state(), document);

    QSignalSpy notices(&session, &SessionModel::errorMessageChanged);
    bool noticeWithTheForm = false;
    QObject::connect(&session, &SessionModel::switchingChanged, &session, [&] {
      noticeWithTheForm = !session.switching() && session.hasErrorMessage();
    });
    session.switchServer(second);
    QTRY_VERIFY(!session.switching());
    QVERIFY(!session.isLoggedIn());
    QVERIFY(session.client() == nullptr);
    QVERIFY(!session.verbindungGestoert());
    QCOMPARE(session.serverURL(), second);
    if (!refused) {
      QVERIFY(!session.hasErrorMessage());
      QVERIFY(session.hatGespeicherteSitzung());
      QVERIFY(tokenStored(second));
      return;
    }
    QVERIFY(noticeWithTheForm);
    QCOMPARE(session.errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
    QVERIFY(session.hasServerInfo());
    QCOMPARE(session.brandName(), QStringLiteral("Zweiter Server"));
    QVERIFY(!session.hatGespeicherteSitzung());
    QVERIFY(!tokenStored(second));
    // A later activation finds nothing to restore, so nothing changes then.
    const int before = notices.count();
    session.restoreSession();
    QTest::qWait(100);
    QCOMPARE(notices.count(), before);
    QVERIFY(tokenStored(first));
  }

  // What the secure chat decrypted goes at every end of a session, as at
  // quitting: a sign-out, a token the server refused, a switch, removing the
  // server. The folder stays usable for the next session.
  void everyEndOfASessionRemovesTheSecureCopies_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("sign-out") << "logout";
    QTest::newRow("token refused") << "refused";
    QTest::newRow("switch") << "switch";
    QTest::newRow("server removed") << "remove";
  }
  void everyEndOfASessionRemovesTheSecureCopies() {
    QFETCH(QString, end);
    const bool refused = end == QStringLiteral("refused");
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    storeToken(first, refused ? "tok-vergessen" : tavrin_test::support::kAnnaToken);
    storeToken(second, tavrin_test::support::kBenToken);
    storeSettings(first, {first, second});
    auto* copies = tavrin_app::PrivateFolder::forSecureCopies();
    QVERIFY(copies && copies->isUsable());
    QVERIFY(copies->instancePath().startsWith(
        tavrin_app::PrivateFolder::ofApplication()->instancePath() + "/"));
    const auto copy = copies->storeInNewFolder(QStringLiteral("e2e-7-geheim.pdf"), "%PDF");
    QVERIFY(copy && QFileInfo::exists(*copy));
    const auto download =
        tavrin_app::PrivateFolder::ofApplication()->storeInNewFolder("Angebot.pdf", "%PDF");
    QVERIFY(download);
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(!session.stelltWiederHer());
    QCOMPARE(session.isLoggedIn(), !refused);
    QCOMPARE(QFileInfo::exists(*copy), !refused);

    if (end == QStringLiteral("logout")) session.logout();
    if (end == QStringLiteral("switch")) session.switchServer(second);
    if (end == QStringLiteral("remove")) session.removeServer(first);
    QVERIFY(!QFileInfo::exists(*copy));
    QVERIFY(QFileInfo::exists(*download));
    QVERIFY(copies->isUsable());
    const auto next = copies->storeInNewFolder(QStringLiteral("e2e-8-neu.pdf"), "%PDF");
    QVERIFY(next && QFileInfo::exists(*next));
    QTRY_VERIFY(!session.switching());
    session.widerrufsTasks().waitForDone();
  }

  // Removing another server signs that one out and leaves the current
  // session alone; removing the current one moves on.
  void removingAServerSignsItOut() {
    const QString first = urlOf(*a_);
    const QString second = urlOf(*b_);
    storeToken(first, tavrin_test::support::kAnnaToken);
    storeToken(second, tavrin_test::support::kBenToken);
    storeSettings(first, {first, second});
    SessionModel session;
    session.restoreSession();
    QTRY_VERIFY(session.isLoggedIn());
    session.widerrufsTasks().waitForDone();
    QSignalSpy signedIn(&session, &SessionModel::signedInChanged);

    session.removeServer(second);
    QVERIFY(!tokenStored(second));
    QCOMPARE(session.servers(), QStringList{first});
    QCOMPARE(session.serverURL(), first);
    QVERIFY(session.isLoggedIn());
    QVERIFY(session.hatGespeicherteSitzung());
    QCOMPARE(signedIn.size(), 0);
    session.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*b_, "auth_logout"), std::size_t{1});
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{0});

    session.removeServer(first);
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.hatGespeicherteSitzung());
    QVERIFY(session.servers().isEmpty());
    // Forgotten: the sign-in screen asks for a server again.
    QCOMPARE(session.serverURL(), QString());
    QVERIFY(!session.hasServerInfo());
    QVERIFY(!QSettings().contains("tavr.serverURL"));
    session.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{1});
  }

  // Offline at sign-out: the token is gone here at once, its revocation
  // waits in the queue and reaches the server at the next start.
  void aSignOutWhileOfflineReachesTheServerLater() {
    const QString server = urlOf(*a_);
    storeToken(server, tavrin_test::support::kAnnaToken);
    storeSettings(server, {server});
    {
      SessionModel session;
      session.restoreSession();
      QTRY_VERIFY(session.isLoggedIn());
      session.widerrufsTasks().waitForDone();
      a_->server.stop();
      session.logout();
      QVERIFY(!tokenStored(server));
      session.widerrufsTasks().waitForDone();
    }
    const tavrin_app::OffenerWiderruf queued{server.toStdString(), tavrin_test::support::kAnnaToken,
                                             std::nullopt};
    const auto stored = keychain::lies("widerruf.offen");
    QVERIFY(std::holds_alternative<keychain::Wert>(stored));
    QCOMPARE(tavrin_app::widerrufs_ablauf::dekodiere(std::get<keychain::Wert>(stored).text),
             std::vector{queued});

    a_->server.restart();
    SessionModel nextRun;
    nextRun.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{1});
    QVERIFY(!a_->server.state().user_by_token(tavrin_test::support::kAnnaToken));
    QCOMPARE(keychain::auskunft("widerruf.offen"), keychain::Auskunft::fehlt);
  }

  // A sign-out queued in an earlier run reaches its server when the session
  // starts.
  void revocationsLeftOverAreSentAtStart() {
    const std::string server = a_->server.base_url();
    QVERIFY(WiderrufsWarteschlange::geteilt()->vormerken(
        {server, tavrin_test::support::kClaraToken, std::nullopt}));
    SessionModel session;
    session.widerrufsTasks().waitForDone();
    QCOMPARE(callsOf(*a_, "auth_logout"), std::size_t{1});
    QVERIFY(!a_->server.state().user_by_token(tavrin_test::support::kClaraToken));
    QCOMPARE(keychain::auskunft("widerruf.offen"), keychain::Auskunft::fehlt);
  }

 private:
  QTemporaryDir home_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::optional<MessagingWorld> a_;
  std::optional<MessagingWorld> b_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(SessionRestoreTest)

}  // namespace session_restore_test

#include "session_restore_test.moc"
