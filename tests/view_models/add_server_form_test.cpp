// The add-server sheet's rules over a session signed in to one stand-in
// server, signing in to a second one: when the code field shows, when
// "Anmelden" is enabled, when the sheet closes and what its going resets.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "server/totp.hpp"
#include "session/session_model.hpp"
#include "session_test_support.hpp"
#include "settings/add_server_form.hpp"

namespace add_server_form_test {

using tavrin_app::AddServerForm;
using tavrin_app::SessionModel;
using State = tavrin_app::binding::FfiTwoFactorState;

namespace {

// Both servers' clocks are pinned to this time and the test computes its code for it. A TOTP code
// depends on the time, so the two must agree.
constexpr std::int64_t kNow = 1'700'000'000;
// Shared by Dora's account and the code computed in the test; a different key on either side would
// make the right code a wrong one.
constexpr const char* kTotpKey = "12345678901234567890";

// A session whose busy flag a test may set by hand.
class Session : public SessionModel {
 public:
  using SessionModel::SessionModel;
  // Makes the session look busy without a request, so the form's reaction to the flag can be
  // tested alone.
  void working(bool on) { setIsWorking(on); }
};

// A server with one account for each way of signing in: Anna needs just a password, Dora a code as
// well, Emil an approval on the phone. Both servers are filled alike, so a successful switch shows
// in the session's server address.
struct SigninServer {
  SigninServer() {
    auto& state = server.state();
    const auto anna = state.add_user({.username = "anna", .display_name = "Anna"}).id;
    const auto dora = state.add_user({.username = "dora", .display_name = "Dora"}).id;
    const auto emil = state.add_user({.username = "emil", .display_name = "Emil"}).id;
    tavrin_test::set_signin_account(state, anna, {.password = "anna-pw"});
    tavrin_test::set_signin_account(state, dora, {.password = "dora-pw", .totp_secret = kTotpKey});
    tavrin_test::set_signin_account(state, emil,
                                    {.password = "emil-pw", .phone = tavrin_test::PhoneApproval{}});
    tavrin_test::set_signin_time(state, kNow);
  }
  QString url() const { return QString::fromStdString(server.base_url()); }
  tavrin_test::StandInServer server;
};

// Leaves the code field alone; tests that need a code set it themselves.
void fill(AddServerForm& form, const QString& server, const QString& user, const QString& pw) {
  form.setServer(server);
  form.setUsername(user);
  form.setPassword(pw);
}

class AddServerFormTest : public QObject {
  Q_OBJECT

 private slots:
  // The folders must be usable before anything is stored, and one keyring daemon serves all tests
  // of the class.
  void initTestCase() {
    QVERIFY(folders_.valid());
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
  }
  void init() {
    // Comes before the session is built, so it does not start with servers remembered by an
    // earlier test.
    session_test::clearSettings();
    first_ = std::make_unique<SigninServer>();
    second_ = std::make_unique<SigninServer>();
    timers_ = std::make_shared<session_test::FakeTimers>();
    session_ = std::make_unique<Session>();
    // Installed before the login, so that waits the session starts later land in the fake timers
    // and run when a test fires them.
    session_->useTimers(timers_);
    session_->login(first_->url(), "anna", "anna-pw");
    // Each test begins signed in to the first server; the form then adds the second.
    QTRY_VERIFY(session_->isLoggedIn());
  }
  void cleanup() {
    // The session goes before the servers it talks to.
    session_.reset();
    first_.reset();
    second_.reset();
  }

  // The field shows where typing a code can still help: one is required, the last was wrong, or
  // TOTP was not allowed. Whether a phone approval is also on offer makes no difference.
  void theCodeFieldShowsForThreeStates() {
    AddServerForm form;
    form.setSession(session_.get());
    const std::vector<std::pair<State, bool>> cases{
        {State::Required{.approvalAvailable = true}, true},
        {State::Required{.approvalAvailable = false}, true},
        {State::Invalid{}, true},
        {State::TotpNotAllowed{}, true},
        {State::NotSetUp{}, false},
        {State::ApprovalPending{}, false},
        {State::ApprovalDenied{}, false},
        {State::ApprovalExpired{}, false},
        {State::PhoneSetupRequired{}, false},
        {State::Throttled{}, false}};
    for (const auto& [state, shows] : cases) {
      // The form follows the session's state directly, so no sign-in is needed to go through the
      // cases.
      session_->setZweiterFaktor(state);
      QCOMPARE(form.brauchtCode(), shows);
    }
    session_->setZweiterFaktor(std::nullopt);
    QVERIFY(!form.brauchtCode());
  }

