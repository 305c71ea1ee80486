// Sign-in as the screens drive it, against the stand-in server's real sign-in
// and a real keyring: discovery, password, authenticator and backup codes,
// throttling, and the phone approval polled to each of its ends. Time moves
// only when the test says so.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <string>

#include "core/signin_platform.hpp"
#include "server/discovery_document.hpp"
#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "server/totp.hpp"
#include "session/keychain.hpp"
#include "session/session_model.hpp"
#include "session_test_support.hpp"

namespace session_signin_test {

using tavrin_app::SessionModel;
using tavrin_test::ApprovalAnswer;
using tavrin_test::PhoneApproval;
namespace keychain = tavrin_app::keychain;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kTotpKey = "12345678901234567890";
constexpr const char* kBackupCode = "40917723";

// A server with three accounts: a password only, an authenticator with a
// backup code, and approval on a phone that answers only when told to.
struct SigninWorld {
  SigninWorld() {
    auto& state = server.state();
    const auto anna = state.add_user({.username = "anna", .display_name = "Anna Berger"}).id;
    const auto dora = state.add_user({.username = "dora", .display_name = "Dora Fischer"}).id;
    const auto emil = state.add_user({.username = "emil", .display_name = "Emil Hartmann"}).id;
    tavrin_test::set_signin_account(state, anna, {.password = "anna-pw"});
    tavrin_test::set_signin_account(
        state, dora,
        {.password = "dora-pw", .totp_secret = kTotpKey, .backup_codes = {kBackupCode}});
    tavrin_test::set_signin_account(state, emil, {.password = "emil-pw", .phone = PhoneApproval{}});
    tavrin_test::set_signin_time(state, kNow);
  }

  QString url() const { return QString::fromStdString(server.base_url()); }

  std::vector<tavrin_test::HttpRequest> logins() const {
    return server.requests().for_action("messenger-external", "auth_login");
  }

  // The body member of a sign-in request, absent when it was not sent.
  std::optional<std::string> sent(std::size_t index, const char* member) const {
    const auto body = nlohmann::json::parse(logins().at(index).body, nullptr, false);
    if (!body.is_object() || !body.contains(member) || !body[member].is_string()) return {};
    return body[member].get<std::string>();
  }

  std::string approvalId() const {
    const auto running = tavrin_test::running_approvals(server.state());
    return running.empty() ? std::string() : running.front().id;
  }

