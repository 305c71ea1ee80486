// The chat model following live events: two signed-in sessions on real live
// connections to the stand-in server see each other's messages, edits,
// reactions, pins, deletions, typing and ticks; the single events and the
// timers of the typing line and of the read-state fetch, with a hand-moved
// clock.
#include <QTemporaryDir>
#include <QtTest>

#include "chat_test_support.hpp"
#include "registered_test.hpp"

namespace chat_live_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ChatEvent;
using tavrin_app::ChatTimeline;
namespace ev = tavrin_app::chat_events;
using namespace std::chrono_literals;

namespace {

// 2024-05-07 10:00:00 UTC
constexpr std::time_t kTen = 1715076000;

std::string serverTime(std::time_t when) { return server_time(when); }

tavrin_app::binding::FfiWsMessage liveMessage(std::int64_t thread, std::int64_t id,
                                              const User& from, std::string body,
                                              std::string kind = "text") {
  return {
      thread,           id,          from.id, from.display_name, std::move(body), std::move(kind),
      serverTime(kTen), std::nullopt};
}

class ChatLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void twoSessionsSeeEachOthersMessagesAndChanges() {
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto ben = chat.signIn(kBenToken);
    QVERIFY(goLive(*anna, w.server, kAnnaToken));
    QVERIFY(goLive(*ben, w.server, kBenToken, 1));
    auto annaChat = chat.open(*anna, w.direct_anna_ben);
    auto benChat = chat.open(*ben, w.direct_anna_ben);
    QVERIFY(loaded(*annaChat));
    QVERIFY(loaded(*benChat));

    // Typing reaches the partner and the next message clears it.
    benChat->noteTyping();
    QTRY_COMPARE(annaChat->typingText(), QString("Ben Keller tippt…"));

    // Messages in the order they were sent; the group's stay out.
    const auto clara = std::make_shared<const tavrin_app::binding::FfiClient>(
        tavrin_app::binding::FfiClient::withToken(w.server.base_url(), kClaraToken));
    std::vector<std::int64_t> sent;
    for (const char* text : {"Eins", "Zwei"})
      sent.push_back(ben->client()->sendMessage(w.direct_anna_ben, text, std::nullopt).id);
    const auto inGroup = clara->sendMessage(w.group, "Gruppe", std::nullopt).id;
    sent.push_back(ben->client()->sendMessage(w.direct_anna_ben, "Drei", std::nullopt).id);
    QTRY_COMPARE(shownIds(*annaChat), sent);
    QVERIFY(!shown(*annaChat, inGroup));
    QVERIFY(!annaChat->hasTypingText());
    QCOMPARE(shown(*annaChat, sent[1])->body, std::string("Zwei"));

    // Anna's send: pending at once, then one row on both sides, and the
    // ticks go from sent over delivered (Ben's chat marks it) to read after
    // the bundled read-state fetch.
    annaChat->setDraft("Treffen um 5?");
    annaChat->send();
    QCOMPARE(annaChat->timeline()->sends().size(), std::size_t{1});
    QTRY_VERIFY(annaChat->timeline()->sends().empty());
    const auto mine = annaChat->timeline()->messages().back().message.id;
    QCOMPARE(annaChat->timeline()->messages().size(), std::size_t{4});
    QTRY_VERIFY(shown(*benChat, mine));
    QTRY_COMPARE(annaChat->deliveryState(mine), QString("delivered"));
    // Ben's read mark arrives as a read event; its bundled fetch runs when
    // the clock has moved on.
    QTRY_VERIFY((chat.clock->advance(200ms), annaChat->deliveryState(mine) == "read"));
    QCOMPARE(rowOf(*annaChat, mine).value("tick").toString(), QString("read"));
    QCOMPARE(annaChat->deliveryState(sent[0]), QString("none"));

    // Edit, reaction, pin and deletion show on both sides.
    annaChat->startEdit(mine);
    annaChat->setDraft("Treffen um 6?");
    annaChat->send();
    QTRY_COMPARE(shown(*benChat, mine)->body, std::string("Treffen um 6?"));
    QTRY_COMPARE(shown(*annaChat, mine)->body, std::string("Treffen um 6?"));
    QVERIFY(shown(*benChat, mine)->editedAt);

