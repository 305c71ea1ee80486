// The live bridge as the session installs it: every callback of the core's
// connection thread becomes one ChatEvent on the main thread, in order, and
// nothing of a replaced connection gets through.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <optional>
#include <thread>

#include "session/session_model.hpp"
#include "session/ws_bridge.hpp"

namespace ws_bridge_test {

using tavrin_app::ChatEvent;
using tavrin_app::SessionModel;
using tavrin_app::WsBridge;
namespace ev = tavrin_app::chat_events;

namespace {

// Calls every callback once, in the listener's slot order.
void callEveryCallback(WsBridge& bridge) {
  bridge.onConnected();
  bridge.onMessage({1, 2, 3, "Anna", "Hallo", "text", "2026-12-16T10:00:00Z", std::nullopt});
  bridge.onTyping(1, 3, "Anna");
  bridge.onRead(1, 3);
  bridge.onReaction(1, 2, 3, "👍", "add");
  bridge.onMessageEdited(1, 2, std::nullopt);
  bridge.onMessageDeleted(1, 2);
  bridge.onE2eMessage(10, 11, 12);
  bridge.onThreadReply(1, 2, 13);
  bridge.onChannelChanged(5);
  bridge.onMessagePinned(1, 2, "pin");
  bridge.onPresenceChanged(7, false);
  bridge.onDelivered(1, 3, "2026-12-16T10:00:01Z");
  bridge.onConversationUpdated(1, 3, "Anna", {"name"});
  bridge.onConversationDeleted(1, 3, "deleted");
  bridge.onAccessRevoked({}, "removed");
  bridge.onUserProfileUpdated(3, "Anna B.");
  bridge.onParticipantLeft(1, 4, "Ben");
  bridge.onRoleChanged(1, 4, "admin", 3);
  bridge.onAdminTransferred(1, 3, 4, "Ben");
  bridge.onDisconnected();
}

class WsBridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // Every session looks for sign-outs left over; they find an empty store.
    daemon_.emplace();
  }

  void cleanupTestCase() { daemon_.reset(); }

  void aBridgeWithoutClosuresIgnoresEveryCallback() {
    WsBridge bridge;
    callEveryCallback(bridge);
  }

  void closuresSeeEveryCaseUnchanged() {
    WsBridge bridge;
    std::vector<ChatEvent> events;
    std::vector<bool> connected;
    bridge.onEvent = [&](const ChatEvent& event) { events.push_back(event); };
    bridge.onConnectedChange = [&](bool up) { connected.push_back(up); };
    callEveryCallback(bridge);

    QCOMPARE(connected, (std::vector<bool>{true, false}));
    QCOMPARE(events.size(), std::size_t{19});
    // The payloads that are easiest to lose on the way.
    const auto& edited = std::get<ev::Edited>(events[4]);
    QVERIFY(!edited.body.has_value());
    const auto& presence = std::get<ev::Presence>(events[10]);
    QCOMPARE(presence.userId, 7);
    QCOMPARE(presence.online, false);
    QVERIFY(std::get<ev::AccessRevoked>(events[14]).userIds.empty());
    QCOMPARE(std::get<ev::Delivered>(events[11]).deliveredAt, std::string("2026-12-16T10:00:01Z"));
  }

  // From a thread of its own, like the core's connection: the events arrive
  // on the main thread, all of them, in the order they were sent.
  void theSessionReceivesEventsOnTheMainThreadInOrder() {
    SessionModel session;
    std::vector<ChatEvent> received;
    bool onMainThread = true;
    connect(&session, &SessionModel::chatEvents, this, [&](const ChatEvent& event) {
      onMainThread = onMainThread && QThread::currentThread() == thread();
      received.push_back(event);
    });
    QSignalSpy connectedSpy(&session, &SessionModel::wsConnectedChanged);

    const auto bridge = session.newBridge();
    std::thread connection([&] {
      bridge->onConnected();
      for (std::int64_t id = 1; id <= 200; ++id) bridge->onMessageDeleted(1, id);
    });
    connection.join();
    QTRY_COMPARE(received.size(), std::size_t{200});
    QVERIFY(onMainThread);
    QVERIFY(session.wsConnected());
    for (std::int64_t id = 1; id <= 200; ++id) {
      QCOMPARE(std::get<ev::Deleted>(received[static_cast<std::size_t>(id - 1)]).messageId, id);
    }
  }

  // Events still in flight from a connection that has been replaced are
  // dropped, not delivered late.
  void eventsOfAnOldGenerationAreDropped() {
    SessionModel session;
    int received = 0;
    connect(&session, &SessionModel::chatEvents, this, [&](const ChatEvent&) { ++received; });
    const auto old = session.newBridge();
    old->onTyping(1, 2, "Ben");
    RaiseGeneration::on(session);
    const auto current = session.newBridge();
    current->onTyping(1, 2, "Ben");
    old->onConnected();
    QTRY_COMPARE(received, 1);
    QTest::qWait(50);
    QCOMPARE(received, 1);
    QVERIFY(!session.wsConnected());
  }

 private:
  // The session raises the generation itself whenever a connection starts or
  // stops; the test reaches in the same way.
  struct RaiseGeneration : SessionModel {
    static void on(SessionModel& session) { (session.*(&RaiseGeneration::raiseWsGeneration))(); }
  };

  QTemporaryDir config_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(WsBridgeTest)

}  // namespace ws_bridge_test

#include "ws_bridge_test.moc"