  mutable tavrin_test::StandInServer server;
};

class SessionSigninTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folders_.valid());
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
  }

  void init() {
    cleanup();
    session_test::clearSettings();
    world_ = std::make_unique<SigninWorld>();
    timers_ = std::make_shared<session_test::FakeTimers>();
    session_ = std::make_unique<SessionModel>();
    session_->useTimers(timers_);
  }

  void cleanup() {
    session_.reset();
    world_.reset();
  }

  void discoveryTakesOnlyThisSystemsServers() {
    struct Case {
      const char* system;
      bool accepted;
    };
    for (const auto& [system, accepted] :
         {Case{"TAVRIN", true}, Case{"tavrin", false}, Case{"TAVRIN Groupware", false}}) {
      init();
      auto document = tavrin_test::DiscoveryData::default_discovery_document();
      document["system"] = system;
      tavrin_test::set_discovery_document(world_->server.state(), document);
      // Typed without the scheme's slashes doubled and with a trailing slash.
      session_->discover(world_->url() + "/");
      QVERIFY(session_->isWorking());
      QTRY_VERIFY(!session_->isWorking());
      if (accepted) {
        QCOMPARE(session_->serverURL(), world_->url());
        QCOMPARE(session_->brandName(), QStringLiteral("TAVRIN Demo"));
        QVERIFY(!session_->hasErrorMessage());
      } else {
        QCOMPARE(session_->errorMessage(),
                 "Kein TAVRIN-Server unter " + world_->url() + " gefunden.");
        QCOMPARE(session_->serverURL(), QString());
        QVERIFY(!session_->serverInfo());
      }
      // Discovery alone never makes the server the stored current one.
      QVERIFY(!QSettings().contains("tavr.serverURL"));
    }
  }

  void discoveryOfAnUnreachableServerSaysSo() {
    const QString url = world_->url();
    world_->server.stop();
    session_->discover(url);
    QTRY_VERIFY(!session_->isWorking());
    // The frame and one short cause, not the HTTP client's text twice over.
    QCOMPARE(session_->errorMessage(), QStringLiteral("Netzwerkfehler: Server nicht erreichbar"));
  }

  // The whole success path: token in the keyring under the server's account,
  // the server stored as current and saved, the live connection started.
  void aPasswordSignInIsSavedAndGoesLive() {
    session_->login(world_->url(), "anna", "anna-pw");
    QTRY_VERIFY(session_->isLoggedIn());
    QVERIFY(!session_->isWorking());
    QCOMPARE(session_->user()->name, std::string("Anna Berger"));
    QVERIFY(!session_->hasErrorMessage());

    const auto saved = keychain::lies("token." + world_->server.base_url());
    QVERIFY(std::holds_alternative<keychain::Wert>(saved));
    const std::string token = std::get<keychain::Wert>(saved).text;
    QCOMPARE(world_->server.state().user_by_token(token)->username, std::string("anna"));
    QCOMPARE(session_->client()->token(), std::optional<std::string>(token));

    QCOMPARE(QSettings().value("tavr.serverURL").toString(), world_->url());
    QCOMPARE(QSettings().value("tavr.servers").toStringList(), QStringList{world_->url()});
    QCOMPARE(session_->servers(), QStringList{world_->url()});
    QVERIFY(session_->hatGespeicherteSitzung());

    QCOMPARE(world_->sent(0, "device_name"), std::string(tavrin_test::kSignInDeviceName));
    QCOMPARE(world_->sent(0, "platform"), std::string(tavrin_test::kSignInPlatform));
    QVERIFY(!world_->sent(0, "totp_code"));
    QCOMPARE(world_->sent(0, "approval_client")->size(), std::size_t{32});

    QTRY_VERIFY(session_->wsConnected());
  }

  // Signing in to a second server (added in the settings) while the first is
  // live: the connection moves to the new server, the old one is closed, and
  // its events no longer reach the session.
  void aSecondServersSignInMovesTheLiveConnection() {
    session_->login(world_->url(), "anna", "anna-pw");
    QTRY_VERIFY(session_->wsConnected());
    QVERIFY(world_->server.live_log().wait_for_subscribed(1, 10s));

    SigninWorld second;
    int events = 0;
    connect(session_.get(), &SessionModel::chatEvents, this, [&](const auto&) { ++events; });
    session_->login(second.url(), "anna", "anna-pw");
    QTRY_COMPARE(session_->serverURL(), second.url());
    QVERIFY(second.server.live_log().wait_for_subscribed(1, 10s));
    QVERIFY(world_->server.live_log().wait_for_connected(0, 10s));
    QCOMPARE(session_->servers(), (QStringList{world_->url(), second.url()}));

    world_->server.emit_event("messenger-typing", {{"conversation_id", 1}, {"user_id", 2}});
    second.server.emit_event("messenger-typing", {{"conversation_id", 1}, {"user_id", 2}});
    QTRY_COMPARE(events, 1);
    QTRY_VERIFY(session_->wsConnected());
    session_.reset();  // closes its connection before the second server goes
  }

  void aWrongPasswordShowsTheTextAndKeepsNothing() {
    session_->login(world_->url(), "anna", "falsch");
    QTRY_VERIFY(!session_->isWorking());
    QVERIFY(!session_->isLoggedIn());
    QVERIFY(!session_->errorMessage().isEmpty());
    QCOMPARE(session_->zweiterFaktorArt(), QString());
    QCOMPARE(session_->zweiterFaktorVersuch(), 0);
    QVERIFY(std::holds_alternative<keychain::Fehlt>(
        keychain::lies("token." + world_->server.base_url())));
    QVERIFY(!QSettings().contains("tavr.serverURL"));
  }

  // Each row: the code typed after the password, and what the session shows.
  void secondFactorCodes() {
    const std::string right = tavrin_test::totp_code(kTotpKey, kNow);
    struct Case {
      std::string code;
      bool signedIn;
      const char* zweiterFaktor;
      std::optional<std::string> sentCode;
    };
    const Case cases[] = {
        {"  " + right + "\t", true, "", right},  // spaces and tabs trimmed
        {kBackupCode, true, "", kBackupCode},          {"000000", false, "invalid", "000000"},
        {" \u3000 ", false, "required", std::nullopt},  // only spaces: no code at all
        {"", false, "required", std::nullopt},
    };
    for (const auto& row : cases) {
      init();
      session_->login(world_->url(), "dora", "dora-pw", QString::fromStdString(row.code));
      QTRY_VERIFY(!session_->isWorking());
      QCOMPARE(session_->isLoggedIn(), row.signedIn);
      QCOMPARE(world_->sent(0, "totp_code"), row.sentCode);
      QCOMPARE(session_->zweiterFaktorArt(), QString::fromLatin1(row.zweiterFaktor));
      QCOMPARE(session_->zweiterFaktorVersuch(), row.signedIn ? 0 : 1);
      QCOMPARE(session_->hasErrorMessage(), !row.signedIn);
      QVERIFY(!session_->hasFreigabe());
    }
  }

  void aBackupCodeSignsInOnce() {
    session_->login(world_->url(), "dora", "dora-pw", kBackupCode);
    QTRY_VERIFY(session_->isLoggedIn());
    SessionModel second;
    second.useTimers(timers_);
    second.login(world_->url(), "dora", "dora-pw", kBackupCode);
    QTRY_COMPARE(second.zweiterFaktorArt(), QStringLiteral("invalid"));
    QVERIFY(!second.isLoggedIn());
  }

  // Every rejected step raises the counter the screens watch; after five
  // wrong codes the server throttles, with its own text.
  void wrongCodesEndThrottled() {
    for (int attempt = 1; attempt <= 6; ++attempt) {
      session_->login(world_->url(), "dora", "dora-pw", "000000");
      QTRY_COMPARE(session_->zweiterFaktorVersuch(), attempt);
      QVERIFY(!session_->isWorking());
    }
    QCOMPARE(session_->zweiterFaktorArt(), QStringLiteral("throttled"));
    QVERIFY(!session_->errorMessage().isEmpty());
    // One attempt id for the whole sign-in.
    const auto attempt = world_->sent(0, "approval_client");
    for (std::size_t index = 1; index < world_->logins().size(); ++index) {
      QCOMPARE(world_->sent(index, "approval_client"), attempt);
    }
  }

  void approvedOnThePhone() {
    QVERIFY(startApproval());
    QCOMPARE(session_->freigabeMap().value("expiresIn").toUInt(), 120u);
    QVERIFY(session_->handyMoeglich());
    QCOMPARE(session_->zweiterFaktorArt(), QString());
    QVERIFY(!session_->hasErrorMessage());
    // Polls while the phone has not answered keep waiting.
    QVERIFY(pollOnce());
    QVERIFY(pollOnce());
    QCOMPARE(world_->logins().size(), std::size_t{3});
    QVERIFY(session_->hasFreigabe());

    std::vector<bool> bestaetigt;
    connect(session_.get(), &SessionModel::freigabeChanged, this,
            [&] { bestaetigt.push_back(session_->freigabeBestaetigt()); });
    QVERIFY(tavrin_test::decide_approval(world_->server.state(), world_->approvalId(),
                                         ApprovalAnswer::Approved));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->isLoggedIn());
    // Confirmed first, then everything reset by the completed sign-in.
    QVERIFY(std::find(bestaetigt.begin(), bestaetigt.end(), true) != bestaetigt.end());
    QVERIFY(!session_->freigabeBestaetigt());
    QVERIFY(!session_->hasFreigabe());
    QVERIFY(!session_->handyMoeglich());
    QCOMPARE(session_->user()->name, std::string("Emil Hartmann"));
    QVERIFY(std::holds_alternative<keychain::Wert>(
        keychain::lies("token." + world_->server.base_url())));
    // The polls sent the poll code and the attempt id of the first request.
    const auto poll = world_->sent(3, "totp_code");
    QVERIFY(poll && poll->starts_with("APR"));
    QCOMPARE(world_->sent(3, "approval_client"), world_->sent(0, "approval_client"));
    QCOMPARE(world_->sent(3, "username"), std::string("emil"));
    // Nothing polls after the sign-in.
    timers_->advance(10s);
    QCOMPARE(world_->logins().size(), std::size_t{4});
  }

  void deniedOnThePhone() {
    QVERIFY(startApproval());
    QVERIFY(tavrin_test::decide_approval(world_->server.state(), world_->approvalId(),
                                         ApprovalAnswer::Denied));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->hasErrorMessage());
    QVERIFY(!session_->isLoggedIn());
    QVERIFY(!session_->hasFreigabe());
    QVERIFY(!session_->handyMoeglich());
    QCOMPARE(timers_->pending(), std::size_t{0});
    // The attempt is gone: the next sign-in starts a new one.
    session_->login(world_->url(), "emil", "emil-pw");
    QTRY_VERIFY(session_->hasFreigabe());
    QVERIFY(world_->sent(2, "approval_client") != world_->sent(0, "approval_client"));
  }

  void expiredOnTheServer() {
    QVERIFY(startApproval());
    QVERIFY(tavrin_test::decide_approval(world_->server.state(), world_->approvalId(),
                                         ApprovalAnswer::Expired));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->freigabeAbgelaufen());
    QVERIFY(session_->hasFreigabe());
    QVERIFY(!session_->hasErrorMessage());
    QCOMPARE(timers_->pending(), std::size_t{0});
  }

  // A lifetime of 60 s at one poll every 2 s: the last poll goes out 70 s
  // after the approval arrived, then the approval counts as expired.
  void expiredByTheLocalDeadline() {
    world_->server.state().with([](tavrin_test::StateData& data) {
      data.area<tavrin_test::SigninData>().approval_expires_in = 60;
    });
    QVERIFY(startApproval());
    const auto started = timers_->now();
    int polls = 0;
    while (!session_->freigabeAbgelaufen()) {
      QCOMPARE(timers_->nextDelay(), std::optional(2000ms));
      QVERIFY(pollOnce());
      ++polls;
    }
    QCOMPARE(polls, 35);
    QCOMPARE(timers_->now() - started, std::chrono::steady_clock::duration(70s));
    QCOMPARE(world_->logins().size(), std::size_t{36});
    QCOMPARE(timers_->pending(), std::size_t{0});
    QVERIFY(!session_->hasErrorMessage());
  }

  // A new request replaces the approval and its polling; the old poll does
  // not come back.
  void aNewRequestReplacesTheApproval() {
    QVERIFY(startApproval());
    const std::string first = world_->approvalId();
    QVERIFY(tavrin_test::decide_approval(world_->server.state(), first, ApprovalAnswer::Expired));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->freigabeAbgelaufen());

    session_->freigabeErneuern();
    QTRY_VERIFY(!session_->freigabeAbgelaufen());
    QTRY_COMPARE(timers_->pending(), std::size_t{1});
    QVERIFY(session_->freigabeMap().value("id").toString().toStdString() != first);
    QCOMPARE(world_->sent(2, "approval_client"), world_->sent(0, "approval_client"));
    QVERIFY(!world_->sent(2, "totp_code"));

    QVERIFY(tavrin_test::decide_approval(world_->server.state(), world_->approvalId(),
                                         ApprovalAnswer::Approved));
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->isLoggedIn());
  }

  void aNewRequestWithoutASignInDoesNothing() {
    session_->freigabeErneuern();
    QVERIFY(!session_->isWorking());
    QCOMPARE(timers_->pending(), std::size_t{0});
    settle();
    QCOMPARE(world_->logins().size(), std::size_t{0});
  }

  // From the phone to a code: same attempt, polling stopped, phone still
  // offered.
  void aCodeInsteadOfThePhone() {
    QVERIFY(startApproval());
    session_->codeStattHandy();
    QCOMPARE(timers_->pending(), std::size_t{0});
    QVERIFY(!session_->hasFreigabe());
    QCOMPARE(session_->zweiterFaktorArt(), QStringLiteral("required"));
    QVERIFY(session_->handyMoeglich());
    QVERIFY(!session_->hasErrorMessage());

    session_->login(world_->url(), "emil", "emil-pw", "12345678");
    QTRY_VERIFY(!session_->isWorking());
    QCOMPARE(world_->sent(1, "approval_client"), world_->sent(0, "approval_client"));
    QCOMPARE(world_->sent(1, "totp_code"), std::string("12345678"));
    QCOMPARE(session_->zweiterFaktorArt(), QStringLiteral("invalid"));
  }

  // Cancelling while a poll is on its way: its answer, even an approval, is
  // dropped, and nothing polls again.
  void cancellingDropsAPollOnItsWay() {
    QVERIFY(startApproval());
    QVERIFY(tavrin_test::decide_approval(world_->server.state(), world_->approvalId(),
                                         ApprovalAnswer::Approved));
    world_->server.script_action("messenger-external", "auth_login", {.delay = 300ms, .times = 1});
    QVERIFY(timers_->fireNext());
    session_->anmeldungZuruecksetzen();
    settle();
    QCOMPARE(world_->logins().size(), std::size_t{2});
    QVERIFY(!session_->isLoggedIn());
    QVERIFY(!session_->hasFreigabe());
    QVERIFY(!session_->handyMoeglich());
    QCOMPARE(timers_->pending(), std::size_t{0});
  }

  // A network failure while polling only means "still waiting"; a refused
  // password ends the polling with its text.
  void pollingFailures() {
    QVERIFY(startApproval());
    world_->server.script_action("messenger-external", "auth_login",
                                 {.drop_connection = true, .times = 1});
    QVERIFY(pollOnce());
    QVERIFY(session_->hasFreigabe());
    QVERIFY(!session_->hasErrorMessage());

    world_->server.script_action(
        "messenger-external", "auth_login",
        {.status = 401, .body = R"({"success":false,"error":"Invalid credentials."})", .times = 1});
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(session_->hasErrorMessage());
    QCOMPARE(timers_->pending(), std::size_t{0});
    QVERIFY(!session_->isLoggedIn());
  }

 private:
  // Lets every call the session started finish and hand in its result.
  void settle() {
    QVERIFY(session_->tasks().waitForDone(10000));
    QCoreApplication::sendPostedEvents();
  }

  // Signs emil in up to the approval on the phone, with the first poll armed.
  bool startApproval() {
    session_->login(world_->url(), "emil", "emil-pw");
    if (!QTest::qWaitFor([&] { return session_->hasFreigabe(); })) return false;
    return timers_->pending() == 1 && timers_->nextDelay() == 2000ms &&
           !world_->approvalId().empty();
  }

  // Runs the next poll and waits until its answer armed the following one
  // (or ended the polling).
  bool pollOnce() {
    const auto before = world_->logins().size();
    if (!timers_->fireNext()) return false;
    return QTest::qWaitFor([&] {
      return world_->logins().size() == before + 1 &&
             (timers_->pending() == 1 || session_->freigabeAbgelaufen() ||
              session_->hasErrorMessage() || session_->isLoggedIn());
    });
  }

  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
  std::unique_ptr<SigninWorld> world_;
  std::shared_ptr<session_test::FakeTimers> timers_;
  std::unique_ptr<SessionModel> session_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(SessionSigninTest)

}  // namespace session_signin_test

#include "session_signin_test.moc"