    benChat->react(mine, "👍");
    const std::vector<tavrin_app::binding::FfiReaction> thumbs{{"👍", {w.ben.id}}};
    QTRY_COMPARE(shown(*annaChat, mine)->reactions, thumbs);
    QCOMPARE(shown(*benChat, mine)->reactions, thumbs);
    const auto reactions = rowOf(*annaChat, mine).value("reactions").toList();
    QCOMPARE(reactions.size(), 1);
    QCOMPARE(reactions[0].toMap().value("emoji").toString(), QString("👍"));
    QCOMPARE(reactions[0].toMap().value("userIds").toList().value(0).toLongLong(), w.ben.id);

    annaChat->pin(mine);
    QTRY_VERIFY(shown(*benChat, mine)->isPinned);
    QVERIFY(shown(*annaChat, mine)->isPinned);

    annaChat->deleteMessage(mine);
    QTRY_VERIFY(shown(*benChat, mine)->isDeleted);
    QTRY_VERIFY(shown(*annaChat, mine)->isDeleted);
    QVERIFY(shown(*benChat, mine)->reactions.empty());
    QVERIFY(!annaChat->hasErrorMessage());
    QVERIFY(!benChat->hasErrorMessage());
  }

  // Typing events of others show "<name> tippt…" until 5 s after the last;
  // the user's own typing and other conversations change nothing.
  void theTypingLineAndTheTypingSignal() {
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    const auto thread = w.direct_anna_ben;

    emit anna->chatEvents(ev::Typing{thread, w.anna.id, "Anna Berger"});
    emit anna->chatEvents(ev::Typing{w.group, w.ben.id, "Ben Keller"});
    QVERIFY(!model->hasTypingText());

    emit anna->chatEvents(ev::Typing{thread, w.ben.id, "Ben Keller"});
    QCOMPARE(model->typingText(), QString("Ben Keller tippt…"));
    chat.clock->advance(4000ms);
    emit anna->chatEvents(ev::Typing{thread, w.clara.id, "Clara Wolf"});
    QCOMPARE(model->typingText(), QString("Clara Wolf tippt…"));
    chat.clock->advance(4999ms);  // the first event's clear is void
    QVERIFY(model->hasTypingText());
    chat.clock->advance(1ms);
    QVERIFY(!model->hasTypingText());

    // Signals at 0, 2.9, 3.0 and 3.1 s after the first: the first and the last go out.
    const std::vector<std::pair<std::chrono::milliseconds, std::size_t>> steps = {
        {0ms, 1}, {2900ms, 1}, {100ms, 1}, {100ms, 2}};
    for (const auto& [step, sentSoFar] : steps) {
      chat.clock->advance(step);
      model->noteTyping();
      settle(*anna);
      QCOMPARE(chat.requests("typing"), sentSoFar);
    }
  }

  void singleEventsChangeOnlyWhatTheyName() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto root = chat.add(w.direct_anna_ben, w.ben, "Frage", kTen);
    const auto pinned = chat.add(w.direct_anna_ben, w.anna, "Wichtig", kTen + 10);
    w.server.state().with([&](StateData& data) {
      data.area<MessageData>().find(pinned)->pinned_at = serverTime(kTen);
    });
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    const auto thread = w.direct_anna_ben;
    const auto unchanged = [&] {
      return shownIds(*model) == std::vector<std::int64_t>{root, pinned} &&
             shown(*model, root)->body == "Frage" && shown(*model, root)->reactions.empty() &&
             shown(*model, root)->threadCount == 0 && shown(*model, pinned)->isPinned &&
             !shown(*model, pinned)->isDeleted;
    };

    // Another conversation's events, and events without effect.
    const std::vector<ChatEvent> ignored = {
        ev::Reaction{w.group, root, w.ben.id, "👍", "add"},
        ev::Edited{w.group, root, "anders"},
        ev::Edited{thread, root, std::nullopt},
        ev::Deleted{w.group, pinned},
        ev::ThreadReply{w.group, root, 99},
        ev::ThreadReply{thread, 12345, 99},
        ev::Pinned{w.group, pinned, "unpin"},
        ev::Pinned{thread, 12345, "pin"},
        ev::Message{liveMessage(w.group, 500, w.ben, "Gruppe")},
        ev::Presence{w.ben.id, false},
        ev::ConversationDeleted{thread, w.ben.id, "weg"},
    };
    for (const auto& event : ignored) emit anna->chatEvents(event);
    QVERIFY(unchanged());

    emit anna->chatEvents(ev::ThreadReply{thread, root, 99});
    QCOMPARE(shown(*model, root)->threadCount, 1);
    emit anna->chatEvents(ev::Pinned{thread, pinned, "PIN"});  // exact: anything else unpins
    QVERIFY(!shown(*model, pinned)->isPinned);
    emit anna->chatEvents(ev::Pinned{thread, pinned, "pin"});
    QVERIFY(shown(*model, pinned)->isPinned);
    emit anna->chatEvents(ev::Edited{thread, root, "Neue Frage"});
    QCOMPARE(shown(*model, root)->body, std::string("Neue Frage"));
    QCOMPARE(shown(*model, root)->editedAt, std::optional<std::string>("2024-05-08T12:00:00Z"));