  // Apart from the filled cases, each row breaks one condition, so a failure points at the rule
  // concerned.
  void anmeldenNeedsEveryFieldAndAnIdleSession_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("codeAsked");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("filled") << "srv"
                            << "u"
                            << "p" << false << "" << false << true;
    // The three main fields are tested for being empty and are not trimmed: a single space is
    // enough.
    QTest::newRow("blanks count as filled") << " "
                                            << "  "
                                            << "\t" << false << "" << false << true;
    QTest::newRow("no server") << ""
                               << "u"
                               << "p" << false << "" << false << false;
    QTest::newRow("no user") << "srv"
                             << ""
                             << "p" << false << "" << false << false;
    QTest::newRow("no password") << "srv"
                                 << "u"
                                 << "" << false << "" << false << false;
    QTest::newRow("working") << "srv"
                             << "u"
                             << "p" << false << "" << true << false;
    QTest::newRow("code asked, none") << "srv"
                                      << "u"
                                      << "p" << true << "" << false << false;
    // Unlike the other fields, the code is stripped of spaces and tabs first, so " \t " leaves
    // nothing and the button stays off.
    QTest::newRow("code asked, blanks") << "srv"
                                        << "u"
                                        << "p" << true << " \t " << false << false;
    QTest::newRow("code asked, given") << "srv"
                                       << "u"
                                       << "p" << true << " 123 " << false << true;
    // A line break is not among the characters stripped, so this code counts as given.
    QTest::newRow("code only a line break") << "srv"
                                            << "u"
                                            << "p" << true << "\n"
                                            << false << true;
  }
  void anmeldenNeedsEveryFieldAndAnIdleSession() {
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, codeAsked);
    QFETCH(QString, code);
    QFETCH(bool, working);
    QFETCH(bool, enabled);
    AddServerForm form;
    form.setSession(session_.get());
    fill(form, server, user, password);
    form.setTotpCode(code);
    // Without this state the code is ignored, which is why the rows with an empty code can still
    // be enabled.
    if (codeAsked) session_->setZweiterFaktor(State::Required{});
    session_->working(working);
    QCOMPARE(form.canSubmit(), enabled);
    // Lowers the flag again, so the session is not torn down while marked busy.
    session_->working(false);
  }

  // A wrong code empties the field; the right one signs in to the second
  // server and closes the sheet.
  void aSecondServerWithACode() {
    AddServerForm form;
    form.setSession(session_.get());
    QSignalSpy closes(&form, &AddServerForm::closeRequested);
    // Activity before the first press never closes the sheet.
    session_->working(true);
    session_->working(false);
    QCOMPARE(closes.count(), 0);

    fill(form, second_->url(), "dora", "dora-pw");
    form.submit();
    QVERIFY(form.submitted());
    QTRY_VERIFY(form.brauchtCode());
    // The state and the busy flag may change at different moments, so both are awaited before the
    // button is judged.
    QTRY_VERIFY(!session_->isWorking());
    // Server, name and password are still filled; the empty code alone keeps the button off.
    QVERIFY(!form.canSubmit());
    QCOMPARE(closes.count(), 0);

    form.setTotpCode("000000");
    form.submit();
    QTRY_COMPARE(session_->zweiterFaktorArt(), QStringLiteral("invalid"));
    // The form empties the field in response to the session's "invalid" state, so the old code
    // cannot be sent again by mistake.
    QTRY_COMPARE(form.totpCode(), QString());
    QVERIFY(session_->hasErrorMessage());
    QCOMPARE(closes.count(), 0);

    // The blanks around the right code must not spoil it: the sign-in below succeeds only if they
    // are removed on the way.
    form.setTotpCode(" " + QString::fromStdString(tavrin_test::totp_code(kTotpKey, kNow)) + " ");
    QVERIFY(form.canSubmit());
    form.submit();
    QTRY_COMPARE(closes.count(), 1);
    QCOMPARE(session_->serverURL(), second_->url());
    QCOMPARE(session_->user()->name, std::string("Dora"));
    // Signing in to the second server makes it the current one but keeps the first in the list, in
    // the order they were added.
    QCOMPARE(session_->servers(), (QStringList{first_->url(), second_->url()}));
  }

