// The settings window's account lists over the stand-in server: devices,
// blocked users and archived chats, their rows, the empty text, and what
// stays when the server refuses an action.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "registered_test.hpp"
#include "server/account_store.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"
#include "server_refusal.hpp"
#include "settings/account_list_model.hpp"
#include "signed_in_session.hpp"

namespace account_lists_test {

using tavrin_app::AccountListModel;
using Art = AccountListModel::Art;

namespace {

// The scripted refusals and the recorded requests are both looked up by this module name and an
// action name, so the two lookups must use the same pair.
constexpr const char* kModule = "messenger-external";
using tavrin_test::support::refused;

// One test's whole stage: the server with three users, a session signed in as Anna, and a factory
// for the list under test. Tests change the stored data directly through the server's state, then
// let the list ask for it over the session.
struct ListWorld {
  ListWorld() {
    auto& state = server.state();
    anna = state.add_user({.username = "anna", .display_name = "Anna", .token = "tok-anna"}).id;
    ben = state
              .add_user({.username = "ben",
                         .display_name = "Ben",
                         .token = "tok-ben",
                         .email = "ben@example.org"})
              .id;
    // Clara's address is empty on purpose: her row among the blocked users must show a blank info
    // line, where Ben's shows his address.
    clara =
        state
            .add_user(
                {.username = "clara", .display_name = "Clara", .token = "tok-clara", .email = ""})
            .id;
    // The token is the one given to Anna above, so she has to be added before the session signs in
    // with it.
    session =
        std::make_unique<tavrin_test::support::SignedInSession>(server.base_url(), "tok-anna");
  }

  // Sets the kind of list before the session, then attaches a tester that reports broken model
  // signals as test failures. There is one tester slot, so a second call stops the checks on the
  // first list.
  std::unique_ptr<AccountListModel> model(Art art) {
    auto list = std::make_unique<AccountListModel>();
    list->setArt(art);
    list->setSession(session.get());
    tester = std::make_unique<QAbstractItemModelTester>(
        list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    return list;
  }

  // Archiving is kept per member: the flag is set in Anna's view of the group, and Ben's view is
  // left as it is. The id is what act() takes.
  std::int64_t archivedGroup(const std::string& name) {
    return server.state().with([&](tavrin_test::StateData& data) {
      auto& area = data.area<tavrin_test::ConversationData>();
      auto& stored = area.add({.type = "group", .name = name, .members = {{anna}, {ben}}});
      area.view(stored.id, anna).archived = true;
      return stored.id;
    });
  }

  // Writes the pair straight into the store, the blocking user first, so the setup leaves no
  // block_user request in the record.
  void block(std::int64_t blocked) {
    server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::ActivityData>().blocked.insert({anna, blocked});
    });
  }

  // Declared before the session and the tester, so it is destroyed after them and outlives the
  // client that talks to it.
  tavrin_test::StandInServer server;
  std::int64_t anna = 0, ben = 0, clara = 0;
  std::unique_ptr<tavrin_test::support::SignedInSession> session;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

QVariant role(const AccountListModel& list, int row, AccountListModel::Role role) {
  return list.data(list.index(row), role);
}

// The flag must be up as soon as load() returns, and it drops after a refusal as well as after a
// success. Callers therefore check hasErrorText() or the rows themselves.
void loaded(AccountListModel& list) {
  list.load();
  QVERIFY(list.loading());
  QTRY_VERIFY(!list.loading());
}

class AccountListsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this before each test function, so scripted answers, stored data and recorded
  // requests never carry over to the next one.
  void init() { world_ = std::make_unique<ListWorld>(); }
  void cleanup() { world_.reset(); }

