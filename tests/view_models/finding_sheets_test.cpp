// Message search on the injected clock (one request per typing pause, the
// two-character rule counted as the user sees characters, Return at once,
// overlapping answers, failures that keep the hits), the activity feed (one
// page, the verb table, unread counts that outlive the sheet, a failed
// mark-all) and a group's channels (rights, loads skipped while channels are
// off, names trimmed, silent deletion failures, live changes of this group
// only), over the stand-in server.
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "chat/server_dates.hpp"
#include "chat_test_support.hpp"
#include "groups/activity_model.hpp"
#include "groups/channels_model.hpp"
#include "groups/search_model.hpp"
#include "registered_test.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"

namespace finding_sheets_test {

using namespace std::chrono_literals;
using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ActivityModel;
using tavrin_app::ChannelsModel;
using tavrin_app::RecordList;
using tavrin_app::SearchModel;

namespace {

// The tester is a child of the list, so nobody has to keep or delete it: it goes when the list
// goes. Until then it checks the list's change signals against its rows, and a mismatch, such as
// an insert announced with the wrong range, fails the running case through QtTest.
void watch(RecordList* list) {
  new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest, list);
}

// Gives one field of the rows in list order, turned into text, so a whole column can be compared
// in one line. A bool field comes out as "true" or "false", which is how the deletable column is
// checked further down.
QStringList column(RecordList* list, const char* field) {
  QStringList values;
  for (const auto& row : list->rows()) values << row.value(field).toString();
  return values;
}

// A group with channels on: its master channel and one more.
struct ChannelWorld {
  // Writes the records straight into the server's state, before anyone signs in. The order is
  // fixed by the ids: both channels need the group's id, and the second one also needs the
  // master's.
  ChannelWorld() {
    auto& w = chat.world;
    w.server.state().with([&](StateData& data) {
      auto& store = data.area<ConversationData>();
      channelGroup = store
                         .add({.type = "group",
                               .name = "Chor",
                               .channels_enabled = true,
                               .members = {{w.anna.id, "admin"}, {w.ben.id, "member"}},
                               .created_at = "2024-05-02 09:00:00"})
                         .id;
      master = store
                   .add({.type = "channel",
                         .name = "Allgemein",
                         .group_id = channelGroup,
                         .is_master = true})
                   .id;
      // Group and master channel refer to each other. The group had to be added first, so its half
      // of the link can only be filled in once the master has an id.
      store.find(channelGroup)->master_channel_id = master;
      proben = store
                   .add({.type = "channel",
                         .name = "Proben",
                         .group_id = channelGroup,
                         .master_channel_id = master})
                   .id;
    });
  }
  ChatWorld chat;
  // These stay 0 only until the constructor's body has run; the cases use them to address the
  // group and its channels.
  std::int64_t channelGroup = 0, master = 0, proben = 0;
};

// Three unread replies of Ben to Anna in their direct chat.
void addThreeUnreadReplies(ChatWorld& chat) {
  auto& w = chat.world;
  w.server.state().with([&](StateData& data) {
    // Without read_at the entries count as unread. Without message_id they have no text to quote,
    // which aFailedMarkAllPassesZeroThenTheRealCount relies on when it expects three empty
    // excerpts.
    for (int i = 0; i < 3; ++i)
      data.area<ActivityData>().add_activity({.user_id = w.anna.id,
                                              .type = "reply",
                                              .actor_id = w.ben.id,
                                              .conversation_id = w.direct_anna_ben});
  });
}

// Each case builds its own chat world, so request counts and unread numbers don't carry over from
// one case to the next. Where a case expects that nothing happens, it calls settle first, so that
// a stray request would have had time to show up in the count.
class FindingSheetsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this once, before the first case. The variable has to be set before any session or
  // model exists, so that whatever is looked up through XDG_CONFIG_HOME lands in the temporary
  // folder and not in the user's own configuration.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  // ---- search ----

