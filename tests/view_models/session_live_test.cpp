// The session's live connection against the stand-in server's live endpoint:
// the credential the configuration asks for, the back-off after failed
// set-ups, server restarts and refused handshakes, the refresh that resumes
// after the last event, and stops that leave no connection behind. Every
// event arrives once, in order. The session's timers move only when the test
// says so; the core's own reconnect pause is real (a few seconds).
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

#include "core/message_test_support.hpp"
#include "registered_test.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"
#include "session/session_model.hpp"
#include "session/ws_bridge.hpp"
#include "session_test_support.hpp"

namespace session_live_test {

using tavrin_app::ChatEvent;
using tavrin_app::SessionModel;
using tavrin_test::ActionContext;
using tavrin_test::ActionResult;
using tavrin_test::support::MessagingWorld;
namespace ev = tavrin_app::chat_events;
namespace b = tavrin_app::binding;
using namespace std::chrono_literals;

namespace {

constexpr auto kReconnect = 20s;  // bound for the core's own reconnect

// The session as the sign-in and sign-out leave it, with the supervision's
// operations reachable.
class LiveSession : public SessionModel {
 public:
  using SessionModel::startWebSocket;
  using SessionModel::stopWebSocket;

  void signIn(const std::string& baseUrl, const std::string& token) {
    auto client = std::make_shared<b::FfiClient>(baseUrl);
    client->setToken(token);
    setSignedIn(b::FfiUser{.id = 1, .name = "Anna Berger"}, std::move(client));
  }

  // Lets every call the session started finish and hand in its result.
  // Twice: a result may start another call (the stop of an overtaken start).
  void settle() {
    for (int round = 0; round < 2; ++round) {
      QVERIFY(tasks().waitForDone(10000));
      QCoreApplication::sendPostedEvents();
    }
  }
};

// The message ids of every deletion event the session published, in order.
struct Received {
  explicit Received(SessionModel& session) {
    QObject::connect(&session, &SessionModel::chatEvents, &session, [this](const ChatEvent& event) {
      if (const auto* deleted = std::get_if<ev::Deleted>(&event)) ids.push_back(deleted->messageId);
    });
  }
  std::vector<std::int64_t> ids;
};

void emitDeleted(tavrin_test::StandInServer& server, std::int64_t messageId) {
  server.emit_event("messenger-message-delete",
                    {{"conversation_id", 1}, {"message_id", messageId}, {"user_id", 2}});
}

std::vector<std::int64_t> upTo(std::int64_t last) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The push configuration the server answers from now on.
void answerPushConfig(tavrin_test::StandInServer& server, nlohmann::json config) {
  server.actions().add("messenger-external", "push_config",
                       {true, [config](ActionContext&) { return ActionResult::ok(config); }});
}

std::size_t pushConfigRequests(tavrin_test::StandInServer& server) {
  return server.requests().for_action("messenger-external", "push_config").size();
}

class SessionLiveTest : public QObject {
  Q_OBJECT

