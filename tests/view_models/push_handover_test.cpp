// The push hand-over as a platform push handler would drive it, from threads
// of its own: this desktop has no token source, so a token is handed in by
// the test. Registration and badge reset reach the stand-in server only while
// signed in; a tapped notification becomes the main window's open request.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QtTest>
#include <memory>
#include <thread>

#include "core/signin_platform.hpp"
#include "server/push_registration_store.hpp"
#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "session/session_model.hpp"
#include "session_test_support.hpp"

namespace push_handover_test {

using tavrin_app::PushRegistrar;
using tavrin_app::SessionModel;
using tavrin_test::PushRegistrationData;
using tavrin_test::StoredPushRegistration;

namespace {

// As a platform handler calls: from another thread, returning at once.
template <class Call>
void fromAnotherThread(Call call) {
  std::thread(call).join();
}

class PushHandoverTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folders_.valid());
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
  }

  void init() {
    session_.reset();
    session_test::clearSettings();
    server_ = std::make_unique<tavrin_test::StandInServer>();
    anna_ = server_->state().add_user({.username = "anna", .display_name = "Anna Berger"}).id;
    tavrin_test::set_signin_account(server_->state(), anna_, {.password = "anna-pw"});
    session_ = std::make_unique<SessionModel>();
    session_->useTimers(std::make_shared<session_test::FakeTimers>());
  }

  void cleanup() {
    session_.reset();
    server_.reset();
  }

  // Without a token nothing is registered; a token handed in while signed
  // out waits for the next sign-in.
  void aTokenIsRegisteredOnlyWhileSignedIn() {
    fromAnotherThread(
        [registrar = session_->pushRegistrar()] { registrar->setDeviceToken("a1b2"); });
    settle();
    QCOMPARE(registrations().size(), std::size_t{0});

    signIn();
    QTRY_COMPARE(registrations().size(), std::size_t{1});
    const auto registration = registrations().front();
    QCOMPARE(registration.user_id, anna_);
    QCOMPARE(registration.push_token, std::string("a1b2"));
    QCOMPARE(registration.platform, std::string("apns"));
    QCOMPARE(registration.device_name, std::string(tavrin_test::kSignInDeviceName));
    QCOMPARE(registration.push_env, std::string("production"));
  }

  // A new token while signed in is registered at once; a refused
  // registration is dropped without a word.
  void aNewTokenWhileSignedIn() {
    signIn();
    settle();
    QCOMPARE(server_->requests().for_action("push_service", "push_register").size(),
             std::size_t{0});

    server_->script_action(
        "push_service", "push_register",
        {.status = 500, .body = R"({"success":false,"error":"Wartung."})", .times = 1});
    fromAnotherThread([registrar = session_->pushRegistrar()] { registrar->setDeviceToken("c3"); });
    QTRY_COMPARE(server_->requests().for_action("push_service", "push_register").size(),
                 std::size_t{1});
    settle();
    QVERIFY(!session_->hasErrorMessage());
    QCOMPARE(registrations().size(), std::size_t{0});

    fromAnotherThread([registrar = session_->pushRegistrar()] { registrar->setDeviceToken("d4"); });
    QTRY_COMPARE(registrations().size(), std::size_t{1});
    QCOMPARE(registrations().front().push_token, std::string("d4"));
    QCOMPARE(session_->pushRegistrar()->deviceTokenHex(), std::optional<std::string>("d4"));
  }

  void becomingActiveResetsTheBadgeWhenSignedIn() {
    fromAnotherThread([registrar = session_->pushRegistrar()] { registrar->becameActive(); });
    settle();
    QCOMPARE(server_->requests().for_action("push_service", "push_badge_reset").size(),
             std::size_t{0});

    signIn();
    session_->becameActive();
    QTRY_COMPARE(badgeResets(), 1);
    fromAnotherThread([registrar = session_->pushRegistrar()] { registrar->becameActive(); });
    QTRY_COMPARE(badgeResets(), 2);
  }

  void aTappedNotificationAsksToOpenItsConversation() {
    fromAnotherThread(
        [registrar = session_->pushRegistrar()] { registrar->openConversation(4711); });
    QTRY_COMPARE(session_->openConversationRequestValue(), QVariant::fromValue<qint64>(4711));
  }

  // The hand-over may outlive the session: its calls then do nothing.
  void aHandoverWithoutItsSessionDoesNothing() {
    const std::shared_ptr<PushRegistrar> registrar = session_->pushRegistrar();
    session_.reset();
    fromAnotherThread([registrar] {
      registrar->setDeviceToken("e5");
      registrar->openConversation(1);
      registrar->becameActive();
    });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(registrar->deviceTokenHex(), std::optional<std::string>("e5"));
  }

 private:
  void signIn() {
    session_->login(QString::fromStdString(server_->base_url()), "anna", "anna-pw");
    QTRY_VERIFY(session_->isLoggedIn());
  }

  void settle() {
    QVERIFY(session_->tasks().waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QVERIFY(session_->tasks().waitForDone(10000));
  }

  std::vector<StoredPushRegistration> registrations() {
    return server_->state().with([](tavrin_test::StateData& data) {
      return data.area<PushRegistrationData>().registrations;
    });
  }

  int badgeResets() {
    return server_->state().with([this](tavrin_test::StateData& data) {
      return data.area<PushRegistrationData>().badge_resets[anna_];
    });
  }

  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
  std::unique_ptr<tavrin_test::StandInServer> server_;
  std::unique_ptr<SessionModel> session_;
  std::int64_t anna_ = 0;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(PushHandoverTest)

}  // namespace push_handover_test

#include "push_handover_test.moc"