  void aConfirmedPhoneApprovalClosesTheSheet() {
    AddServerForm form;
    form.setSession(session_.get());
    QSignalSpy closes(&form, &AddServerForm::closeRequested);
    fill(form, second_->url(), "emil", "emil-pw");
    form.submit();
    QTRY_VERIFY(session_->hasFreigabe());
    const auto running = tavrin_test::running_approvals(second_->server.state());
    QCOMPARE(running.size(), std::size_t{1});
    // Decides on the server's side, as the phone would; the session knows nothing of it yet.
    QVERIFY(tavrin_test::decide_approval(second_->server.state(), running.front().id,
                                         tavrin_test::ApprovalAnswer::Approved));
    // The session learns the answer at its next poll, which waits on a fake timer. A true result
    // means that such a timer was indeed pending.
    QVERIFY(timers_->fireNext());
    QTRY_VERIFY(closes.count() >= 1);
    QTRY_COMPARE(session_->serverURL(), second_->url());
    QTRY_VERIFY(session_->isLoggedIn());
  }

  // Closing the sheet does not stop its sign-in: the session still switches.
  void aSignInOutlivesItsSheet() {
    // Holds the answer back for 300 ms, so the form is gone from the block below before the
    // sign-in ends.
    second_->server.script_action("messenger-external", "auth_login",
                                  {.delay = std::chrono::milliseconds(300), .times = 1});
    {
      AddServerForm form;
      form.setSession(session_.get());
      fill(form, second_->url(), "anna", "anna-pw");
      form.submit();
      // Proves the sign-in is still under way when the form is destroyed.
      QVERIFY(session_->isWorking());
    }
    QTRY_COMPARE(session_->serverURL(), second_->url());
    QTRY_VERIFY(session_->isLoggedIn());
  }

  void goingGivesUpAPendingApprovalOnly() {
    {
      AddServerForm form;
      form.setSession(session_.get());
      fill(form, second_->url(), "dora", "dora-pw");
      form.submit();
      QTRY_VERIFY(form.brauchtCode());
      QTRY_VERIFY(!session_->isWorking());
      // Called by hand while the form still lives, so that its effect can be read from the form.
      form.gone();
      QVERIFY(form.brauchtCode());  // only a code asked: nothing reset
    }
    // Nothing above reset the code state, so it is cleared here to give the second form a clean
    // start.
    session_->clearZweiterFaktor();
    {
      AddServerForm form;
      form.setSession(session_.get());
      QSignalSpy closes(&form, &AddServerForm::closeRequested);
      fill(form, second_->url(), "emil", "emil-pw");
      form.submit();
      QTRY_VERIFY(session_->hasFreigabe());
      QTRY_VERIFY(!session_->isWorking());
      // With an approval already running there is no point in offering to ask for one.
      QVERIFY(!form.showsPhoneButton());
      QCOMPARE(closes.count(), 0);  // waiting for the phone is no success
    }                               // the sheet goes
    QVERIFY(!session_->hasFreigabe());
    // Giving up the approval also cancels its next poll; a timer left behind would go on asking
    // for a sheet that no longer exists.
    QCOMPARE(timers_->pending(), std::size_t{0});
    QCOMPARE(session_->serverURL(), first_->url());
  }

 private:
  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
  // Shared with the session, so a test can fire or count the waits the session has set up.
  std::shared_ptr<session_test::FakeTimers> timers_;
  std::unique_ptr<SigninServer> first_, second_;
  // Declared last, so it is destroyed first if cleanup() has not already done so.
  std::unique_ptr<Session> session_;
};

}  // namespace

TAVRIN_TEST_MAIN(AddServerFormTest)

}  // namespace add_server_form_test

#include "add_server_form_test.moc"
