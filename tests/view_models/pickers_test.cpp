// The pickers: forwarding over the stand-in server (targets in the server's
// order, the threadId as target, a failure that stays above a later
// confirmation, one close 0.8 s after success on the injected clock) and the
// emoji picker's fixed groups, code point by code point.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "chat_test_support.hpp"
#include "pickers/emoji_catalog.hpp"
#include "pickers/forward_model.hpp"
#include "registered_test.hpp"

namespace pickers_test {

using namespace std::chrono_literals;
using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ForwardModel;

namespace {

// "1F44D, 2764 FE0F, …" of a list of emoji.
QString codePoints(const QStringList& emoji) {
  // toUcs4 joins surrogate pairs, so the thumbs-up is the one point 1F44D and not D83D DC4D. A
  // variation selector stays visible as a second point of its emoji: the heart gives "2764 FE0F",
  // and a catalog entry that lost its FE0F would no longer match.
  QStringList all;
  for (const auto& text : emoji) {
    QStringList points;
    for (const char32_t point : text.toUcs4()) points << QString::number(point, 16).toUpper();
    all << points.join(' ');
  }
  return all.join(QStringLiteral(", "));
}

class PickersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A failure here ends the run before the first test. XDG_CONFIG_HOME is set before a model
    // exists, so settings go to the temporary folder and not to the user's own.
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void forwardsIntoTheThreadIdAndClosesOnceAfterTheConfirmation() {
    ChatWorld chat;
    auto& w = chat.world;
    // A group with channels: its messages travel under its master channel's
    // id, not its row's.
    std::int64_t group = 0;
    // The two rows refer to each other, so seeding takes three steps: the group, then the channel
    // that needs the group's id, then the channel's id written back into the group.
    w.server.state().with([&](StateData& data) {
      auto& conversations = data.area<ConversationData>();
      group = conversations
                  .add({.type = "group",
                        .name = "Kanal",
                        .channels_enabled = true,
                        .members = {{w.anna.id, "member"}, {w.ben.id, "member"}},
                        .created_at = "2024-05-02 09:00:00"})
                  .id;
      const auto master = conversations
                              .add({.type = "channel",
                                    .name = "Allgemein",
                                    .group_id = group,
                                    .is_master = true,
                                    .created_at = "2024-05-02 09:00:00"})
                              .id;
      conversations.find(group)->master_channel_id = master;
    });
    auto anna = chat.signIn(kAnnaToken);
    const auto channelThread = chat.conversation(*anna, group).threadId;
    // If both ids were equal, the later check of conversation_id could not tell which of them the
    // model had sent.
    QVERIFY(channelThread != group);
    const auto original = chat.add(w.direct_anna_ben, w.ben, "Weiterleiten bitte", kNoon - 60);

    ForwardModel model(anna.get(), original, chat.clock);
    // The loading state holds from construction on, not only from load().
    QVERIFY(model.isLoading());  // the list has not arrived yet
    model.load();
    QTRY_VERIFY(!model.isLoading());
    const auto expected = anna->client()->conversations();
    // The size is compared first, and a failed QCOMPARE leaves the function, so the loop below
    // cannot index past the end of either list.
    QCOMPARE(model.conversations().size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto row = model.conversations()[static_cast<qsizetype>(i)].toMap();
      QCOMPARE(row.value("id").toLongLong(), expected[i].id);
      QCOMPARE(row.value("title").toString().toStdString(), expected[i].title);
      QCOMPARE(row.value("threadId").toLongLong(), expected[i].threadId);
    }

    // A refused forward tells why and lets the user pick again.
    QSignalSpy close(&model, &ForwardModel::closeRequested);
    chat.refuse("forward");
    model.forward(channelThread);
    // sending() is already true when forward() returns, before an event is processed. That is what
    // makes the second call below fall through.
    QVERIFY(model.sending());
    model.forward(w.group);  // rows are disabled while a forward runs
    QTRY_VERIFY(!model.sending());
    QVERIFY(model.hasErrorMessage());
    const QString error = model.errorMessage();
    // Two calls, one request: the one for w.group was dropped, not kept for later.
    QCOMPARE(chat.requests("forward"), std::size_t{1});

    model.forward(channelThread);
    QTRY_VERIFY(model.done());
    // After a success sending() stays true, unlike after the refusal, where it fell back so that
    // the user could try again. This keeps the rows locked until the picker closes.
    QVERIFY(model.sending());
    QCOMPARE(model.errorMessage(), error);  // stays above the confirmation
    const auto forwards = w.server.requests().for_action("messenger-external", "forward");
    // The refused attempt counts as a request too, so back() is the one that succeeded.
    QCOMPARE(forwards.size(), std::size_t{2});
    const auto body = nlohmann::json::parse(forwards.back().body);
    QCOMPARE(body.at("conversation_id").get<std::int64_t>(), channelThread);
    QCOMPARE(body.at("message_id").get<std::int64_t>(), original);
    model.forward(w.group);  // nothing after success
    // Settling comes before the count, so that a third request sent by mistake would have shown up
    // by then.
    settle(*anna);
    QCOMPARE(chat.requests("forward"), std::size_t{2});

    // 799 ms and then 1 ms test the 800 ms limit from both sides. The 5 s after that would reveal
    // a timer that repeats. The clock moves only by these calls, so the test itself does not wait.
    chat.clock->advance(799ms);
    QCOMPARE(close.count(), 0);
    chat.clock->advance(1ms);
    QCOMPARE(close.count(), 1);
    chat.clock->advance(5s);
    QCOMPARE(close.count(), 1);
    // The copy arrived in the channel.
    const auto page = anna->client()->messages(channelThread, 50, std::nullopt);
    QCOMPARE(page.messages.back().body, std::string("Weiterleiten bitte"));
  }