 private slots:
  // The test CA is trusted for the whole run: rewriting the environment while
  // worker threads read it (libcurl looks up proxies there) is a data race.
  void initTestCase() {
    QVERIFY(folders_.valid());
    QVERIFY(caFolder_.isValid());
    QFile file(caFolder_.filePath(QStringLiteral("ca.pem")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(pki_.ca_cert_pem));
    file.close();
    qputenv("SSL_CERT_FILE", file.fileName().toUtf8());
  }

  void init() {
    session_.reset();
    world_ = std::make_unique<MessagingWorld>();
    world_->seed();
    timers_ = std::make_shared<session_test::FakeTimers>();
    session_ = std::make_unique<LiveSession>();
    session_->useTimers(timers_);
    received_ = std::make_unique<Received>(*session_);
  }

  void cleanup() {
    received_.reset();
    session_.reset();
    world_.reset();
  }

  // No client, no connection; a running connection is never doubled. The
  // events then arrive once each, in the server's order.
  void startsOnceAndOnlySignedIn() {
    const int generation = session_->wsGeneration();
    session_->startWebSocket(0);
    session_->settle();
    QCOMPARE(session_->wsGeneration(), generation);
    QCOMPARE(pushConfigRequests(world_->server), std::size_t{0});

    goLive();
    const int running = session_->wsGeneration();
    session_->startWebSocket(0);
    session_->settle();
    QCOMPARE(session_->wsGeneration(), running);
    QCOMPARE(pushConfigRequests(world_->server), std::size_t{1});

    for (std::int64_t id = 1; id <= 5; ++id) emitDeleted(world_->server, id);
    QTRY_COMPARE(received_->ids, upTo(5));
    QCOMPARE(timers_->pending(), std::size_t{0});
  }

  // Which credential the connection carries, by the server's configuration;
  // the live endpoint tells who connected. Without a usable one the set-up
  // counts as failed.
  void theConfigurationChoosesTheCredential() {
    struct Case {
      const char* name;
      nlohmann::json wsAuth;
      nlohmann::json wsTicket;
      const char* connectsAs;  // null: no connection, retry
    };
    const Case cases[] = {
        {"ticket mode with a ticket", "ticket", tavrin_test::support::kBenToken, "ben"},
        {"ticket mode never falls back to the token", "ticket", nullptr, nullptr},
        {"ticket mode with an empty ticket", "ticket", "", nullptr},
        {"no mode, a ticket", nullptr, tavrin_test::support::kBenToken, "ben"},
        {"no mode, no ticket: the sign-in token", nullptr, nullptr, "anna"},
        {"token mode, a ticket", "token", tavrin_test::support::kBenToken, "ben"},
    };
    for (const auto& row : cases) {
      init();
      answerPushConfig(world_->server, {{"enabled", true},
                                        {"ws_url", world_->server.live_url()},
                                        {"ws_auth", row.wsAuth},
                                        {"ws_ticket", row.wsTicket}});
      session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
      session_->startWebSocket(0);
      session_->settle();
      if (!row.connectsAs) {
        QVERIFY2(timers_->nextDelay() == 5000ms, row.name);
        QCOMPARE(world_->server.live_log().subscribed(), std::size_t{0});
        continue;
      }
      QVERIFY2(world_->server.live_log().wait_for_frames(1, 10s), row.name);
      const auto frames = world_->server.live_log().frames();
      QVERIFY(!frames.empty());
      const auto user = world_->server.state().user_by_id(frames.front().user_id);
      QCOMPARE(user->username, std::string(row.connectsAs));
      QTRY_VERIFY(session_->wsConnected());
    }
  }

  void noLiveAddressIsAFailedSetUp() {
    for (const nlohmann::json& url : {nlohmann::json(nullptr), nlohmann::json("")}) {
      init();
      answerPushConfig(world_->server, {{"enabled", true}, {"ws_url", url}});
      session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
      session_->startWebSocket(0);
      session_->settle();
      QCOMPARE(timers_->nextDelay(), std::optional(5000ms));
    }
  }

  // The server names its live endpoint, and the connection carries the
  // token: from an https session a plain ws:// address is refused, so the
  // token never reaches it; wss:// connects.
  void anHttpsSessionGoesLiveOnlyOverTls() {
    MessagingWorld secure(tavrin_test::ServerOptions{
        .tls = tavrin_test::TlsOptions{pki_.server_chain_pem(), pki_.server_key_pem}});
    secure.seed();
    QVERIFY(secure.server.base_url().starts_with("https://"));

    answerPushConfig(secure.server, {{"enabled", true}, {"ws_url", world_->server.live_url()}});
    session_->signIn(secure.server.base_url(), tavrin_test::support::kAnnaToken);
    session_->startWebSocket(0);
    session_->settle();
    QCOMPARE(pushConfigRequests(secure.server), std::size_t{1});
    QCOMPARE(session_->errorMessage(),
             QStringLiteral("Live-Verbindung abgelehnt: Der Server nennt eine unverschlüsselte "
                            "Adresse (ws:// statt wss://)."));
    QCOMPARE(timers_->nextDelay(), std::optional(5000ms));
    QVERIFY(!world_->server.live_log().wait_for_frames(1, 300ms));
    QVERIFY(!session_->wsConnected());

    answerPushConfig(secure.server, {{"enabled", true}, {"ws_url", secure.server.live_url()}});
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY_WITH_TIMEOUT(session_->wsConnected(), 10000);
    session_->stopWebSocket();
    session_->settle();
  }

  // 5, 10, 20, 40, then 60 s for every further failure; a connection that
  // came up starts the sequence over. A retry starts fresh, and a drop
  // reported meanwhile arms no second timer.
  void failedSetUpsBackOff() {
    auto failures = std::make_shared<std::atomic<int>>(7);
    const std::string liveUrl = world_->server.live_url();
    world_->server.actions().add(
        "messenger-external", "push_config",
        {true, [failures, liveUrl](ActionContext&) {
           if (failures->fetch_sub(1) > 0) return ActionResult::error(500, "Wartung.");
           return ActionResult::ok({{"enabled", true}, {"ws_url", liveUrl}});
         }});
    session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
    session_->startWebSocket(0);
    for (int failure = 1; failure <= 7; ++failure) {
      QTRY_COMPARE(timers_->pending(), std::size_t{1});
      if (failure == 1) {
        session_->newBridge()->onDisconnected();
        session_->settle();
        QCOMPARE(timers_->pending(), std::size_t{1});
      }
      QVERIFY(timers_->fireNext());
    }
    QTRY_VERIFY(session_->wsConnected());
    using session_test::milliseconds;
    const std::vector<milliseconds> delays{5s, 10s, 20s, 40s, 60s, 60s, 60s};
    QCOMPARE(timers_->requested(), delays);
    QVERIFY(world_->server.live_log().wait_for_subscribed(1, 10s));
    for (const auto& frame : world_->server.live_log().frames()) {
      QVERIFY(frame.action != std::optional<std::string>("replay"));
    }

    failures->store(1);
    session_->stopWebSocket();
    session_->startWebSocket(0);
    QTRY_COMPARE(timers_->pending(), std::size_t{1});
    QCOMPARE(timers_->nextDelay(), std::optional(5000ms));
  }

  // The live set-up is refused: the token is checked once more against the
  // session's own server at once, and only a second refusal by the server
  // itself ends the session, with the notice. A refusal from where a
  // redirect led (the token never went there) and any other failure are
  // retried after the pause; the connection then comes up.
  void aRefusalEndsTheSessionOnlyWhenTheServerMeansIt_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("checkRefused");
    QTest::addColumn<bool>("staysSignedIn");
    QTest::newRow("401 once, then 200") << "401" << false << true;
    QTest::newRow("401 from another origin after a 302") << "302" << false << true;
    QTest::newRow("401 twice from the server") << "401" << true << false;
    QTest::newRow("503 once") << "503" << false << true;
  }
  void aRefusalEndsTheSessionOnlyWhenTheServerMeansIt() {
    QFETCH(QString, setUp);
    QFETCH(bool, checkRefused);
    QFETCH(bool, staysSignedIn);
    const std::string refusal = R"({"success":false,"error":"Invalid bearer token."})";
    tavrin_test::StandInServer elsewhere;
    elsewhere.actions().add(
        "messenger-external", "push_config",
        {false, [](ActionContext&) { return ActionResult::error(401, "Invalid bearer token."); }});
    auto& server = world_->server;
    if (setUp == QStringLiteral("302")) {
      server.script_action(
          "messenger-external", "push_config",
          {.redirect = tavrin_test::RedirectChain{.hops = 1,
                                                  .status = 302,
                                                  .final_origin = elsewhere.base_url(),
                                                  .final_target = {}},
           .times = 1});
    } else {
      server.script_action(
          "messenger-external", "push_config",
          {.status = setUp.toUInt(),
           .body = setUp == QStringLiteral("401") ? refusal : std::string(R"({"success":false})"),
           .times = 1});
    }
    if (checkRefused) {
      server.script_action("messenger-external", "me",
                           {.status = 401, .body = refusal, .times = 1});
    }
    session_->signIn(server.base_url(), tavrin_test::support::kAnnaToken);
    session_->startWebSocket(0);
    if (staysSignedIn) {
      QTRY_COMPARE(timers_->nextDelay(), std::optional<session_test::milliseconds>(5s));
      QVERIFY(session_->isLoggedIn());
      QCOMPARE(session_->errorMessage(), QString());
      QVERIFY(timers_->fireNext());
      QTRY_VERIFY(session_->wsConnected());
      QVERIFY(session_->isLoggedIn());
      QVERIFY(world_->server.live_log().wait_for_subscribed(1, 10s));
      QCOMPARE(session_->liveHinweis(), QString());
      return;
    }
    QTRY_VERIFY(!session_->isLoggedIn());
    QCOMPARE(session_->errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
    QCOMPARE(timers_->pending(), std::size_t{0});
    QVERIFY(!session_->wsConnected());
  }

  // Live updates that do not come say why where the list shows "Offline":
  // a live side that refuses a sign-in the server accepts, a failing set-up,
  // a server that offers no live address. Retried all the same; once up,
  // the hint goes.
  void missingLiveUpdatesSayWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("hint");
    QTest::newRow("refused, sign-in valid")
        << 401
        << QStringLiteral(
               "Keine Live-Updates: Der Server lehnt die Live-Verbindung ab, obwohl "
               "die Anmeldung gilt. Es wird weiter versucht.");
    QTest::newRow("server fault") << 500 << QString();
    QTest::newRow("no live address")
        << 200
        << QStringLiteral(
               "Keine Live-Updates: Der Server bietet keine Live-Verbindung an. Es "
               "wird weiter versucht.");
  }
  void missingLiveUpdatesSayWhy() {
    QFETCH(int, status);
    QFETCH(QString, hint);
    auto failures = std::make_shared<std::atomic<int>>(3);
    const std::string liveUrl = world_->server.live_url();
    world_->server.actions().add(
        "messenger-external", "push_config",
        {true, [failures, liveUrl, status](ActionContext&) {
           if (failures->fetch_sub(1) <= 0)
             return ActionResult::ok({{"enabled", true}, {"ws_url", liveUrl}});
           if (status == 200) return ActionResult::ok({{"enabled", true}});
           return ActionResult::error(static_cast<unsigned>(status), "Nein.");
         }});
    session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
    session_->startWebSocket(0);
    for (int failure = 1; failure <= 3; ++failure) {
      QTRY_COMPARE(timers_->pending(), std::size_t{1});
      QVERIFY(session_->isLoggedIn());
      QVERIFY(!session_->wsConnected());
      if (hint.isEmpty()) {
        QVERIFY2(session_->liveHinweis().startsWith(QStringLiteral("Keine Live-Updates: ")) &&
                     session_->liveHinweis().endsWith(QStringLiteral(" Es wird weiter versucht.")),
                 qPrintable(session_->liveHinweis()));
      } else {
        QCOMPARE(session_->liveHinweis(), hint);
      }
      QVERIFY(timers_->fireNext());
    }
    QTRY_VERIFY(session_->wsConnected());
    QCOMPARE(session_->liveHinweis(), QString());
  }