  void devicesShowNameFallbackInfoLineAndTheCurrentOne() {
    world_->server.state().with([&](tavrin_test::StateData& data) {
      tavrin_test::add_device(data, world_->anna, "tok-2", "Laptop", "linux");
      // A device without a name: its row 1 must fall back to the general title.
      tavrin_test::add_device(data, world_->anna, "tok-3", std::nullopt, "android");
      tavrin_test::add_device(data, world_->anna, "tok-4", "Alt", std::nullopt);
      tavrin_test::add_device(data, world_->ben, "tok-ben-2", "Fremd", "ios");
    });
    auto list = world_->model(Art::Geraete);
    loaded(*list);
    QCOMPARE(list->title(), QStringLiteral("Verbundene Geräte"));
    // Three added devices and the one signed in with tok-anna make four.
    QCOMPARE(list->count(), 4);  // Ben's device is not Anna's
    QCOMPARE(role(*list, 0, AccountListModel::TitleRole).toString(), QStringLiteral("Laptop"));
    QCOMPARE(role(*list, 0, AccountListModel::InfoRole).toString(), QStringLiteral("linux"));
    QCOMPARE(role(*list, 1, AccountListModel::TitleRole).toString(), QStringLiteral("Gerät"));
    QCOMPARE(role(*list, 2, AccountListModel::InfoRole).toString(), QString());
    // The asking device was listed (and so used) just now.
    const int current = 3;
    QVERIFY(role(*list, current, AccountListModel::IsCurrentRole).toBool());
    // The device in use cannot be revoked from its own list, while row 0 can.
    QVERIFY(!role(*list, current, AccountListModel::CanActRole).toBool());
    QVERIFY(role(*list, 0, AccountListModel::CanActRole).toBool());
  }

  // The separator appears only between two present parts: with the platform missing, "gestern"
  // stands alone, and with both missing the line is empty. The time is passed through as text, not
  // parsed.
  void theInfoLineJoinsWhatIsPresent() {
    QCOMPARE(AccountListModel::deviceInfo("linux", "2026-12-16 10:00:00"),
             QStringLiteral("linux \u00B7 2026-12-16 10:00:00"));
    QCOMPARE(AccountListModel::deviceInfo(std::nullopt, "gestern"), QStringLiteral("gestern"));
    QCOMPARE(AccountListModel::deviceInfo(std::nullopt, std::nullopt), QString());
  }

  void revokingRemovesTheRowOnlyWhenTheServerAgreed() {
    world_->server.state().with([&](tavrin_test::StateData& data) {
      tavrin_test::add_device(data, world_->anna, "tok-2", "Laptop", "linux");
    });
    auto list = world_->model(Art::Geraete);
    loaded(*list);
    QCOMPARE(list->count(), 2);
    // Read before any action, because the row disappears later; the same id serves both attempts.
    const auto laptop = role(*list, 0, AccountListModel::IdRole).toLongLong();

    // Refused: the device is still signed in, so its row stays, with the error.
    world_->server.script_action(kModule, "auth_revoke", refused(500));
    list->act(laptop);
    QTRY_VERIFY(list->hasErrorText());
    QCOMPARE(list->count(), 2);

    list->act(laptop);
    QTRY_COMPARE(list->count(), 1);
    const auto sent = world_->server.requests().for_action(kModule, "auth_revoke");
    // One request for the refused attempt and one for the accepted: the list does not retry by
    // itself.
    QCOMPARE(sent.size(), std::size_t(2));
    // An error stays until the page opens anew.
    QVERIFY(list->hasErrorText());
    loaded(*list);
    // The fresh load shows that the server dropped the device too, not just the list its row.
    QCOMPARE(list->count(), 1);
  }

  void theEmptyTextShowsOnlyAfterASuccessfulEmptyLoad() {
    auto list = world_->model(Art::Blockierte);
    QSignalSpy emptySpy(list.get(), &AccountListModel::showsEmptyTextChanged);
    QVERIFY(!list->showsEmptyText());  // opening: loading
    world_->server.script_action(kModule, "blocked_users", refused(500));
    loaded(*list);
    QVERIFY(list->hasErrorText());
    QVERIFY(!list->showsEmptyText());
    // The refused load must not even switch the text on for a moment, so no change signal is
    // allowed.
    QCOMPARE(emptySpy.count(), 0);

    // A second list starts without the first one's error, and its load gets the server's real,
    // empty answer.
    auto fresh = world_->model(Art::Blockierte);
    loaded(*fresh);
    QVERIFY(fresh->showsEmptyText());
    QCOMPARE(fresh->emptyText(), QStringLiteral("Keine blockierten Nutzer"));
  }

