// The thread model over the real core and the stand-in server: the one page
// of replies, sending with its blank and failed drafts, the live reload of
// this thread only, a reply that arrives twice, reactions on replies and on
// the root, deletions, and a late load that replaces the list.
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "chat/thread_model.hpp"
#include "chat_test_support.hpp"
#include "registered_test.hpp"

namespace thread_model_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ThreadModel;
namespace ev = tavrin_app::chat_events;

namespace {

struct ThreadWorld : ChatWorld {
  // A root message of Ben in the group.
  std::int64_t root = add(world.group, world.ben, "Wer kommt mit?", kNoon - 3600);

  std::int64_t reply(const User& author, const std::string& body,
                     std::vector<StoredReaction> reactions = {}) {
    std::int64_t id = 0;
    world.server.state().with([&](StateData& data) {
      auto& store = data.area<MessageData>();
      store.find(root)->thread_id = root;
      StoredMessage message{.conversation_id = world.group,
                            .user_id = author.id,
                            .body = body,
                            .created_at = server_time(kNoon - 60),
                            .thread_id = root,
                            .shown_in_channel = false};
      message.reactions = std::move(reactions);
      id = store.add(std::move(message)).id;
    });
    return id;
  }

  std::unique_ptr<ThreadModel> open(SignedInSession& session) {
    auto model = std::make_unique<ThreadModel>(
        &session, session.client()->threadReplies(root, 1, std::nullopt).root);
    new QAbstractItemModelTester(
        model->replies(), QAbstractItemModelTester::FailureReportingMode::QtTest, model->replies());
    return model;
  }

  nlohmann::json lastBody(const char* action) {
    return nlohmann::json::parse(
        world.server.requests().for_action("messenger-external", action).back().body);
  }
};

bool loaded(ThreadModel& model) {
  model.load();
  return QTest::qWaitFor([&] { return !model.isLoading(); }, 10000);
}

std::vector<std::int64_t> replyIds(ThreadModel& model) {
  std::vector<std::int64_t> ids;
  for (const auto& m : model.replies()->messages()) ids.push_back(m.id);
  return ids;
}

// "emoji:giver giver; …" of a message's reactions, by user id.
std::string reactionsOf(const FfiMessage& m) {
  std::string out;
  for (const auto& r : m.reactions) {
    if (!out.empty()) out += "; ";
    out += r.emoji + ":";
    for (std::size_t i = 0; i < r.userIds.size(); ++i)
      out += (i ? " " : "") + std::to_string(r.userIds[i]);
  }
  return out;
}

class ThreadModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void showsTheNewestFiftyRepliesAscendingWithoutPaging() {
    ThreadWorld t;
    std::vector<std::int64_t> seeded;
    for (int i = 0; i < 60; ++i)
      seeded.push_back(
          t.reply(i % 2 ? t.world.anna : t.world.clara, "Antwort " + std::to_string(i)));
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QCOMPARE(model->replies()->count(), 0);                  // opening does not load
    QCOMPARE(t.requests("thread_replies"), std::size_t{1});  // the test's own fetch of the root

    QSignalSpy loading(model.get(), &ThreadModel::isLoadingChanged);
    QVERIFY(loaded(*model));
    QCOMPARE(loading.count(), 2);
    QCOMPARE(replyIds(*model), std::vector<std::int64_t>(seeded.begin() + 10, seeded.end()));
    const auto request =
        t.world.server.requests().for_action("messenger-external", "thread_replies").back();
    QCOMPARE(request.param("message_id"), std::optional(std::to_string(t.root)));
    QCOMPARE(request.param("limit"), std::optional(std::string("50")));
    QCOMPARE(request.param("before_id"), std::nullopt);
    QCOMPARE(model->replies()->get(0).value("isOwn").toBool(), false);  // Clara's
    QCOMPARE(model->replies()->get(1).value("isOwn").toBool(), true);   // Anna's
    QCOMPARE(model->rootMap().value("id").toLongLong(), t.root);
    QCOMPARE(model->rootMap().value("isOwn").toBool(), false);
    QVERIFY(!model->hasErrorMessage());

    // A failed load keeps the list and tells why.
    t.refuse("thread_replies");
    QVERIFY(loaded(*model));
    QVERIFY(model->hasErrorMessage());
    QCOMPARE(model->replies()->count(), 50);
  }

