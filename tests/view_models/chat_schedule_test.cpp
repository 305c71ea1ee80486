// Scheduled messages of the chat over the real core and the stand-in server:
// the list's order, scheduling the draft with its staged files, staging
// through the bounded reader, cancelling, moving and rewriting, and the texts
// the schedule sheets show.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "chat/schedule_texts.hpp"
#include "chat_test_support.hpp"
#include "registered_test.hpp"
#include "server/activity_store.hpp"
#include "server/schedule_delivery.hpp"

namespace chat_schedule_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
namespace b = tavrin_app::binding;
namespace texts = tavrin_app::schedule_texts;
using nlohmann::json;

namespace {

// The server's clock stands an hour before noon, so noon lies ahead.
struct ScheduleChat : ChatWorld {
  // The base constructor has already seeded the world when this body runs. Only the server's
  // schedule clock moves to 11:00 UTC; the ManualClock handed to the models stays at noon.
  ScheduleChat() {
    server().state().with([](StateData& data) { data.area<ScheduleClock>().now = kNoon - 3600; });
  }

  // Writes straight into the server's store, so no request is counted and a model learns of the
  // entry only through loadScheduled. The id returned is the one the store gave it.
  std::int64_t plan(const std::string& body, std::int64_t at) {
    std::int64_t id = 0;
    server().state().with([&](StateData& data) {
      id = data.area<ActivityData>()
               .add_scheduled({.conversation_id = world.direct_anna_ben,
                               .user_id = world.anna.id,
                               .body = body,
                               .scheduled_at = at})
               .id;
    });
    return id;
  }

  // The newest request of the action decides. Without a request the result is a null value, and an
  // unreadable body gives a discarded one instead of an exception. Calling value() on either
  // throws, so a request that was never sent cannot pass for one with an empty field.
  json lastBody(const char* action) {
    const auto sent = server().requests().for_action("messenger-external", action);
    return sent.empty() ? json() : json::parse(sent.back().body, nullptr, false);
  }
};

// Keeps the model's order, so comparing the result checks the sequence as well as the members.
std::vector<std::int64_t> ids(const ChatModel& model) {
  std::vector<std::int64_t> out;
  for (const auto& entry : model.scheduled()) out.push_back(entry.id);
  return out;
}

QDateTime atMs(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// Each slot that talks to the server builds its own ScheduleChat, so entries, request counts and
// scripted failures never carry over. Only the two temporary folders and the environment are
// shared.
class ChatScheduleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    QVERIFY(files_.isValid());
    // The environment is set once, before the first session or model exists, so configuration
    // looked up through this variable lands in the temporary folder.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again. The last test depends on it: it expects noon UTC to be
    // shown as 14:00.
    tzset();
  }

  void theListRunsBySendTimeAndEqualTimesKeepTheirOrder() {
    ScheduleChat chat;
    // The latest entry is planned first on purpose: a list in order of creation would read late,
    // first, second and fail the comparison below.
    const auto late = chat.plan("spät", kNoon + 600);
    const auto first = chat.plan("eins", kNoon);
    const auto second = chat.plan("zwei", kNoon);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    model->loadScheduled();
    settle(*anna);
    QCOMPARE(ids(*model), (std::vector<std::int64_t>{first, second, late}));

    // Another sort (after an edit) keeps the two of noon as they were.
    model->rescheduleOrEditValues(late, std::nullopt, QString("später"));
    settle(*anna);
    QCOMPARE(ids(*model), (std::vector<std::int64_t>{first, second, late}));
    QCOMPARE(model->scheduled().back().body, "später");

    // Neither time nor text: the server is still asked.
    model->rescheduleOrEditValues(first, std::nullopt, std::nullopt);
    settle(*anna);
    // One request came from the new text of the late entry and one from the call without any
    // change.
    QCOMPARE(chat.requests("schedule_update"), std::size_t{2});
    // An entry the server does not know: it is asked, refuses, the refusal is
    // shown and the list stays as it was.
    model->rescheduleOrEditValues(9999, atMs(kNoon * 1000), std::nullopt);
    settle(*anna);
    QCOMPARE(chat.requests("schedule_update"), std::size_t{3});
    QVERIFY(model->hasErrorMessage());
    QCOMPARE(ids(*model), (std::vector<std::int64_t>{first, second, late}));
  }