  void fastTypingAsksOncePerPause() {
    ChatWorld chat;
    chat.add(chat.world.group, chat.world.ben, "Wanderung am Samstag", kNoon - 600);
    auto anna = chat.signIn(kAnnaToken);
    SearchModel model(anna.get(), chat.clock);
    watch(model.resultList());
    // Time moves only through advance, so "W" and "Wa" both fall at 0 ms and "Wan" at 200 ms. The
    // pause of 350 ms must count from the last change and therefore end at 550 ms.
    model.setQuery("W");
    model.setQuery("Wa");
    chat.clock->advance(200ms);
    model.setQuery("Wan");
    // Now at 549 ms. A pause still counted from "Wa" would have ended at 350 ms and its request
    // would be in the log by now; the zero below shows that typing starts the pause anew.
    chat.clock->advance(349ms);
    settle(*anna);
    QCOMPARE(chat.requests("search"), std::size_t{0});
    // The last millisecond completes the pause. The search starts inside advance itself, so
    // isSearching can be checked at once, without running the event loop.
    chat.clock->advance(1ms);
    QVERIFY(model.isSearching());
    QTRY_VERIFY(!model.isSearching());
    QCOMPARE(chat.requests("search"), std::size_t{1});
    const auto sent = chat.server().requests().for_action("messenger-external", "search").back();
    QCOMPARE(sent.param("query"), std::optional<std::string>("Wan"));
    QCOMPARE(sent.param("limit"), std::optional<std::string>("50"));
    QVERIFY(model.searched());
    QCOMPARE(column(model.resultList(), "body"), QStringList{"Wanderung am Samstag"});
    QCOMPARE(column(model.resultList(), "convName"), QStringList{"Wanderfreunde"});

    // Back to one character: the list empties, the hint shows, no empty state.
    model.setQuery(" W ");
    QVERIFY(model.showsTooShortHint());
    QCOMPARE(model.resultList()->count(), 0);
    QVERIFY(!model.searched());
    // Well beyond the 350 ms pause: a query that is too short must not leave a search waiting, so
    // the count stays at the one request from before.
    chat.clock->advance(1s);
    settle(*anna);
    QCOMPARE(chat.requests("search"), std::size_t{1});
  }