  void sendingTrimsAndAFailureGivesTheTrimmedTextBack_data() {
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("alsoToChannel");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("sent");  // empty: nothing is sent
    QTest::newRow("blank") << " \n\t " << false << false << QString();
    QTest::newRow("trimmed") << "  Ich komme\n mit \n" << false << false << "Ich komme\n mit";
    QTest::newRow("also into the channel") << "Ja" << true << false << "Ja";
    QTest::newRow("refused") << "\n Bin dabei  " << true << true << "Bin dabei";
  }

  void sendingTrimsAndAFailureGivesTheTrimmedTextBack() {
    QFETCH(QString, draft);
    QFETCH(bool, alsoToChannel);
    QFETCH(bool, fails);
    QFETCH(QString, sent);
    ThreadWorld t;
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QVERIFY(loaded(*model));
    if (fails) t.refuse("thread_reply");

    model->setAlsoToChannel(alsoToChannel);
    model->setDraft(draft);
    model->send();
    if (sent.isEmpty()) {
      settle(*anna);
      QCOMPARE(model->draft(), draft);
      QCOMPARE(t.requests("thread_reply"), std::size_t{0});
      return;
    }
    QCOMPARE(model->draft(), QString());
    // What is typed meanwhile gives way to the text that failed.
    model->setDraft("Nebenbei");
    settle(*anna);
    const auto body = t.lastBody("thread_reply");
    QCOMPARE(QString::fromStdString(body.at("body").get<std::string>()), sent);
    QCOMPARE(body.at("also_send_to_channel").get<bool>(), alsoToChannel);
    QCOMPARE(body.at("message_id").get<std::int64_t>(), t.root);
    QCOMPARE(model->alsoToChannel(), alsoToChannel);  // never reset
    if (fails) {
      QVERIFY(model->hasErrorMessage());
      QCOMPARE(model->draft(), sent);
      QCOMPARE(model->replies()->count(), 0);
    } else {
      QVERIFY(!model->hasErrorMessage());
      QCOMPARE(model->draft(), QString("Nebenbei"));
      QCOMPARE(model->replies()->count(), 1);
      QCOMPARE(QString::fromStdString(model->replies()->messages().back().body), sent);
    }
  }

  // The root's reply count in the sheet grows with the replies that arrive
  // after the sheet was opened; it never drops below the count it came with.
  void theRootsCountFollowsTheReplies() {
    ThreadWorld t;
    t.reply(t.world.clara, "Ich");
    t.reply(t.world.clara, "Ich auch");
    auto anna = t.signIn(kAnnaToken);
    auto root = anna->client()->threadReplies(t.root, 1, std::nullopt).root;
    root.threadCount = 0;  // opened before the replies came
    ThreadModel model(anna.get(), root);
    QSignalSpy rootChanged(&model, &ThreadModel::rootChanged);
    QVERIFY(loaded(model));
    QCOMPARE(model.rootMap().value("threadCount").toLongLong(), 2);
    QVERIFY(rootChanged.count() >= 1);
    model.setDraft("Ich komme");
    model.send();
    QTRY_COMPARE(model.replies()->count(), 3);
    QCOMPARE(model.rootMap().value("threadCount").toLongLong(), 3);

    root.threadCount = 9;  // the server knows more than one page shows
    ThreadModel many(anna.get(), root);
    QVERIFY(loaded(many));
    QCOMPARE(many.rootMap().value("threadCount").toLongLong(), 9);
  }

