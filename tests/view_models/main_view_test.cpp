// The main window over the real core, the stand-in server and a live
// connection: requests to open a conversation go through one door, and being
// removed from the open group closes the pane at once and tells the user.
// The keyring's GLib headers first: Qt's "signals" keyword breaks them.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/message_test_support.hpp"
#include "qml_plugins.hpp"
#include "shell/app_commands.hpp"
#include "shell/closed_network.hpp"
#include "view_models/signed_in_session.hpp"
#include "views/qml_warnings.hpp"
#include "xbind/app_proxies.hpp"

namespace main_view_test {

using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;

class MainViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    daemon_.emplace();
  }

  void cleanupTestCase() { daemon_.reset(); }

  void init() {
    world_.emplace();
    world_->seed();
    session_ = std::make_unique<SignedInSession>(world_->server.base_url(), kAnnaToken);
    session_->startLive(world_->server.live_url(), kAnnaToken);
    QTRY_VERIFY(session_->wsConnected());
    view_ = std::make_unique<QQuickView>();
    tavrin_app::closeEngineNetwork(*view_->engine());
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    warnings_.watch(view_->engine());
    view_->setInitialProperties(
        {{QStringLiteral("session"),
          QVariant::fromValue(static_cast<tavrin_app::SessionModel*>(session_.get()))}});
    view_->setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/MainView.qml")));
    QCOMPARE(view_->status(), QQuickView::Ready);
    view_->resize(1000, 640);
    view_->show();
    main_ = view_->rootObject();
    QTRY_COMPARE(rows(), 2);
  }

  // The view goes first, also when a case failed: it reads the session.
  void cleanup() {
    const QString warnings = warnings_.take();
    view_.reset();
    session_.reset();
    world_.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
  }

  void anOpenRequestSelectsTheConversationAndIsReset() {
    session_->setOpenConversationRequest(world_->group);
    QTRY_COMPARE(main_->property("selectedId").toLongLong(), world_->group);
    QVERIFY(!session_->openConversationRequest().has_value());
    QTRY_VERIFY(pane() != nullptr);
  }

  // The pane reads the row before it is marked read: it opens with the new
  // messages divider above the first unread message and the list's row
  // without its badge. The window is named after the open conversation.
  void openingAChatFromTheListKeepsItsUnreadState() {
    const auto ben =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), kBenToken);
    const auto first = ben.sendMessage(world_->group, "Seid ihr dabei?", std::nullopt);
    ben.sendMessage(world_->group, "Samstag, 9 Uhr", std::nullopt);
    QTRY_COMPARE(unreadOf(world_->group), 2);

    click(row(world_->group));
    QTRY_VERIFY(pane() != nullptr);
    auto* model = qvariant_cast<QObject*>(pane()->property("model"));
    QTRY_COMPARE(model->property("firstUnreadId").toLongLong(), first.id);
    QTRY_VERIFY(divider() != nullptr);
    QCOMPARE(unreadOf(world_->group), 0);
    QCOMPARE(main_->property("windowTitle").toString(), QStringLiteral("Wanderfreunde"));
  }

  // The window owns the selection: after a click, an opening through the one
  // door moves the highlight as well.
  void theHighlightFollowsEveryOpening() {
    click(row(world_->direct_anna_ben));
    QTRY_VERIFY(row(world_->direct_anna_ben)->property("highlighted").toBool());
    session_->setOpenConversationRequest(world_->group);
    QTRY_COMPARE(main_->property("selectedId").toLongLong(), world_->group);
    QTRY_VERIFY(row(world_->group)->property("highlighted").toBool());
    QVERIFY(!row(world_->direct_anna_ben)->property("highlighted").toBool());
    QTRY_COMPARE(main_->property("windowTitle").toString(), QStringLiteral("Wanderfreunde"));
  }

  // Channels are not listed: one opened from its group's pane is fetched,
  // and the pane opens once its row has come.
  void aChannelOpenedFromItsGroupOpens() {
    const auto anna =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), kAnnaToken);
    anna.groupEnableChannels(world_->group);
    const auto channel = anna.channelCreate(world_->group, "Ausflug", "text");
    main_->setProperty("selectedId", QVariant::fromValue(qint64{world_->group}));
    QTRY_VERIFY(pane() != nullptr);

    QVERIFY(QMetaObject::invokeMethod(pane(), "openConversation",
                                      Q_ARG(QVariant, QVariant::fromValue(qint64{channel.id}))));
    QTRY_COMPARE(main_->property("windowTitle").toString(), QStringLiteral("Ausflug"));
    QCOMPARE(main_->property("selectedId").toLongLong(), channel.id);
    QVERIFY(pane() != nullptr);
  }

  // "Suchen" opens the search with the keyboard in its field; once the sheet
  // has closed, the open chat's composer has the keyboard again.
  void searchTakesTheKeyboardAndGivesItBack() {
    main_->setProperty("selectedId", QVariant::fromValue(qint64{world_->group}));
    QTRY_VERIFY(pane() != nullptr);
    view_->requestActivate();
    QTRY_VERIFY(view_->isActive());
    auto* commands = view_->engine()->singletonInstance<tavrin_app::AppCommands*>(
        qmlTypeId("Tavrin.Kit", 1, 0, "AppCommands"));
    QVERIFY(commands != nullptr);

    commands->postSuche();
    QTRY_COMPARE(focusedName(), QStringLiteral("searchField"));
    QTest::keyClick(view_.get(), Qt::Key_Escape);
    QTRY_VERIFY(!main_->property("showSearch").toBool());
    QTRY_COMPARE(focusedName(), QStringLiteral("draftField"));
  }

  void removalFromTheOpenGroupClosesThePaneThenShowsTheAlert() {
    main_->setProperty("selectedId", QVariant::fromValue(qint64{world_->group}));
    QTRY_VERIFY(pane() != nullptr);
    auto* alert = main_->findChild<QObject*>(QStringLiteral("entferntHinweis"));
    QVERIFY(alert != nullptr);

    // Anna is the group's admin; hand it to Ben so he may remove her.
    const auto anna =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), kAnnaToken);
    anna.transferAdmin(world_->group, world_->ben.id);
    const auto ben =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), kBenToken);
    ben.removeParticipant(world_->group, world_->anna.id);

    QTRY_VERIFY(!main_->property("selectedId").isValid());
    QTRY_VERIFY(pane() == nullptr);
    QTRY_VERIFY(alert->property("visible").toBool());
    QCOMPARE(main_->property("entferntAus").toString(), QStringLiteral("Wanderfreunde"));
    const auto* text = main_->findChild<QObject*>(QStringLiteral("entferntText"));
    QCOMPARE(text->property("text").toString(),
             QStringLiteral("Du wurdest aus der Gruppe „Wanderfreunde“ entfernt."));
  }

  // The other members keep their group open: the removal is not theirs.
  void anotherMembersRemovalLeavesThePaneOpen() {
    main_->setProperty("selectedId", QVariant::fromValue(qint64{world_->group}));
    QTRY_VERIFY(pane() != nullptr);
    const auto anna =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), kAnnaToken);
    anna.removeParticipant(world_->group, world_->clara.id);
    QTest::qWait(600);
    QCOMPARE(main_->property("selectedId").toLongLong(), world_->group);
    QVERIFY(pane() != nullptr);
    QVERIFY(!main_->findChild<QObject*>(QStringLiteral("entferntHinweis"))
                 ->property("visible")
                 .toBool());
  }

 private:
  int rows() const {
    auto* list = main_->findChild<QObject*>(QStringLiteral("conversationList"));
    if (list == nullptr) return -1;
    auto* model = qvariant_cast<QAbstractItemModel*>(list->property("model"));
    return model == nullptr ? -1 : model->rowCount();
  }

  // List rows are delegates: items of the scene, not QObject children.
  static QQuickItem* visualChild(QQuickItem* parent, const QString& name, bool visibleOnly) {
    for (QQuickItem* child : parent->childItems()) {
      if (child->objectName() == name && (!visibleOnly || child->isVisible())) return child;
      if (QQuickItem* found = visualChild(child, name, visibleOnly)) return found;
    }
    return nullptr;
  }

  QQuickItem* row(std::int64_t conversationId) const {
    return visualChild(main_, QStringLiteral("zeile-%1").arg(conversationId), false);
  }

  qint64 unreadOf(std::int64_t conversationId) const {
    const auto* item = row(conversationId);
    return item == nullptr ? -1 : item->property("unreadCount").toLongLong();
  }

  void click(QQuickItem* item) {
    QVERIFY(item != nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre.toPoint());
  }

  // The shown "new messages" divider, if any.
  QQuickItem* divider() const { return visualChild(main_, QStringLiteral("unreadDivider"), true); }

  QString focusedName() const {
    const auto* item = view_->activeFocusItem();
    return item == nullptr ? QString() : item->objectName();
  }

  QObject* pane() const {
    auto* loader = main_->findChild<QObject*>(QStringLiteral("chatPane"));
    return loader == nullptr ? nullptr : qvariant_cast<QObject*>(loader->property("item"));
  }

  QTemporaryDir config_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::optional<MessagingWorld> world_;
  std::unique_ptr<SignedInSession> session_;
  QmlWarnings warnings_;
  std::unique_ptr<QQuickView> view_;
  QQuickItem* main_ = nullptr;
};

TAVRIN_TEST_MAIN(MainViewTest)

}  // namespace main_view_test

#include "main_view_test.moc"