  void twoCharactersAreCountedAsTheUserSeesThem_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<bool>("searches");
    // An em space in front and a tab behind; both are trimmed, which leaves a single letter.
    QTest::newRow("one letter with spaces") << "\u2003x\t" << true << false;
    // Two code points that are drawn as one character, so the length of the string would wrongly
    // allow a search.
    QTest::newRow("e and a combining accent") << "e\u0301" << true << false;
    // Three emoji held together by two joiners: five code points and eight UTF-16 units, yet one
    // character on screen.
    QTest::newRow("a family emoji")
        << "\U0001F468\u200D\U0001F469\u200D\U0001F467" << true << false;
    QTest::newRow("two letters") << " ab " << false << true;
    // After trimming nothing is left. That counts as an empty field, not as a query that is too
    // short, so there is neither a hint nor a search.
    QTest::newRow("spaces only") << "   " << false << false;
  }
  void twoCharactersAreCountedAsTheUserSeesThem() {
    QFETCH(QString, query);
    QFETCH(bool, hint);
    QFETCH(bool, searches);
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    SearchModel model(anna.get(), chat.clock);
    model.setQuery(query);
    QCOMPARE(model.showsTooShortHint(), hint);
    // Return searches at once but doesn't cancel the pause that setQuery began. Moving the clock
    // on by 350 ms therefore sends the same query again, which makes two requests for "ab".
    model.submit();
    chat.clock->advance(350ms);
    settle(*anna);
    // Return and the pause: two searches, or none.
    QCOMPARE(chat.requests("search"), std::size_t{searches ? 2u : 0u});
    // Checks the first request, the one from Return: the spaces around " ab " are gone before the
    // query is sent.
    if (searches)
      QCOMPARE(
          chat.server().requests().for_action("messenger-external", "search")[0].param("query"),
          std::optional<std::string>("ab"));
  }

  void aFailedSearchKeepsTheHitsAndOverlapsEndWithTheLastAnswer() {
    ChatWorld chat;
    auto& w = chat.world;
    chat.add(w.direct_anna_ben, w.ben, "Kuchen mitbringen", kNoon - 900);
    chat.add(w.group, w.ben, "Route steht", kNoon - 600);
    auto anna = chat.signIn(kAnnaToken);
    SearchModel model(anna.get(), chat.clock);
    model.setQuery("Kuchen");
    model.submit();
    QTRY_VERIFY(model.searched());
    // A direct chat has no name: no "· name" part.
    QCOMPARE(column(model.resultList(), "convName"), QStringList{""});
    QCOMPARE(column(model.resultList(), "userName"), QStringList{"Ben Keller"});

    // The refusal is used up by one request, so the later searches in this case are answered
    // normally again.
    chat.refuse("search");
    model.setQuery("Kuchenx");
    model.submit();
    QVERIFY(!model.hasErrorMessage() || model.isSearching());
    QTRY_VERIFY(!model.isSearching());
    QVERIFY(model.hasErrorMessage());
    // The row still belongs to the earlier query "Kuchen" although the field now says "Kuchenx": a
    // failed search leaves the rows alone.
    QCOMPARE(column(model.resultList(), "body"), QStringList{"Kuchen mitbringen"});

    // The slow first answer arrives last and wins.
    w.server.script_action("messenger-external", "search", {.delay = 400ms, .times = 1});
    // The delay applies to one request only. Waiting until the log has grown by one makes sure
    // that "Route" has taken it before "Kuchen" is sent; otherwise the two could reach the server
    // in the other order and the wrong one would be slow.
    const auto logged = w.server.requests().size();
    model.setQuery("Route");
    model.submit();
    QVERIFY(!model.hasErrorMessage());  // cleared when a search starts
    QVERIFY(w.server.requests().wait_for_size(logged + 1, 5s));
    model.setQuery("Kuchen");
    model.submit();
    settle(*anna);
    QTRY_COMPARE(column(model.resultList(), "body"), QStringList{"Route steht"});
  }

  // ---- activity ----

  void theFeedShowsOnePageAndReportsTheUnreadCount() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto message = chat.add(w.group, w.ben, "Hallo @Anna", kNoon - 60);
    // The first four kinds have a verb of their own; "umfrage" stands for a kind the table doesn't
    // know.
    const char* kinds[] = {"mention", "reply", "reaction", "thread_reply", "umfrage"};
    w.server.state().with([&](StateData& data) {
      // Entries 0 to 49 are unread and 50 to 54 read, all with the same time. The page holds 50 of
      // the 55 rows. The newest entry is number 54, and 54 % 5 = 4 makes it "umfrage"; the verbs
      // checked below then run through the kinds backwards.
      for (int i = 0; i < 55; ++i)
        data.area<ActivityData>().add_activity(
            {.user_id = w.anna.id,
             .type = kinds[i % 5],
             .actor_id = w.ben.id,
             .message_id = message,
             .conversation_id = w.group,
             .read_at = i < 50 ? std::nullopt : std::optional<std::string>("x"),
             .created_at = "2024-05-08 11:00:00"});
    });
    auto anna = chat.signIn(kAnnaToken);
    std::vector<std::int64_t> reported;
    // Held by pointer so that the case can destroy the model while requests are under way. The
    // callback writes to reported, which is declared earlier and so outlives the model.
    auto model = std::make_unique<ActivityModel>(
        anna.get(), [&](std::int64_t count) { reported.push_back(count); });
    watch(model->activityList());
    model->load();
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(model->activityList()->count(), 50);
    QCOMPARE(reported, std::vector<std::int64_t>{50});
    QVERIFY(model->hasUnread());
    const auto first = model->activityList()->get(0);  // the newest
    QCOMPARE(first.value("actorName").toString(), QString("Ben Keller"));
    QCOMPARE(first.value("conversationId").toLongLong(), w.group);
    QCOMPARE(first.value("conversationName").toString(), QString("Wanderfreunde"));
    QCOMPARE(first.value("messageBody").toString(), QString("Hallo @Anna"));
    QCOMPARE(first.value("time").toString(), tavrin_app::listenZeitLang("2024-05-08 11:00:00"));
    // The unknown kind shows itself.
    QCOMPARE(column(model->activityList(), "verb").mid(0, 5),
             (QStringList{"umfrage", "im Thread geantwortet", "hat reagiert", "hat geantwortet",
                          "hat dich erwähnt"}));

    // Opening marks read in the background, also when the sheet is gone at once.
    const auto opened = model->activityList()->get(1).value("id").toLongLong();
    model->markOpened(opened);
    // A load that finishes after the sheet closed still reports its count.
    model->load();
    // Closes the sheet with the mark and the second load still unanswered. Neither may depend on
    // the model being alive.
    model.reset();
    settle(*anna);
    const auto marks = w.server.requests().for_action("messenger-external", "activity_mark_read");
    QCOMPARE(marks.size(), std::size_t{1});
    QCOMPARE(nlohmann::json::parse(marks[0].body).at("activity_id").get<std::int64_t>(), opened);
    // One count from each of the two loads. Marking a single entry as read reports nothing by
    // itself.
    QCOMPARE(reported.size(), std::size_t{2});
    QVERIFY(reported.back() == 49 || reported.back() == 50);  // the mark may land first
  }

  // Mark-all changed the server: its count and the reload's reach the dot
  // also when the sheet closed before the answer came.
  void markAllFinishesAfterTheSheetClosed_data() {
    QTest::addColumn<bool>("refused");
    // The counts in the order they are reported: 3 from the first load, 0 from mark-all, then what
    // the reload finds. The 0 is passed on even when the server refuses; the reload then puts the
    // 3 back.
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("marked") << false << QList<qint64>{3, 0, 0};
    QTest::newRow("refused") << true << QList<qint64>{3, 0, 3};
  }
  void markAllFinishesAfterTheSheetClosed() {
    QFETCH(bool, refused);
    QFETCH(QList<qint64>, expected);
    ChatWorld chat;
    addThreeUnreadReplies(chat);
    auto anna = chat.signIn(kAnnaToken);
    std::vector<std::int64_t> reported;
    auto model = std::make_unique<ActivityModel>(
        anna.get(), [&](std::int64_t count) { reported.push_back(count); });
    model->load();
    QTRY_VERIFY(!model->isLoading());
    if (refused) chat.refuse("activity_mark_read");
    model->markAll();
    // No event loop runs between markAll and this line, so the answer can only be handled after
    // the model is gone. The reload that follows has to start without it too.
    model.reset();
    settle(*anna);
    QCOMPARE(QList<qint64>(reported.begin(), reported.end()), expected);
  }

  void aFailedMarkAllPassesZeroThenTheRealCount() {
    ChatWorld chat;
    addThreeUnreadReplies(chat);
    auto anna = chat.signIn(kAnnaToken);
    std::vector<std::int64_t> reported;
    ActivityModel model(anna.get(), [&](std::int64_t count) { reported.push_back(count); });
    model.load();
    QTRY_VERIFY(!model.isLoading());
    // No excerpt without a message.
    QCOMPARE(column(model.activityList(), "messageBody"), (QStringList{"", "", ""}));

    chat.refuse("activity_mark_read");
    model.markAll();
    // The third count comes from the reload after the refused mark-all. The case then waits for
    // loading to end before it looks at the error state.
    QTRY_COMPARE(reported.size(), std::size_t{3});
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(reported, (std::vector<std::int64_t>{3, 0, 3}));
    // A refused mark-all shows no text; the user notices it only by the unread count coming back.
    QVERIFY(!model.hasErrorMessage());

    // The refusal is spent, so this time the entries really are marked: 0 from mark-all and 0
    // again from the reload are added to the list.
    model.markAll();
    QTRY_COMPARE(reported.size(), std::size_t{5});
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(reported, (std::vector<std::int64_t>{3, 0, 3, 0, 0}));
    QVERIFY(!model.hasUnread());

    // A failed load shows its text, keeps the rows and reports nothing.
    chat.refuse("activity");
    model.load();
    QTRY_VERIFY(!model.isLoading());
    QVERIFY(model.hasErrorMessage());
    QCOMPARE(model.activityList()->count(), 3);
    QCOMPARE(reported.size(), std::size_t{5});
  }

  // ---- channels ----

  void channelRightsComeFromTheGroupRecord_data() {
    // A QVariant, so that "no role" can be told apart from an empty text; an invalid one becomes
    // nullopt in the record.
    QTest::addColumn<QVariant>("myRole");
    QTest::addColumn<bool>("canManage");
    QTest::addColumn<bool>("canEnable");
    QTest::newRow("admin") << QVariant("admin") << true << true;
    QTest::newRow("moderator") << QVariant("moderator") << true << false;
    // The role is compared letter by letter, so "Admin" doesn't give the right that "admin" does.
    QTest::newRow("Admin otherwise written") << QVariant("Admin") << false << false;
    QTest::newRow("no role") << QVariant() << false << false;
  }
  void channelRightsComeFromTheGroupRecord() {
    QFETCH(QVariant, myRole);
    QFETCH(bool, canManage);
    QFETCH(bool, canEnable);
    ChannelWorld cw;
    auto anna = cw.chat.signIn(kAnnaToken);
    auto group = cw.chat.conversation(*anna, cw.channelGroup);
    // Only this local copy of the record is changed. On the server Anna remains the group's admin,
    // so the load below finds both channels in each row, while the rights follow the record handed
    // to the model.
    group.myRole = myRole.isNull() ? std::nullopt : std::optional(myRole.toString().toStdString());
    group.canManageParticipants = canManage;
    ChannelsModel model(anna.get(), group);
    watch(model.channelList());
    // The two rights have separate sources: canEnable follows the role, canManage the record's
    // canManageParticipants. The moderator row has one without the other.
    QCOMPARE(model.canEnable(), canEnable);
    QCOMPARE(model.canManage(), canManage);
    model.load();
    QTRY_COMPARE(model.channelList()->count(), 2);
    QVERIFY(!model.isLoading());
    QCOMPARE(column(model.channelList(), "title"), (QStringList{"Allgemein", "Proben"}));
    // The master channel can never be deleted.
    QCOMPARE(column(model.channelList(), "deletable"),
             (QStringList{"false", canManage ? "true" : "false"}));
  }

  void channelsAreTurnedOnCreatedAndDeleted() {
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    ChannelsModel model(anna.get(), chat.conversation(*anna, w.group));
    QVERIFY(!model.channelsEnabled());
    // Signing in and fetching the record may already have asked for conversations, so later counts
    // are compared with this number and not with zero.
    const auto details = chat.requests("conversation");
    model.load();
    settle(*anna);
    QCOMPARE(chat.requests("conversation"), details);  // nothing while channels are off
    QVERIFY(!model.isLoading());

    chat.refuse("group_enable_channels");
    model.enableChannels();
    // True as soon as the call returns, before any answer, so a view can block further input at
    // once.
    QVERIFY(model.working());
    QTRY_VERIFY(!model.working());
    QVERIFY(model.hasErrorMessage());
    QVERIFY(!model.channelsEnabled());

    model.enableChannels();
    // The list was empty because the load above was skipped. The one row appears without a call to
    // load here: the model fetches the channels itself once they are on.
    QTRY_COMPARE(model.channelList()->count(), 1);
    QVERIFY(model.channelsEnabled());
    QVERIFY(model.hasErrorMessage());  // nothing clears it

    // Only white space: the name is empty after trimming and no request goes out.
    model.create(" \t ");
    settle(*anna);
    QCOMPARE(chat.requests("channel_create"), std::size_t{0});
    // A no-break space counts as white space as well, so the server receives just "Technik".
    model.create("\u00a0 Technik  ");
    QTRY_COMPARE(model.channelList()->count(), 2);
    const auto body = nlohmann::json::parse(
        w.server.requests().for_action("messenger-external", "channel_create").back().body);
    QCOMPARE(body.at("name").get<std::string>(), std::string("Technik"));
    QCOMPARE(body.at("channel_type").get<std::string>(), std::string("standard"));

    // A refused deletion says nothing; the reload shows the channel still there.
    const auto technik = model.channelList()->get(1).value("id").toLongLong();
    // Lets the reload after the creation finish first; a late request would otherwise be counted
    // as the one the deletion causes.
    settle(*anna);
    const auto before = chat.requests("conversation");
    chat.refuse("channel_delete");
    model.deleteChannel(technik);
    QTRY_VERIFY(!model.working());
    settle(*anna);
    // Exactly one reload, although the deletion was refused; it brings back the same two rows.
    QCOMPARE(chat.requests("conversation"), before + 1);
    QCOMPARE(model.channelList()->count(), 2);
    // With the refusal used up the same deletion goes through, and only the first channel remains.
    model.deleteChannel(technik);
    QTRY_COMPARE(model.channelList()->count(), 1);
  }

  void onlyALiveChangeOfThisGroupReloads() {
    ChannelWorld cw;
    auto& chat = cw.chat;
    auto anna = chat.signIn(kAnnaToken);
    // The live connection has to stand before events are emitted, or the case would wait for a
    // reload that no event could cause.
    QVERIFY(goLive(*anna, chat.server(), kAnnaToken));
    ChannelsModel model(anna.get(), chat.conversation(*anna, cw.channelGroup));
    model.load();
    QTRY_COMPARE(model.channelList()->count(), 2);
    settle(*anna);
    const auto before = chat.requests("conversation");
    // The event of the other group goes out first. If it caused a reload too, the total would end
    // at before + 2 and not at before + 1.
    chat.server().emit_event("messenger-channel-created",
                             {{"group_id", chat.world.group}, {"channel_id", 999}});
    chat.server().emit_event("messenger-channel-deleted",
                             {{"group_id", cw.channelGroup}, {"channel_id", cw.proben}});
    QTRY_COMPARE(chat.requests("conversation"), before + 1);
    // The wait above stops as soon as the first reload is counted. Settling and comparing once
    // more catches a second one that comes late.
    settle(*anna);
    QCOMPARE(chat.requests("conversation"), before + 1);
    anna->stopLive();
  }

 private:
  // A member, so the folder lasts through all cases; it is removed together with the test object.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(FindingSheetsTest)

}  // namespace finding_sheets_test

#include "finding_sheets_test.moc"