  // Only a new reply of this thread reloads; the user's own reply reloads
  // too, and then its send result does not add it a second time.
  void liveRepliesOfThisThreadReloadAndShowEachReplyOnce() {
    ThreadWorld t;
    const auto other = t.add(t.world.group, t.world.clara, "Andere Frage", kNoon - 1800);
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QVERIFY(loaded(*model));
    const auto loads = [&] { return t.requests("thread_replies"); };
    const auto before = loads();

    emit anna->chatEvents(ev::ThreadReply{t.world.group, other, 99});
    emit anna->chatEvents(ev::Edited{t.world.group, t.root, "anders"});
    emit anna->chatEvents(ev::Reaction{t.world.group, t.root, t.world.ben.id, "👍", "add"});
    emit anna->chatEvents(ev::Deleted{t.world.group, t.root});
    settle(*anna);
    QCOMPARE(loads(), before);
    QCOMPARE(model->rootMessage().body, std::string("Wer kommt mit?"));

    const auto fromBen = t.reply(t.world.ben, "Ich!");
    emit anna->chatEvents(ev::ThreadReply{t.world.group, t.root, fromBen});
    QVERIFY(model->isLoading());
    settle(*anna);
    QCOMPARE(loads(), before + 1);
    QCOMPARE(replyIds(*model), std::vector<std::int64_t>{fromBen});

    // Over the real live connection: the answer to the send comes late, the
    // event's reload brings the reply first.
    QVERIFY(goLive(*anna, t.server(), kAnnaToken));
    t.server().script_action("messenger-external", "thread_reply",
                             {.delay = std::chrono::milliseconds(400), .times = 1});
    model->setDraft("Ich auch");
    model->send();
    QTRY_COMPARE(model->replies()->count(), 2);
    QCOMPARE(loads(), before + 2);
    settle(*anna);
    QTRY_COMPARE(t.world.server.requests().for_action("messenger-external", "thread_reply").size(),
                 std::size_t{1});
    QTest::qWait(600);  // the delayed answer arrives and is dropped as known
    settle(*anna);
    QCOMPARE(model->replies()->count(), 2);
    QCOMPARE(model->replies()->messages().back().body, std::string("Ich auch"));
  }

  void reactionsToggleTheUsersOwnOnReplies_data() {
    QTest::addColumn<QString>("before");  // emoji:users as in reactionsOf, a = Anna, b = Ben
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");
    QTest::newRow("new") << ""
                         << "🎉"
                         << "add"
                         << "🎉:a";
    QTest::newRow("join others") << "👍:b"
                                 << "👍"
                                 << "add"
                                 << "👍:b a";
    QTest::newRow("another emoji") << "👍:b"
                                   << "🎉"
                                   << "add"
                                   << "👍:b; 🎉:a";
    QTest::newRow("only giver leaves") << "👍:a; 🎉:b"
                                       << "👍"
                                       << "remove"
                                       << "🎉:b";
    QTest::newRow("one of several leaves") << "👍:b a"
                                           << "👍"
                                           << "remove"
                                           << "👍:b";
  }