  void aFailedLoadEmptiesTheShownList() {
    ScheduleChat chat;
    chat.plan("eins", kNoon);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    model->loadScheduled();
    settle(*anna);
    // The list must hold something first, or its being empty after the failed load would prove
    // nothing.
    QCOMPARE(model->scheduled().size(), std::size_t{1});
    chat.refuse("scheduled_messages");
    model->loadScheduled();
    settle(*anna);
    QVERIFY(model->scheduled().empty());
    // A failed load is silent: the list is emptied, but no error is put before the user.
    QVERIFY(!model->hasErrorMessage());
  }

  void scheduleSendTakesTheTrimmedDraftInWholeSeconds() {
    ScheduleChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);

    // Only blanks: nothing happens, the draft stays as typed.
    model->setDraft(" \n\t ");
    QVERIFY(!model->canSchedule());
    model->scheduleSend(atMs(kNoon * 1000));
    settle(*anna);
    QCOMPARE(model->draft(), " \n\t ");
    QCOMPARE(chat.requests("schedule_create"), std::size_t{0});

    model->setDraft("  Guten Morgen \n");
    QVERIFY(model->canSchedule());
    // The 900 milliseconds are cut off, not rounded: 1715169600900 becomes 1715169600, where
    // rounding would send 1715169601.
    model->scheduleSend(atMs(kNoon * 1000 + 900));  // 12:00:00.9
    // Checked before settle, so it is scheduleSend itself that empties the draft, not the server's
    // answer.
    QCOMPARE(model->draft(), QString());
    settle(*anna);
    const json sent = chat.lastBody("schedule_create");
    // Comparing the dumped JSON also pins the type: a string would show its quotes and a floating
    // value its decimal point.
    QCOMPARE(sent.value("scheduled_at", json()).dump(), std::to_string(kNoon));
    QCOMPARE(sent.value("body", ""), "Guten Morgen");
    QCOMPARE(model->scheduled().size(), std::size_t{1});
    QCOMPARE(model->scheduled().front().scheduledAt, kNoon);
  }

  void aFailedCreateGivesBackTextAndFilesButNotTheReplyTarget() {
    ScheduleChat chat;
    const auto earlier =
        chat.add(chat.world.direct_anna_ben, chat.world.ben, "Frage?", kNoon - 7200);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    QVERIFY(loaded(*model));
    const QString path = files_.filePath("notiz.txt");
    {
      // The block ends the life of the QFile, which flushes and closes it before staging reads the
      // path.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("Einkaufsliste");
    }
    model->stageScheduleAttachment(QUrl::fromLocalFile(path));
    // Staging is reported as soon as the call returns; the file itself appears in the list only
    // once the task has finished.
    QVERIFY(model->isStaging());
    settle(*anna);
    QVERIFY(!model->isStaging());
    QCOMPARE(model->scheduleStaged().size(), std::size_t{1});
    QCOMPARE(model->scheduleStaged().front().originalName, "notiz.txt");

    model->replyTo(earlier);
    model->setDraft("  Antwort  ");
    chat.refuse("schedule_create");
    model->scheduleSend(atMs((kNoon + 60) * 1000));
    // Files and reply target leave the model at once, before the outcome is known. The failure
    // then has to bring the files back, while the reply target stays gone although the request
    // carried it.
    QVERIFY(model->scheduleStaged().empty());
    QVERIFY(!model->replyingTo());
    settle(*anna);
    QCOMPARE(chat.lastBody("schedule_create").value("reply_to_id", json()).dump(),
             std::to_string(earlier));
    QVERIFY(model->hasErrorMessage());
    // What comes back is the trimmed text that was sent, not the draft as typed with its blanks.
    QCOMPARE(model->draft(), "Antwort");
    QCOMPARE(model->scheduleStaged().size(), std::size_t{1});
    QVERIFY(!model->replyingTo());

    // Only the staged file: scheduled with an empty text.
    model->setDraft("");
    QVERIFY(model->canSchedule());
    // The refusal was scripted for a single request, so this second attempt is answered normally.
    // It sends the file that the failure had put back.
    model->scheduleSend(atMs((kNoon + 60) * 1000));
    settle(*anna);
    QCOMPARE(model->scheduled().size(), std::size_t{1});
    QCOMPARE(model->scheduled().front().body, "");
    QCOMPARE(model->scheduled().front().attachments.size(), std::size_t{1});
  }

  void aFileOverTheLimitIsNeitherReadNorSent() {
    ScheduleChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString path = files_.filePath("gross.bin");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(26'214'401));  // sparse: no data is written
    }
    // Drops what signing in and opening the chat may have sent, so the counts of zero below speak
    // about staging alone.
    chat.server().requests().clear();
    model->stageScheduleAttachment(QUrl::fromLocalFile(path));
    settle(*anna);
    QVERIFY(!model->isStaging());
    QCOMPARE(chat.server().requests().size(), std::size_t{0});
    QVERIFY(model->errorMessage().contains("gross.bin"));
    QVERIFY(model->scheduleStaged().empty());

    model->stageScheduleAttachment(QUrl::fromLocalFile(files_.filePath("fehlt.txt")));
    settle(*anna);
    QCOMPARE(model->errorMessage(), "Datei konnte nicht gelesen werden.");
    QCOMPARE(chat.server().requests().size(), std::size_t{0});
  }

  void aCancelRemovesTheEntryEvenWhenTheServerRefuses() {
    ScheduleChat chat;
    const auto id = chat.plan("eins", kNoon);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    model->loadScheduled();
    settle(*anna);
    // The connection is dropped for one cancel only, so the model gets no answer to it and the
    // later load works again.
    chat.server().script_action("messenger-external", "schedule_cancel",
                                {.drop_connection = true, .times = 1});
    model->cancelScheduled(id);
    settle(*anna);
    // The entry disappears whatever the outcome of the request, and the failure is not reported.
    QVERIFY(model->scheduled().empty());
    QVERIFY(!model->hasErrorMessage());
    // The server still has it: the next load brings it back.
    model->loadScheduled();
    settle(*anna);
    QCOMPARE(ids(*model), std::vector<std::int64_t>{id});
  }

  void theSheetsTexts_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("attachments");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << "Hallo" << 0 << "Hallo";
    // Any text hides the number of files; the count is shown only when the body is empty.
    QTest::newRow("text wins") << "Hallo" << 2 << "Hallo";
    QTest::newRow("empty") << "" << 0 << "(leer)";
    QTest::newRow("one file") << "" << 1 << "📎 1 Anhang/Anhänge";
    QTest::newRow("three files") << "" << 3 << "📎 3 Anhang/Anhänge";
  }

  void theSheetsTexts() {
    QFETCH(QString, body);
    QFETCH(int, attachments);
    QFETCH(QString, shown);
    b::FfiScheduledMessage entry{};
    entry.body = body.toStdString();
    // Only the number of attachments matters to the text, so default ones are enough.
    entry.attachments.resize(static_cast<std::size_t>(attachments));
    QCOMPARE(texts::displayBody(entry), shown);
  }

  void canScheduleAndTheTime() {
    // Blanks alone do not count as text, but a single staged file makes up for that.
    QVERIFY(!texts::canSchedule(" \n ", 0));
    QVERIFY(texts::canSchedule(" \n ", 1));
    QVERIFY(texts::canSchedule("a", 0));
    QCOMPARE(texts::wholeSeconds(kNoon * 1000 + 999), kNoon);
    // 2024-05-08 12:00 UTC is 14:00 in Berlin (summer time).
    QCOMPARE(texts::formatSchedule(kNoon), "08.05.2024, 14:00");
  }

 private:
  QTemporaryDir config_;
  QTemporaryDir files_;
};

}  // namespace

TAVRIN_TEST_MAIN(ChatScheduleTest)

}  // namespace chat_schedule_test

#include "chat_schedule_test.moc"