  // The server started over and forgot the token: the drop of the
  // connection has the token checked five seconds later (not at the refresh
  // 45 s on), and the refusal ends the session with its notice.
  void aForgottenTokenEndsTheSessionSecondsAfterTheDrop() {
    goLive();
    world_->server.stop();
    world_->server.state().with([](tavrin_test::StateData& data) {
      for (auto& user : data.users)
        if (user.token == tavrin_test::support::kAnnaToken) user.token = "neu-nach-dem-neustart";
    });
    world_->server.restart();
    QTRY_VERIFY(!session_->wsConnected());
    QCOMPARE(timers_->nextDelay(), std::optional<session_test::milliseconds>(5s));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(!session_->isLoggedIn());
    QCOMPARE(session_->errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
  }

  // The server goes away and comes back: the core reconnects by itself and
  // replays what it missed; the session's refresh stays unused.
  void aServerRestartIsBridgedByTheCore() {
    goLive();
    emitDeleted(world_->server, 1);
    QTRY_COMPARE(received_->ids, upTo(1));

    world_->server.stop();
    QTRY_VERIFY(!session_->wsConnected());
    // The refresh, and the check of the token a drop asks for.
    QCOMPARE(timers_->pending(), std::size_t{2});
    QCOMPARE(timers_->nextDelay(), std::optional<session_test::milliseconds>(5s));
    emitDeleted(world_->server, 2);
    emitDeleted(world_->server, 3);
    world_->server.restart();

    QTRY_VERIFY_WITH_TIMEOUT(session_->wsConnected(), kReconnect.count() * 1000);
    QCOMPARE(timers_->pending(), std::size_t{0});
    emitDeleted(world_->server, 4);
    QTRY_COMPARE(received_->ids, upTo(4));
  }

  // The connection stayed down: 45 s later the session replaces it with one
  // that resumes after the last event the old one saw. Nothing is lost and
  // nothing comes twice.
  void aLongDropIsRefreshedAfterTheLastEvent() {
    goLive();
    for (std::int64_t id = 1; id <= 3; ++id) emitDeleted(world_->server, id);
    QTRY_COMPARE(received_->ids, upTo(3));
    const int generation = session_->wsGeneration();

    // Back, but refusing live connections: the core's own reconnect cannot
    // come first, while the refresh can ask for the configuration.
    world_->server.stop();
    QTRY_VERIFY(!session_->wsConnected());
    emitDeleted(world_->server, 4);
    emitDeleted(world_->server, 5);
    world_->server.script_live_handshake({.status = 503});
    world_->server.restart();
    world_->server.live_log().clear();
    // The check of the token first: the server takes it, nothing changes.
    QVERIFY(timers_->fireNext());
    session_->settle();
    QCOMPARE(session_->wsGeneration(), generation);
    QVERIFY(session_->isLoggedIn());
    QVERIFY(timers_->fireNext());
    QVERIFY(session_->wsGeneration() >= generation + 2);  // the old stopped, a new one started
    session_->settle();
    world_->server.clear_live_handshake_faults();

    QTRY_VERIFY_WITH_TIMEOUT(session_->wsConnected(), kReconnect.count() * 1000);
    emitDeleted(world_->server, 6);
    QTRY_COMPARE(received_->ids, upTo(6));
    QCOMPARE(pushConfigRequests(world_->server), std::size_t{2});
    std::optional<std::int64_t> resumedAfter;
    for (const auto& frame : world_->server.live_log().frames()) {
      if (frame.action == std::optional<std::string>("replay")) resumedAfter = frame.since_seq;
    }
    QCOMPARE(resumedAfter, std::optional<std::int64_t>(3));
    // Only the new connection is left.
    QVERIFY(world_->server.live_log().wait_for_connected(1, 10s));
  }

  // A refused handshake is the core's to retry, not a failed set-up: the
  // session only arms its refresh, and the connection comes up later.
  void aRefusedHandshakeIsRetriedByTheCore() {
    world_->server.script_live_handshake({.status = 401, .times = 1});
    session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
    session_->startWebSocket(0);
    QTRY_COMPARE(timers_->pending(), std::size_t{2});
    QVERIFY(!session_->wsConnected());

    QTRY_VERIFY_WITH_TIMEOUT(session_->wsConnected(), kReconnect.count() * 1000);
    QCOMPARE(timers_->pending(), std::size_t{0});
    // The refresh and the check of the token, neither used.
    const std::vector<session_test::milliseconds> armed{45s, 5s};
    QCOMPARE(timers_->requested(), armed);
  }

  // A stop ends the connection on the server and silences it at once; a
  // start overtaken by a stop is stopped too; so is the connection of a
  // session that goes away.
  void stopsLeaveNoConnectionBehind() {
    goLive();
    const int generation = session_->wsGeneration();
    session_->stopWebSocket();
    QVERIFY(!session_->wsConnected());
    QCOMPARE(session_->wsGeneration(), generation + 1);
    QVERIFY(world_->server.live_log().wait_for_connected(0, 10s));
    emitDeleted(world_->server, 1);
    session_->settle();
    QVERIFY(received_->ids.empty());

    session_->startWebSocket(0);
    session_->stopWebSocket();
    session_->settle();
    QVERIFY(world_->server.live_log().wait_for_connected(0, 10s));
    QVERIFY(!session_->wsConnected());
    // Nothing was kept of the overtaken start: a new start goes ahead.
    goLive();
    QCOMPARE(pushConfigRequests(world_->server), std::size_t{3});

    received_.reset();
    session_.reset();
    QVERIFY(world_->server.live_log().wait_for_connected(0, 10s));
  }

 private:
  // Signs Anna in and waits until the connection is up and subscribed.
  void goLive() {
    if (!session_->client()) {
      session_->signIn(world_->server.base_url(), tavrin_test::support::kAnnaToken);
    }
    session_->startWebSocket(0);
    QTRY_VERIFY(session_->wsConnected());
    QVERIFY(world_->server.live_log().wait_for_subscribed(1, 10s));
  }

  session_test::PrivateFolders folders_;
  const tavrin_test::TestPki pki_ = tavrin_test::make_test_pki();
  QTemporaryDir caFolder_;
  std::unique_ptr<MessagingWorld> world_;
  std::shared_ptr<session_test::FakeTimers> timers_;
  std::unique_ptr<LiveSession> session_;
  std::unique_ptr<Received> received_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(SessionLiveTest)

}  // namespace session_live_test

#include "session_live_test.moc"