  void reactionsToggleTheUsersOwnOnReplies() {
    QFETCH(QString, before);
    QFETCH(QString, emoji);
    QFETCH(QString, action);
    QFETCH(QString, after);
    ThreadWorld t;
    const auto ids = [&](std::string text) {
      for (auto& [from, to] : {std::pair{"a", t.world.anna.id}, std::pair{"b", t.world.ben.id}}) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;)
          text.replace(at, 1, std::to_string(to));
      }
      return text;
    };
    std::vector<StoredReaction> seeded;
    for (const auto& part : before.split("; ", Qt::SkipEmptyParts)) {
      const auto fields = part.split(':');
      StoredReaction r{.emoji = fields[0].toStdString(), .users = {}};
      for (const auto& who : fields[1].split(' '))
        r.users.push_back(who == "a" ? t.world.anna.id : t.world.ben.id);
      seeded.push_back(r);
    }
    const auto reply = t.reply(t.world.clara, "Bin dabei", seeded);
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QVERIFY(loaded(*model));

    model->react(reply, emoji);
    // Applied at once, before the server answers.
    QCOMPARE(reactionsOf(*model->replies()->find(reply)), ids(after.toStdString()));
    settle(*anna);
    const auto body = t.lastBody("reaction");
    QCOMPARE(body.at("message_id").get<std::int64_t>(), reply);
    QCOMPARE(QString::fromStdString(body.at("emoji").get<std::string>()), emoji);
    QCOMPARE(QString::fromStdString(body.at("action").get<std::string>()), action);
    QVERIFY(!model->hasErrorMessage());
  }

  void aReactionOnTheRootGoesToTheServerOnlyAndARefusalStays() {
    ThreadWorld t;
    const auto reply = t.reply(t.world.ben, "Ja");
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QVERIFY(loaded(*model));

    model->react(t.root, "👍");
    settle(*anna);
    QCOMPARE(t.lastBody("reaction").at("message_id").get<std::int64_t>(), t.root);
    QCOMPARE(t.lastBody("reaction").at("action").get<std::string>(), std::string("add"));
    QVERIFY(model->rootMessage().reactions.empty());
    QVERIFY(model->rootMap().value("reactions").toList().isEmpty());

    t.refuse("reaction");
    model->react(reply, "😂");
    settle(*anna);
    QVERIFY(model->hasErrorMessage());
    QCOMPARE(reactionsOf(*model->replies()->find(reply)),
             "😂:" + std::to_string(t.world.anna.id));  // not rolled back
  }

  void deletingMarksTheReplyDeletedInItsPlace() {
    ThreadWorld t;
    const auto first = t.reply(t.world.anna, "Erste", {{"👍", {t.world.ben.id}}});
    const auto second = t.reply(t.world.ben, "Zweite");
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    QVERIFY(loaded(*model));

    // Someone else's reply: the server refuses, nothing changes.
    model->deleteMessage(second);
    settle(*anna);
    QVERIFY(model->hasErrorMessage());
    QVERIFY(!model->replies()->find(second)->isDeleted);

    model->deleteMessage(first);
    settle(*anna);
    QCOMPARE(replyIds(*model), (std::vector<std::int64_t>{first, second}));
    const auto& gone = *model->replies()->find(first);
    QVERIFY(gone.isDeleted);
    QCOMPARE(gone.body, std::string());
    QVERIFY(gone.reactions.empty());
    QCOMPARE(gone.userId, t.world.anna.id);
    QVERIFY(model->menuEntries(first).isEmpty());
    QCOMPARE(model->menuEntries(second).size(), 2);  // reactions and copy
  }

  // A reply sent before the first load has finished is appended; the load's
  // later result, a page read before the reply existed, replaces the rest of
  // the list but keeps the reply newer than the whole page.
  void aLateLoadKeepsAReplySentWhileItRan() {
    ThreadWorld t;
    const auto earlier = t.reply(t.world.ben, "Früher");
    auto anna = t.signIn(kAnnaToken);
    auto model = t.open(*anna);
    t.server().script_action("messenger-external", "thread_replies",
                             {.delay = std::chrono::milliseconds(500), .times = 1});
    model->load();
    // The page is read before the reply exists; its answer comes later.
    QTRY_COMPARE(t.server().requests().for_action("messenger-external", "thread_replies").size(),
                 std::size_t{1});
    model->setDraft("Schnell");
    model->send();
    QTRY_COMPARE(model->replies()->count(), 1);
    QVERIFY(model->isLoading());
    const auto sent = model->replies()->messages().front().id;
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(replyIds(*model), (std::vector<std::int64_t>{earlier, sent}));
  }

  void startsOnceSessionAndRootAreSet() {
    ThreadWorld t;
    auto anna = t.signIn(kAnnaToken);
    const auto root = anna->client()->threadReplies(t.root, 1, std::nullopt).root;
    ThreadModel model;
    QSignalSpy started(&model, &ThreadModel::startedChanged);
    model.setRootRecord(QVariant::fromValue(root));
    QCOMPARE(started.count(), 0);
    model.setSession(anna.get());
    QCOMPARE(started.count(), 1);
    QCOMPARE(model.currentUserId(), t.world.anna.id);
    QCOMPARE(model.rootMessage().id, t.root);
    // The root never changes once given.
    auto other = root;
    other.id = 1;
    model.setRootRecord(QVariant::fromValue(other));
    QCOMPARE(model.rootMessage().id, t.root);
  }

  // Replies that could not be fetched while the server was away come by
  // themselves once the live connection is back; the draft stays.
  void repliesThatCouldNotLoadComeWhenTheConnectionIsBack() {
    ThreadWorld t;
    const auto first = t.reply(t.world.clara, "Ich!");
    auto anna = t.signIn(kAnnaToken);
    QVERIFY(goLive(*anna, t.world.server, kAnnaToken));
    auto model = t.open(*anna);
    t.world.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!anna->wsConnected(), 10000);
    QVERIFY(loaded(*model));
    QVERIFY(model->loadFailed());
    QVERIFY(model->hasErrorMessage());
    model->setDraft("Ich auch");

    t.world.server.restart();
    QTRY_VERIFY_WITH_TIMEOUT(anna->wsConnected(), 20000);
    QTRY_COMPARE(replyIds(*model), std::vector<std::int64_t>{first});
    QVERIFY(!model->loadFailed());
    QVERIFY(!model->hasErrorMessage());
    QCOMPARE(model->draft(), QString("Ich auch"));
  }

 private:
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(ThreadModelTest)

}  // namespace thread_model_test

#include "thread_model_test.moc"