  void aFailedListLoadShowsAnEmptyListWithoutAText() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    // The message id 1 has no bearing here, since nothing is forwarded. The refusal is scripted
    // before load(), so that it meets the list request.
    ForwardModel model(anna.get(), 1, chat.clock);
    chat.refuse("conversations");
    model.load();
    // The loading state must end after a failure as well, or the picker would wait forever.
    QTRY_VERIFY(!model.isLoading());
    QVERIFY(model.conversations().isEmpty());
    QVERIFY(!model.hasErrorMessage());
  }

  void theEmojiGroupsHoldExactlyTheirCodePoints_data() {
    // QFETCH finds the columns by these names and types. The index is the group's place in the
    // catalog, so the order of the groups is tested too.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("points");
    // The count is of emoji, not of code points: this row has 10 emoji but 11 points, because 2764
    // FE0F is a single entry.
    QTest::newRow("Häufig") << 0 << "Häufig" << 10
                            << "1F44D, 2764 FE0F, 1F602, 1F62E, 1F622, 1F64F, 1F525, 1F389, "
                               "1F44F, 2705";
    QTest::newRow("Gesichter")
        << 1 << "Gesichter" << 30
        << "1F600, 1F603, 1F604, 1F601, 1F605, 1F923, 1F642, 1F609, 1F60A, 1F60D, 1F618, 1F61C, "
           "1F914, 1F928, 1F610, 1F634, 1F637, 1F912, 1F60E, 1F973, 1F60F, 1F612, 1F61E, 1F62D, "
           "1F624, 1F621, 1F92F, 1F62C, 1F644, 1F631";
    QTest::newRow("Gesten") << 2 << "Gesten" << 16
                            << "1F44B, 1F91D, 1F44C, 270C FE0F, 1F91E, 1F91F, 1F64C, 1F450, "
                               "1F4AA, 1FAF6, 1F447, 1F446, 1F449, 1F448, 270D FE0F, 1F919";
    QTest::newRow("Sachen") << 3 << "Sachen" << 20
                            << "1F4A1, 1F4CC, 1F4CE, 1F4C1, 1F4F7, 1F3A4, 260E FE0F, 1F4BB, "
                               "2328 FE0F, 1F5A8 FE0F, 1F4C5, 23F0, 2699 FE0F, 1F512, 1F511, "
                               "1F4E6, 1F680, 2B50 FE0F, 2757 FE0F, 2753";
    QTest::newRow("Sonstiges") << 4 << "Sonstiges" << 16
                               << "2615 FE0F, 1F355, 1F37A, 1F382, 1F327 FE0F, 2600 FE0F, 1F319, "
                                  "1F697, 2708 FE0F, 1F3E0, 1F4B0, 1F4C8, 1F4C9, 1F3B5, "
                                  "26BD FE0F, 1F43E";
  }

  void theEmojiGroupsHoldExactlyTheirCodePoints() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QString, points);
    const auto& groups = tavrin_app::emojiGroups();
    // Checked in each row before the index is used: it keeps the indexes 0 to 4 in range, and an
    // added group fails here until it gets a row.
    QCOMPARE(groups.size(), std::size_t{5});
    const auto& group = groups[static_cast<std::size_t>(index)];
    QCOMPARE(group.name, name);
    QCOMPARE(group.emoji.size(), count);
    QCOMPARE(codePoints(group.emoji), points);
    // QML sees the same lists.
    const auto shown = tavrin_app::EmojiCatalog::groups()[index].toMap();
    // The QML form is compared with the group just verified, so a difference here lies in the
    // conversion to a map and not in the catalog.
    QCOMPARE(shown.value("name").toString(), name);
    QCOMPARE(shown.value("emoji").toStringList(), group.emoji);
  }

 private:
  // Lives as long as the test object, since the environment variable points into it. Its
  // destructor removes the folder.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(PickersTest)

}  // namespace pickers_test

#include "pickers_test.moc"