    // A live copy of a shown message brings only its sender name and kind.
    emit anna->chatEvents(ev::Message{liveMessage(thread, root, w.ben, "anders", "notice")});
    QCOMPARE(shown(*model, root)->body, std::string("Neue Frage"));
    QCOMPARE(shown(*model, root)->kind, std::string("notice"));
    QCOMPARE(shown(*model, root)->threadCount, 1);

    // An older id lands at its place.
    emit anna->chatEvents(ev::Message{liveMessage(thread, root - 1, w.ben, "Früher")});
    QCOMPARE(shownIds(*model), (std::vector<std::int64_t>{root - 1, root, pinned}));
    settle(*anna);
  }

  // A send that failed without its answer may still have reached the server:
  // the user's own echo of the same text within the send's window takes the
  // failed row's place, and its error line goes. Later, another text or
  // someone else's message leave the row.
  void theEchoOfAFailedSendReplacesItsRow_data() {
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("own echo") << 5 << "Hallo" << true << true;
    QTest::newRow("own echo at the window's end") << 120 << "Hallo" << true << true;
    QTest::newRow("own echo too late") << 121 << "Hallo" << true << false;
    QTest::newRow("another text") << 5 << "Hallo!" << true << false;
    QTest::newRow("the partner's") << 5 << "Hallo" << false << false;
  }

  void theEchoOfAFailedSendReplacesItsRow() {
    QFETCH(int, secondsLater);
    QFETCH(QString, body);
    QFETCH(bool, own);
    QFETCH(bool, replaced);
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    chat.refuse("send");
    model->setDraft("Hallo");
    model->send();
    QTRY_VERIFY(model->hasErrorMessage());
    QVERIFY(model->timeline()->get(0).value("isFailed").toBool());

    chat.clock->advance(std::chrono::seconds(secondsLater));
    emit anna->chatEvents(
        ev::Message{liveMessage(w.direct_anna_ben, 77, own ? w.anna : w.ben, body.toStdString())});
    QCOMPARE(shownIds(*model), std::vector<std::int64_t>{77});
    QCOMPARE(model->timeline()->sends().empty(), replaced);
    QCOMPARE(model->hasErrorMessage(), !replaced);
    settle(*anna);
  }

  // A live message the live copy cannot carry fully is completed from the
  // newest page; others' messages are marked delivered and read, own ones not.
  void liveMessagesThatNeedTheServersCopy_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("attachment");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("reread");
    const QString flags = QString("🇩🇪").repeated(250);  // two scalars each
    QTest::newRow("short text") << "Hallo"
                                << "text" << false << false << false;
    QTest::newRow("499 scalars") << QString(499, 'a') << "text" << false << false << false;
    QTest::newRow("500 scalars") << QString(500, 'a') << "text" << false << false << true;
    QTest::newRow("250 flags") << flags << "text" << false << false << true;
    QTest::newRow("picture kind") << ""
                                  << "image" << false << false << true;
    QTest::newRow("attachment") << "Plan"
                                << "text" << true << false << true;
    QTest::newRow("own message") << "Von mir"
                                 << "text" << false << true << false;
  }

  void liveMessagesThatNeedTheServersCopy() {
    QFETCH(QString, body);
    QFETCH(QString, kind);
    QFETCH(bool, attachment);
    QFETCH(bool, own);
    QFETCH(bool, reread);
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    settle(*anna);
    const auto pagesBefore = chat.requests("messages");
    const auto marksBefore = chat.requests("mark_read");
    emit anna->chatEvents(ev::Typing{w.direct_anna_ben, w.ben.id, "Ben Keller"});

    auto live = liveMessage(w.direct_anna_ben, 77, own ? w.anna : w.ben, body.toStdString(),
                            kind.toStdString());
    if (attachment)
      live.attachment =
          tavrin_app::binding::FfiWsAttachment{"f", "Plan.pdf",   "application/pdf", std::nullopt,
                                               3,   std::nullopt, std::nullopt,      std::nullopt};
    emit anna->chatEvents(ev::Message{live});
    QCOMPARE(shownIds(*model), std::vector<std::int64_t>{77});
    QVERIFY(!model->hasTypingText());
    settle(*anna);
    QCOMPARE(chat.requests("messages") - pagesBefore, std::size_t{reread ? 1u : 0u});
    QCOMPARE(chat.requests("mark_read") - marksBefore, std::size_t{own ? 0u : 1u});
  }

  // Group with Ben and Clara: a tick needs every other participant.
  void ticksFollowTheSlowestParticipant() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto early = chat.add(w.group, w.anna, "früh", kTen - 300);
    const auto atTen = chat.add(w.group, w.anna, "zehn", kTen);
    chat.add(w.group, w.ben, "Antwort", kTen + 100);
    const auto late = chat.add(w.group, w.anna, "spät", kTen + 300);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.group);
    QVERIFY(loaded(*model));
    const auto ticks = [&] {
      return std::vector<QString>{model->deliveryState(early), model->deliveryState(atTen),
                                  model->deliveryState(late)};
    };
    const auto fetch = [&] {
      model->loadReadState();
      settle(*anna);
    };
    using Ticks = std::vector<QString>;

    // Unknown participants: everything is just sent.
    QCOMPARE(ticks(), (Ticks{"sent", "sent", "sent"}));

    // Clara has read nothing: no read tick; delivery up to the earliest.
    chat.setReceipt(w.group, w.ben, kTen, kTen + 300);
    chat.setReceipt(w.group, w.clara, std::nullopt, kTen);
    fetch();
    QCOMPARE(ticks(), (Ticks{"delivered", "delivered", "sent"}));

    // Both read at ten: equal times count.
    chat.setReceipt(w.group, w.clara, kTen, kTen);
    fetch();
    QCOMPARE(ticks(), (Ticks{"read", "read", "sent"}));

    // A live delivery during a fetch outlives the fetch's older answer; an
    // older live delivery never moves a time back.
    model->loadReadState();
    emit anna->chatEvents(ev::Delivered{w.group, w.clara.id, serverTime(kTen + 300)});
    settle(*anna);
    QCOMPARE(ticks(), (Ticks{"read", "read", "delivered"}));
    emit anna->chatEvents(ev::Delivered{w.group, w.clara.id, serverTime(kTen - 3600)});
    QCOMPARE(ticks(), (Ticks{"read", "read", "delivered"}));

    // Of two fetches back to back only the second counts, even when the
    // first answers last.
    chat.setReceipt(w.group, w.clara, kTen - 600, kTen + 300);
    w.server.script_action(
        "messenger-external", "read_status",
        {.body =
             R"({"success":true,"data":{"statuses":[)"
             R"({"user_id":)" +
             std::to_string(w.ben.id) +
             R"(,"name":"Ben","last_read_at":"2024-05-07 11:00:00","delivered_at":"2024-05-07 11:00:00"},)"
             R"({"user_id":)" +
             std::to_string(w.clara.id) +
             R"(,"name":"Clara","last_read_at":"2024-05-07 11:00:00","delivered_at":"2024-05-07 11:00:00"}]}})",
         .delay = 300ms,
         .times = 1});
    model->loadReadState();
    QTRY_COMPARE(chat.requests("read_status"), std::size_t{4});
    model->loadReadState();
    settle(*anna);
    QCOMPARE(ticks(), (Ticks{"delivered", "delivered", "delivered"}));
  }

  // Read events in a burst: one fetch 200 ms after the first; a read event
  // while that fetch runs asks for one more.
  void readEventsAreBundledIntoOneFetch() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto mine = chat.add(w.direct_anna_ben, w.anna, "Hallo", kTen);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    chat.setReceipt(w.direct_anna_ben, w.ben, kTen, kTen);
    const auto thread = w.direct_anna_ben;

    emit anna->chatEvents(ev::Read{thread, w.anna.id});  // the user's own device
    emit anna->chatEvents(ev::Read{w.group, w.ben.id});
    QCOMPARE(chat.clock->pending(), std::size_t{0});

    emit anna->chatEvents(ev::Read{thread, w.ben.id});
    chat.clock->advance(50ms);
    emit anna->chatEvents(ev::Read{thread, w.ben.id});
    chat.clock->advance(149ms);
    settle(*anna);
    QCOMPARE(chat.requests("read_status"), std::size_t{0});
    chat.clock->advance(1ms);
    emit anna->chatEvents(ev::Read{thread, w.ben.id});  // while the fetch runs
    settle(*anna);
    QCOMPARE(chat.requests("read_status"), std::size_t{1});
    QCOMPARE(model->deliveryState(mine), QString("read"));
    chat.clock->advance(200ms);
    settle(*anna);
    QCOMPARE(chat.requests("read_status"), std::size_t{2});

    // A delivery time that does not parse asks for the read state too.
    emit anna->chatEvents(ev::Delivered{thread, w.ben.id, "gestern"});
    chat.clock->advance(200ms);
    settle(*anna);
    QCOMPARE(chat.requests("read_status"), std::size_t{3});
  }

  // In a direct conversation the partner's first live delivery settles the
  // participants without any fetch.
  void aDirectDeliveryNeedsNoFetch() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto before = chat.add(w.direct_anna_ben, w.anna, "vorher", kTen - 60);
    const auto exactly = chat.add(w.direct_anna_ben, w.anna, "genau", kTen);
    const auto after = chat.add(w.direct_anna_ben, w.anna, "danach", kTen + 60);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    emit anna->chatEvents(ev::Delivered{w.direct_anna_ben, w.ben.id, serverTime(kTen)});
    QCOMPARE(model->deliveryState(before), QString("delivered"));
    QCOMPARE(model->deliveryState(exactly), QString("delivered"));
    QCOMPARE(model->deliveryState(after), QString("sent"));
    QCOMPARE(model->lastDeliveredMessageId(), exactly);
    QCOMPARE(model->lastReadMessageId(), 0);
    QCOMPARE(chat.requests("read_status"), std::size_t{0});
  }

  // A chat whose newest page could not be fetched says so and fetches it by
  // itself once the server answers again: when the live connection is back
  // after the server was away, or when a message of the chat arrives after a
  // refused page. What it showed meanwhile stays: the failed send, its error
  // line and the draft typed since.
  void aChatThatCouldNotLoadLoadsWhenTheServerIsBack_data() {
    QTest::addColumn<bool>("serverAway");
    QTest::newRow("server away, then back") << true;
    QTest::newRow("page refused, then a message") << false;
  }
  void aChatThatCouldNotLoadLoadsWhenTheServerIsBack() {
    QFETCH(bool, serverAway);
    ChatWorld chat;
    auto& w = chat.world;
    std::vector<std::int64_t> history;
    for (int i = 0; i < 3; ++i)
      history.push_back(chat.add(w.direct_anna_ben, w.ben, "Hallo " + std::to_string(i), kTen + i));
    auto anna = chat.signIn(kAnnaToken);
    QVERIFY(goLive(*anna, w.server, kAnnaToken));
    auto model = chat.open(*anna, w.direct_anna_ben);

    if (serverAway) {
      w.server.stop();
      QTRY_VERIFY_WITH_TIMEOUT(!anna->wsConnected(), 10000);
    } else {
      chat.refuse("messages");
    }
    QVERIFY(loaded(*model));
    QVERIFY(model->loadFailed());
    QVERIFY(model->hasErrorMessage());
    QVERIFY(model->timeline()->messages().empty());

    if (serverAway) {
      model->setDraft("Bist du da?");
      model->send();
      QTRY_VERIFY(model->timeline()->sendWithBody("Bist du da?", ChatTimeline::Sending::failed) !=
                  0);
      model->setDraft("Noch ein Entwurf");
      w.server.restart();
      QTRY_VERIFY_WITH_TIMEOUT(anna->wsConnected(), 20000);
    } else {
      const auto ben = chat.signIn(kBenToken);
      history.push_back(
          ben->client()->sendMessage(w.direct_anna_ben, "Wieder da", std::nullopt).id);
    }

    QTRY_COMPARE_WITH_TIMEOUT(shownIds(*model), history, 10000);
    QVERIFY(!model->loadFailed());
    QTRY_VERIFY(!model->isLoading());
    settle(*anna);
    if (serverAway) {
      QCOMPARE(chat.requests("mark_read"), std::size_t{1});
      // The send that failed offline is still there, failed, at the end, and
      // so is its error line; the draft typed since is untouched.
      QCOMPARE(model->timeline()->sends().size(), std::size_t{1});
      QCOMPARE(model->timeline()->get(model->timeline()->count() - 1).value("body").toString(),
               QString("Bist du da?"));
      QVERIFY(model->timeline()->get(model->timeline()->count() - 1).value("isFailed").toBool());
      QVERIFY(model->hasErrorMessage());
      QCOMPARE(model->draft(), QString("Noch ein Entwurf"));
    } else {
      // The refused page's error line goes with the page that came.
      QVERIFY(!model->hasErrorMessage());
    }
  }

 private:
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(ChatLiveTest)

}  // namespace chat_live_test

#include "chat_live_test.moc"
