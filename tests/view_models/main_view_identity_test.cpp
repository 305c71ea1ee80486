// The main view belongs to one signed-in identity: signing in to a second
// server from the settings while signed in rebuilds it and every model under
// it, so that no row, event or request of the first server remains.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>
#include <memory>

#include "conversations/conversation_list_model.hpp"
#include "qml_plugins.hpp"
#include "server/conversation_store.hpp"
#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "session/session_model.hpp"
#include "session_test_support.hpp"
#include "settings/add_server_form.hpp"
#include "shell/closed_network.hpp"
#include "views/qml_warnings.hpp"

namespace main_view_identity_test {

using tavrin_app::ConversationListModel;
using tavrin_app::SessionModel;

namespace {

constexpr const char* kModule = "messenger-external";

// Anna, with a group only this server has.
struct Server {
  explicit Server(const std::string& group) {
    auto& state = server.state();
    const auto anna = state.add_user({.username = "anna", .display_name = "Anna"}).id;
    const auto ben = state.add_user({.username = "ben", .display_name = "Ben"}).id;
    tavrin_test::set_signin_account(state, anna, {.password = "anna-pw"});
    state.with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::ConversationData>().add(
          {.type = "group", .name = group, .members = {{anna}, {ben}}});
    });
  }
  QString url() const { return QString::fromStdString(server.base_url()); }
  std::size_t asked() const { return server.requests().all().size(); }
  mutable tavrin_test::StandInServer server;
};

QStringList titles(const ConversationListModel& list) {
  QStringList found;
  for (const auto& conversation : list.conversations())
    found << QString::fromStdString(conversation.title);
  return found;
}

class MainViewIdentityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folders_.valid());
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
  }

  void aSecondServerReplacesEverythingOfTheFirst() {
    Server first("Nur auf dem ersten");
    Server second("Nur auf dem zweiten");
    SessionModel session;
    session.login(first.url(), "anna", "anna-pw");
    QTRY_VERIFY(session.isLoggedIn());

    QQuickView view;
    tavrin_app::closeEngineNetwork(*view.engine());
    QmlWarnings warnings;
    warnings.watch(view.engine());
    // The real main view as far as this concern goes: its models are built
    // with it, and their server comes from the session.
    const QString reduced =
        QString::fromLocal8Bit(qgetenv("TAVRIN_TEST_DATA")) + "/identity_main_view.qml";
    QVERIFY(QFile::exists(reduced));
    view.setInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue(static_cast<SessionModel*>(&session))},
         {QStringLiteral("mainViewSource"), QUrl::fromLocalFile(reduced)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/RootView.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.resize(960, 640);
    view.show();
    const auto list = [&] { return view.rootObject()->findChild<ConversationListModel*>(); };
    QTRY_VERIFY(list() && list()->count() == 1);
    QCOMPARE(titles(*list()), QStringList{"Nur auf dem ersten"});
    QPointer<ConversationListModel> firstList = list();

    // Signed in to the second server as the add-server sheet does it.
    tavrin_app::AddServerForm form;
    form.setSession(&session);
    form.setServer(second.url());
    form.setUsername("anna");
    form.setPassword("anna-pw");
    form.submit();
    QTRY_COMPARE(session.serverURL(), second.url());
    QTRY_VERIFY(firstList.isNull());
    QTRY_VERIFY(list() && list()->count() == 1);
    QCOMPARE(titles(*list()), QStringList{"Nur auf dem zweiten"});

    // Nothing of the first server comes back: no request goes there, and
    // its live events reach no model.
    const auto askedFirst = first.asked();
    first.server.emit_event("messenger-conversation-created", {{"conversation_id", 1}});
    list()->load();
    QTRY_VERIFY(second.server.requests().for_action(kModule, "conversations").size() >= 2);
    QTest::qWait(200);
    QCOMPARE(first.asked(), askedFirst);
    QCOMPARE(titles(*list()), QStringList{"Nur auf dem zweiten"});
    QCOMPARE(warnings.take(), QString());
  }

 private:
  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
};

}  // namespace

TAVRIN_TEST_MAIN(MainViewIdentityTest)

}  // namespace main_view_identity_test

#include "main_view_identity_test.moc"