  void blockedUsersShowTheirAddressAndUnblock() {
    world_->block(world_->ben);
    world_->block(world_->clara);
    auto list = world_->model(Art::Blockierte);
    loaded(*list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(role(*list, 0, AccountListModel::TitleRole).toString(), QStringLiteral("Ben"));
    QCOMPARE(role(*list, 0, AccountListModel::InfoRole).toString(),
             QStringLiteral("ben@example.org"));
    // An empty address shows the name alone.
    QCOMPARE(role(*list, 1, AccountListModel::InfoRole).toString(), QString());

    world_->server.script_action(kModule, "block_user", refused(403));
    list->act(world_->ben);
    QTRY_VERIFY(list->hasErrorText());
    QCOMPARE(list->count(), 2);

    list->act(world_->ben);
    QTRY_COMPARE(list->count(), 1);
    const auto sent = world_->server.requests().for_action(kModule, "block_user").back();
    // Blocking and unblocking share one action, so the body has to tell which was meant. The last
    // request is the accepted one; the refused one came before it.
    QVERIFY(sent.body.find("unblock") != std::string::npos);
    QVERIFY(!world_->server.state().with([&](tavrin_test::StateData& data) {
      return tavrin_test::is_blocked(data, world_->anna, world_->ben);
    }));
  }

  void restoringAChatTellsTheConversationList() {
    const auto kept = world_->archivedGroup("Lesekreis");
    world_->archivedGroup("Laufgruppe");
    auto list = world_->model(Art::Archiv);
    loaded(*list);
    QCOMPARE(list->count(), 2);
    // The session carries the news: a restored chat has to reappear in the conversation list,
    // which this page does not own.
    QSignalSpy reloads(world_->session.get(), &tavrin_app::SessionModel::conversationsChanged);

    world_->server.script_action(kModule, "conversation_archive", refused(500));
    list->act(kept);
    QTRY_VERIFY(list->hasErrorText());
    QCOMPARE(list->count(), 2);
    // After a refusal the chat is still archived, so nothing may be announced.
    QCOMPARE(reloads.count(), 0);

    list->act(kept);
    QTRY_COMPARE(list->count(), 1);
    QCOMPARE(reloads.count(), 1);
  }

  void aRestoreThatEndsAfterThePageClosedStillReloadsTheList() {
    const auto kept = world_->archivedGroup("Lesekreis");
    QSignalSpy reloads(world_->session.get(), &tavrin_app::SessionModel::conversationsChanged);
    auto list = world_->model(Art::Archiv);
    // The delay keeps the restore under way while the page is destroyed below.
    world_->server.script_action(kModule, "conversation_archive",
                                 {.delay = std::chrono::milliseconds(200), .times = 1});
    list->act(kept);
    // The tester watches this list, so it goes first.
    world_->tester.reset();
    list.reset();
    QTRY_COMPARE(reloads.count(), 1);
  }

  void withoutAClientNothingIsAsked() {
    // Counted first, since signing in the world's own session may already have made requests.
    const auto before = world_->server.requests().all().size();
    tavrin_app::SessionModel signedOut;
    AccountListModel list;
    list.setSession(&signedOut);
    list.load();
    list.act(1);
    // Loading is the state a list starts in, and without a client no answer comes to end it.
    QVERIFY(list.loading());
    // Runs the event loop briefly, so a request that was merely queued would still show up in the
    // count.
    QTest::qWait(20);
    QCOMPARE(world_->server.requests().all().size(), before);
  }

 private:
  std::unique_ptr<ListWorld> world_;
};

}  // namespace

TAVRIN_TEST_MAIN(AccountListsTest)

}  // namespace account_lists_test

#include "account_lists_test.moc"
