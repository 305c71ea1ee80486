// The chat model over the real core and the stand-in server: the first page,
// paging back, the unread divider, the dividers and headers of the rows, the
// user's own actions with their failures, and the quotes above replies.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "chat/chat_dates.hpp"
#include "chat/chat_values.hpp"
#include "chat_test_support.hpp"
#include "registered_test.hpp"

namespace chat_model_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ChatTimeline;

namespace {

// 2024-05-07 09:00:00 UTC, the day before kNoon.
constexpr std::time_t kMay7 = 1715072400;

class ChatModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the other slots, so the environment is in place before any
  // session or model exists. Pointing XDG_CONFIG_HOME at a temporary directory keeps settings out
  // of the user's own configuration.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // Day labels depend on the local calendar.
    qputenv("TZ", "UTC");
    // Changing the variable alone is not enough: tzset makes the C library read TZ again.
    tzset();
  }

  // With 120 messages and pages of 50, the model shows indices 70 to 119 on opening, 20 to 119
  // after one step back, and everything after the second, which brings the last 20.
  void opensOnTheNewestPageAndPagesBackToTheFirstMessage() {
    ChatWorld chat;
    auto& w = chat.world;
    std::vector<std::int64_t> seeded;
    // One message a minute; indices 0, 3, 6 and so on are Anna's, the others Ben's.
    for (int i = 0; i < 120; ++i)
      seeded.push_back(chat.add(w.direct_anna_ben, i % 3 ? w.ben : w.anna,
                                "Nachricht " + std::to_string(i), kMay7 + i * 60));
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    QCOMPARE(shownIds(*model), std::vector<std::int64_t>(seeded.begin() + 70, seeded.end()));
    QVERIFY(model->hasMoreOlder());
    QVERIFY(!model->hasErrorMessage());
    // Opening marks the conversation delivered and read.
    QTRY_COMPARE(chat.requests("mark_read"), std::size_t{1});
    QCOMPARE(chat.requests("mark_delivered"), std::size_t{1});

    // A second call while a page loads asks for nothing more.
    model->loadOlder();
    // Called before the event loop has run, so the first request is still under way. The request
    // count of two below is the opening page plus a single older one.
    model->loadOlder();
    QTRY_VERIFY(!model->isLoadingOlder());
    const auto older = w.server.requests().for_action("messenger-external", "messages");
    QCOMPARE(older.size(), std::size_t{2});
    // The cursor is the oldest id shown so far, here index 70, and the server answers with what
    // lies before it. A wrong cursor would repeat or skip messages.
    QCOMPARE(older.back().param("before_id"), std::optional(std::to_string(seeded[70])));
    QCOMPARE(shownIds(*model), std::vector<std::int64_t>(seeded.begin() + 20, seeded.end()));
    // After an older page goes in on top, this holds the id that was the oldest shown before, so a
    // view can keep that message in place. It moves from index 70 to index 20 with the next page.
    QCOMPARE(model->verankereAn(), std::optional(seeded[70]));

    model->loadOlder();
    // Only 20 messages were left, fewer than a full page, and that ends the paging.
    QTRY_VERIFY(!model->hasMoreOlder());
    QCOMPARE(shownIds(*model), seeded);
    QCOMPARE(model->verankereAn(), std::optional(seeded[20]));

    // Nothing older: no request at all.
    model->loadOlder();
    // Checked without waiting, since the flag would already be set by the call if a request had
    // started. The total stays at three: the opening page and two older ones.
    QVERIFY(!model->isLoadingOlder());
    QCOMPARE(chat.requests("messages"), std::size_t{3});
  }

  // Two ways of fetching fail here, paging back and loading the newest page again; in both cases
  // the 50 messages already shown must survive.
  void aFailedPageKeepsWhatIsShownAndTellsWhy() {
    ChatWorld chat;
    auto& w = chat.world;
    // Sixty messages leave ten beyond the first page, so there is something older to ask for.
    for (int i = 0; i < 60; ++i) chat.add(w.direct_anna_ben, w.ben, "Hallo", kMay7 + i);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    // Both refusals are used up in turn: the first by loadOlder(), the second by load().
    chat.refuse("messages", 2);
    model->loadOlder();
    QTRY_VERIFY(!model->isLoadingOlder());
    QVERIFY(model->hasErrorMessage());
    QVERIFY(model->hasMoreOlder());  // so the next attempt retries
    QCOMPARE(model->timeline()->messages().size(), std::size_t{50});

    model->load();
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(model->timeline()->messages().size(), std::size_t{50});
    settle(*anna);
    // The count is still the one from opening: a load that brought no page must not tell the
    // server that the user has read anything.
    QCOMPARE(chat.requests("mark_read"), std::size_t{1});  // only the first load marked
  }

  // The unread divider stands before the unreadCount-th newest message of
  // others; own messages never count.
  void theUnreadDividerStandsBeforeTheFirstUnreadMessage_data() {
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("authors");  // o: own (Anna), x: Ben
    QTest::addColumn<int>("dividerAt");    // index into the seeded messages, -1: none
    // Counting the x from the end gives indices 13, 11 and 10; the o at 12 is skipped, so the
    // third is at 10.
    QTest::newRow("third newest of others") << 3 << "xoxxoxxxoxxxox" << 10;
    // Eight messages of others are loaded, fewer than the 80 unread, so the divider falls back to
    // the oldest of them at index 1 and not to Anna's own at 0.
    QTest::newRow("more unread than loaded") << 80 << "oxxxxxxxxo" << 1;
    QTest::newRow("only own messages") << 2 << "ooo" << -1;
    QTest::newRow("nothing unread") << 0 << "xxx" << -1;
    QTest::newRow("empty conversation") << 3 << "" << -1;
  }

  // Builds the conversation from the letters of the authors column, one message a second, and
  // hands the unread count to the model on opening.
  void theUnreadDividerStandsBeforeTheFirstUnreadMessage() {
    QFETCH(int, unread);
    QFETCH(QString, authors);
    QFETCH(int, dividerAt);
    ChatWorld chat;
    auto& w = chat.world;
    std::vector<std::int64_t> seeded;
    for (int i = 0; i < authors.size(); ++i)
      seeded.push_back(
          chat.add(w.direct_anna_ben, authors[i] == 'o' ? w.anna : w.ben, "Text", kMay7 + i));
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben, unread);
    QVERIFY(loaded(*model));

    // The seeded ids are known only at run time, so the table gives an index and it is turned into
    // an id here; -1 becomes an empty optional.
    const auto expected =
        dividerAt < 0 ? std::nullopt : std::optional(seeded[static_cast<std::size_t>(dividerAt)]);
    QCOMPARE(model->firstUnreadId(), expected);
    // Comparing an empty optional with an id is false, so with no divider expected every row must
    // be without one. Otherwise exactly the expected row carries it.
    for (const auto id : seeded)
      QCOMPARE(rowOf(*model, id).value("showUnreadDivider").toBool(), expected == id);
  }

  // Two independent rules meet here: a divider appears when the calendar day changes, a sender
  // header when the sender changes or more than 300 seconds have passed since the message before.
  // The seeded times sit on both sides of each limit.
  void rowsCarryTheirDayDividersAndSenderHeaders() {
    ChatWorld chat;
    auto& w = chat.world;
    const std::time_t may6 = kMay7 - 86400;
    const auto first = chat.add(w.direct_anna_ben, w.ben, "Montag", may6 + 3600);
    const auto late = chat.add(w.direct_anna_ben, w.ben, "Spät", kMay7 + 53700);     // 23:55:00
    const auto close = chat.add(w.direct_anna_ben, w.ben, "Noch", kMay7 + 53999);    // 23:59:59
    // 54299 seconds after 09:00 is 00:04:59 on the next day, 300 seconds after the message at
    // 23:59:59. The gap does not yet call for a header, while the new day calls for a divider.
    const auto midnight = chat.add(w.direct_anna_ben, w.ben, "Neu", kMay7 + 54299);  // +300 s
    const auto today = chat.add(w.direct_anna_ben, w.ben, "Heute", kNoon - 3600);
    const auto tooLate = chat.add(w.direct_anna_ben, w.ben, "Später", kNoon - 3600 + 301);
    // 11:06:00, only 59 seconds after the message before, so the header expected for this row can
    // come from the change of sender alone.
    const auto own = chat.add(w.direct_anna_ben, w.anna, "Ich", kNoon - 3240);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    // The values expected for one message. The label is there for rows without a divider too, so
    // it is compared in either case.
    struct Row {
      std::int64_t id;
      bool divider;
      const char* label;
      bool header;
      bool own;
    };
    const std::vector<Row> rows = {
        {first, true, "Montag, 6. Mai 2024", true, false},
        {late, true, "Gestern", true, false},
        {close, false, "Gestern", false, false},  // 299 s after the one before
        {midnight, true, "Heute", false, false},  // exactly 300 s: one header, a new day
        {today, false, "Heute", true, false},
        {tooLate, false, "Heute", true, false},  // 301 s
        {own, false, "Heute", true, true},       // another sender
    };
    for (const auto& row : rows) {
      const auto values = rowOf(*model, row.id);
      QCOMPARE(values.value("showDayDivider").toBool(), row.divider);
      QCOMPARE(values.value("dayLabel").toString(), QString::fromUtf8(row.label));
      QCOMPARE(values.value("showsHeader").toBool(), row.header);
      QCOMPARE(values.value("isOwn").toBool(), row.own);
      // No receipt has been set, so an own message stays at "sent"; messages of others carry no
      // tick at all.
      QCOMPARE(values.value("tick").toString(), row.own ? QString("sent") : QString("none"));
    }
    // Absent values are undefined, lists are arrays of maps by field name.
    const auto values = rowOf(*model, first);
    QVERIFY(!values.value("editedAt").isValid());
    QVERIFY(!values.value("replyToId").isValid());
    QVERIFY(!values.value("cloudCard").isValid());
    QCOMPARE(values.value("reactions").toList().size(), 0);
    QCOMPARE(values.value("userName").toString(), QString("Ben Keller"));
  }

  // Follows one text through refusal and resend: the draft is trimmed and emptied on sending,
  // comes back when the send fails, and the second attempt takes over the failed row.
  void sendingTrimsTheDraftAndAFailedSendKeepsTheText() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto question = chat.add(w.direct_anna_ben, w.ben, "Kommst du?", kMay7);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    // Only white space: nothing goes out and the draft stays.
    model->setDraft(" \n  ");
    // The trimmed text is empty, so the call ends before anything changes: the draft keeps its
    // white space and no pending row joins the seeded message.
    model->send();
    QCOMPARE(model->draft(), QString(" \n  "));
    QCOMPARE(model->timeline()->count(), 1);

    chat.refuse("send");
    model->replyTo(question);
    model->setDraft("  Hallo\n");
    model->send();
    // Draft and reply target are cleared by send() itself, before the server has answered, so the
    // field is free for the next text.
    QCOMPARE(model->draft(), QString());
    QVERIFY(!model->replyingTo());
    QCOMPARE(model->timeline()->count(), 2);
    // Sends not yet confirmed stand after the server's messages, so the question is row 0 and this
    // one is row 1. The row already has the trimmed text and the reply target.
    auto pending = model->timeline()->get(1);
    QVERIFY(pending.value("isPending").toBool());
    QCOMPARE(pending.value("body").toString(), QString("Hallo"));
    QCOMPARE(pending.value("replyToId").toLongLong(), question);
    QCOMPARE(pending.value("tick").toString(), QString("none"));

    QTRY_VERIFY(model->hasErrorMessage());
    // The trimmed text comes back, not the typed one with its spaces, and it does so because the
    // field was still empty when the failure arrived.
    QCOMPARE(model->draft(), QString("Hallo"));
    QVERIFY(!model->replyingTo());  // the reply target is not restored
    auto failed = model->timeline()->get(1);
    QVERIFY(failed.value("isFailed").toBool());
    QVERIFY(!failed.value("isPending").toBool());

    // Sending the text again replaces the failed row.
    model->send();
    // Two messages, the question and the new one: the failed row has gone, so the text is not
    // shown twice.
    QTRY_COMPARE(model->timeline()->messages().size(), std::size_t{2});
    settle(*anna);
    QVERIFY(model->timeline()->sends().empty());
    const auto& sent = model->timeline()->messages().back().message;
    QCOMPARE(sent.body, std::string("Hallo"));
    // The first attempt was a reply, but the target was not restored, so the text resent from the
    // draft goes out as a plain message.
    QCOMPARE(sent.replyToId, std::nullopt);
    QCOMPARE(rowOf(*model, sent.id).value("tick").toString(), QString("sent"));
  }

  // The error line of failed sends goes once the last of them has been sent
  // after all, by sending its text again or by "Erneut senden"; while one is
  // still failed it stays.
  void aSuccessfulResendClearsTheErrorLine_data() {
    // False types the text again and sends it; true calls retryFailed() with the id of the failed
    // row.
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("sent again") << false;
    QTest::newRow("Erneut senden") << true;
  }

  // Two sends fail and are then resent one after the other. After the first success one failure is
  // left and the error line must stay; the second success clears it.
  void aSuccessfulResendClearsTheErrorLine() {
    QFETCH(bool, fromTheMenu);
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    // Counts by state and not by the length of the list, because sends() also holds those still
    // pending.
    const auto failedSends = [&] {
      const auto& sends = model->timeline()->sends();
      return std::count_if(sends.begin(), sends.end(), [](const auto& send) {
        return send.sending == ChatTimeline::Sending::failed;
      });
    };
    // Returns right after the resend, since that call changes the very list the loop walks. The
    // lambda has to be void because QFAIL leaves it with a plain return.
    const auto resend = [&](const QString& text) {
      for (const auto& send : model->timeline()->sends()) {
        if (send.message.body != text.toStdString()) continue;
        if (fromTheMenu) return model->retryFailed(send.message.id);
        // A failed send puts its text back into an empty field, so the draft is set here whatever
        // it held before.
        model->setDraft(text);
        return model->send();
      }
      QFAIL("no such send");
    };
    chat.refuse("send", 2);
    for (const QString text : {"Eins", "Zwei"}) {
      model->setDraft(text);
      model->send();
    }
    QTRY_COMPARE(failedSends(), 2);
    QVERIFY(model->hasErrorMessage());

    resend("Eins");
    QTRY_COMPARE(model->timeline()->messages().size(), std::size_t{1});
    QVERIFY(model->hasErrorMessage());
    resend("Zwei");
    QTRY_COMPARE(model->timeline()->messages().size(), std::size_t{2});
    QVERIFY(model->timeline()->sends().empty());
    QVERIFY(!model->hasErrorMessage());
    settle(*anna);
  }

  // What the user typed while a send was under way is not overwritten by
  // the text of the failed send; that text stays in its failed row.
  void aFailedSendDoesNotOverwriteANewDraft() {
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    chat.refuse("send");
    model->setDraft("Erster");
    model->send();
    // Set before the event loop runs again, so the failure finds a field that is no longer empty
    // and leaves it alone.
    model->setDraft("Zweiter");
    QTRY_VERIFY(model->hasErrorMessage());
    QCOMPARE(model->draft(), QString("Zweiter"));
    const auto failed = model->timeline()->get(0);
    QVERIFY(failed.value("isFailed").toBool());
    QCOMPARE(failed.value("body").toString(), QString("Erster"));
    // The failed row has an id of its own although the server never confirmed the message;
    // discardFailed() and retryFailed() find the send by it.
    model->discardFailed(failed.value("id").toLongLong());
    QCOMPARE(model->timeline()->count(), 0);
  }

  // Reply and edit share one banner and one draft field but end differently: a cancelled reply
  // leaves the typed text, a cancelled edit empties the field, and a refused edit opens again with
  // the new text.
  void editingAndItsContext() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto bens = chat.add(w.direct_anna_ben, w.ben, "Wann?", kMay7);
    const auto mine = chat.add(w.direct_anna_ben, w.anna, "Um fünf", kMay7 + 60);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    // A reply keeps its draft when cancelled.
    model->replyTo(bens);
    QCOMPARE(model->contextBanner()->title, QString("Antwort an Ben Keller"));
    model->setDraft("Gleich");
    model->cancelContext();
    QCOMPARE(model->draft(), QString("Gleich"));
    QVERIFY(!model->contextBanner());

    // Starting an edit drops the reply target; cancelling it drops the text.
    model->replyTo(bens);
    model->startEdit(mine);
    QVERIFY(!model->replyingTo());
    // startEdit() overwrites the draft "Gleich" with the message's own text. Cancelling below
    // leaves the field empty; "Gleich" does not come back.
    QCOMPARE(model->draft(), QString("Um fünf"));
    QCOMPARE(model->contextBanner()->title, QString("Bearbeiten"));
    QVERIFY(model->contextBanner()->isEdit);
    model->cancelContext();
    QCOMPARE(model->draft(), QString());

    // A refused edit returns to editing with the text.
    chat.refuse("edit");
    model->startEdit(mine);
    model->setDraft("Um sechs ");
    model->send();
    // Sending closes the edit at once, before the answer; the refusal opens it again for the same
    // message with the trimmed text.
    QVERIFY(!model->editingMessage());
    QTRY_VERIFY(model->hasErrorMessage());
    QCOMPARE(model->draft(), QString("Um sechs"));
    QCOMPARE(model->editingMessage()->id, mine);
    // An edit is not shown ahead of the server's answer, so after a refusal there is nothing to
    // take back in the row.
    QCOMPARE(shown(*model, mine)->body, std::string("Um fünf"));

    // Because the edit was reopened, the same call goes out as an edit again. The count of "send"
    // requests at the end proves that no new message was made of it.
    model->send();
    QTRY_COMPARE(shown(*model, mine)->body, std::string("Um sechs"));
    QCOMPARE(shown(*model, mine)->editedAt, std::optional<std::string>("2024-05-08T12:00:00Z"));
    QCOMPARE(chat.requests("send"), std::size_t{0});
  }

  // "Antworten" while an edit runs ends the edit but keeps the field's text:
  // the next send is a reply, and the edited message keeps its text.
  void replyingEndsARunningEdit() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto bens = chat.add(w.direct_anna_ben, w.ben, "Wann?", kMay7);
    const auto mine = chat.add(w.direct_anna_ben, w.anna, "Um fünf", kMay7 + 60);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));

    model->startEdit(mine);
    model->setDraft("Um sechs");
    model->replyTo(bens);
    QVERIFY(!model->editingMessage());
    QCOMPARE(model->replyingTo()->id, bens);
    QCOMPARE(model->draft(), QString("Um sechs"));
    QCOMPARE(model->contextBanner()->title, QString("Antwort an Ben Keller"));

    model->setDraft("Passt");
    model->send();
    QTRY_COMPARE(chat.requests("send"), std::size_t{1});
    // The two seeded messages and the reply. The count is three whether the reply is still pending
    // or already confirmed.
    QTRY_VERIFY(model->timeline()->count() == 3);
    QCOMPARE(shown(*model, mine)->body, std::string("Um fünf"));
    // The edit was dropped by replyTo(), so sending must not touch the message that was being
    // edited.
    QCOMPARE(chat.requests("edit"), std::size_t{0});
  }

  // Reactions and pins show at once; a refused pin goes back, a refused
  // reaction stays; a refused delete changes nothing.
  void reactionsPinsAndDeletionsWithTheirFailures() {
    ChatWorld chat;
    auto& w = chat.world;
    const auto id = chat.add(w.direct_anna_ben, w.anna, "Foto", kMay7);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    const QString thumbs = ChatModel::quickEmojis().at(0);

    // react() toggles the user's own reaction and changes the row before the server answers, so
    // both calls are checked without waiting.
    model->react(id, thumbs);
    QCOMPARE(shown(*model, id)->reactions.size(), std::size_t{1});
    model->react(id, thumbs);  // the same again takes it back: the chip goes
    QVERIFY(shown(*model, id)->reactions.empty());
    settle(*anna);
    QVERIFY(!model->hasErrorMessage());

    chat.refuse("reaction");
    model->react(id, thumbs);
    QTRY_VERIFY(model->hasErrorMessage());
    QCOMPARE(shown(*model, id)->reactions.size(), std::size_t{1});
    // Without clearing the line, the next wait for an error would be met at once by this old one
    // and would not wait for the refused pin.
    model->clearErrorMessage();

    chat.refuse("pin_message");
    model->pin(id);
    QVERIFY(shown(*model, id)->isPinned);
    QTRY_VERIFY(model->hasErrorMessage());
    QVERIFY(!shown(*model, id)->isPinned);
    model->clearErrorMessage();

    chat.refuse("delete");
    model->deleteMessage(id);
    QTRY_VERIFY(model->hasErrorMessage());
    // Unlike a reaction or a pin, a deletion waits for the server, so the refused one never
    // changed the row.
    QVERIFY(!shown(*model, id)->isDeleted);

    model->clearErrorMessage();
    model->deleteMessage(id);
    settle(*anna);
    QCOMPARE(model->errorMessage(), QString());
    QVERIFY(shown(*model, id)->isDeleted);
    QCOMPARE(shown(*model, id)->body, std::string());
    // The refused reaction from above was still shown, so there was one for the deletion to remove
    // along with the text.
    QVERIFY(shown(*model, id)->reactions.empty());
  }

  // The first column is a key into the ids that the test seeds. An attachment without text is
  // quoted by its type or file name, and a message not loaded by fixed placeholder words.
  void theQuoteAboveAReply_data() {
    QTest::addColumn<QString>("answered");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("body");
    QTest::newRow("text") << "text"
                          << "Ben Keller"
                          << "Hallo";
    QTest::newRow("not loaded") << "missing"
                                << "Nachricht"
                                << "…";
    QTest::newRow("deleted") << "deleted"
                             << "Ben Keller"
                             << "Nachricht gelöscht";
    QTest::newRow("voice") << "voice"
                           << "Ben Keller"
                           << "Sprachnachricht";
    QTest::newRow("picture") << "picture"
                             << "Ben Keller"
                             << "Bild";
    QTest::newRow("video") << "video"
                           << "Ben Keller"
                           << "Video";
    QTest::newRow("named file") << "named"
                                << "Ben Keller"
                                << "Plan.pdf";
    QTest::newRow("unnamed file") << "unnamed"
                                  << "Ben Keller"
                                  << "Datei";
  }

  // Each row opens the same history with a reply to a different message, checks the quote, then
  // changes or loads the answered message and checks that the reply's row is reported as changed.
  void theQuoteAboveAReply() {
    QFETCH(QString, answered);
    QFETCH(QString, userName);
    QFETCH(QString, body);
    ChatWorld chat;
    auto& w = chat.world;
    // Builds a list with one attachment. Only the voice row passes a waveform; {} gives an empty
    // optional.
    const auto file = [](const char* mime, const char* name, std::optional<std::string> wave) {
      StoredAttachment a{.filename = "f", .original_name = name, .mime_type = mime, .size = 3};
      a.waveform = std::move(wave);
      return std::vector<StoredAttachment>{a};
    };
    // The first page holds the reply and every answered message but the oldest.
    std::map<QString, std::int64_t> ids;
    ids["missing"] = chat.add(w.direct_anna_ben, w.ben, "alt", kMay7 - 60);
    // With the reply and the seven other answered messages, 42 of these fill the page of 50, so
    // the oldest message stays outside it.
    for (int i = 0; i < 50; ++i) chat.add(w.direct_anna_ben, w.ben, "Füller", kMay7 - 30);
    ids["text"] = chat.add(w.direct_anna_ben, w.ben, "Hallo", kMay7);
    ids["deleted"] = chat.add(w.direct_anna_ben, w.ben, "weg", kMay7);
    ids["voice"] =
        chat.add(w.direct_anna_ben, w.ben, "", kMay7, file("audio/mp4", "a.m4a", "AAEC"));
    ids["picture"] = chat.add(w.direct_anna_ben, w.ben, "", kMay7, file("image/png", "b.png", {}));
    ids["video"] = chat.add(w.direct_anna_ben, w.ben, "", kMay7, file("video/mp4", "c.mp4", {}));
    ids["named"] =
        chat.add(w.direct_anna_ben, w.ben, "", kMay7, file("application/pdf", "Plan.pdf", {}));
    ids["unnamed"] = chat.add(w.direct_anna_ben, w.ben, "", kMay7, file("application/pdf", "", {}));
    std::int64_t reply = 0;
    // Done before Anna signs in, so the first page already carries the deleted mark and the reply.
    w.server.state().with([&](StateData& data) {
      auto& store = data.area<MessageData>();
      store.find(ids["deleted"])->deleted = true;
      StoredMessage message{.conversation_id = w.direct_anna_ben,
                            .user_id = w.anna.id,
                            .body = "Antwort",
                            .created_at = server_time(kMay7 + 120),
                            .reply_to_id = ids[answered]};
      reply = store.add(std::move(message)).id;
    });
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    QVERIFY(!shown(*model, ids["missing"]));

    const auto preview = model->replyPreview(reply).toMap();
    // The id comes from the reply itself, so it is there even when the answered message is not
    // loaded.
    QCOMPARE(preview.value("messageId").toLongLong(), ids[answered]);
    QCOMPARE(preview.value("userName").toString(), userName);
    QCOMPARE(preview.value("body").toString(), body);
    QVERIFY(!model->replyPreview(ids["text"]).isValid());  // no reply at all

    // When the answered message comes in or changes, the reply's row says so.
    QSignalSpy changes(model->timeline(), &QAbstractItemModel::dataChanged);
    // dataChanged carries the first index, the last index and the roles; an empty role list means
    // that all roles changed. The reply's row is looked up at the time of the call, because an
    // older page put in on top moves it down.
    const auto quoteChanged = [&] {
      const int row = model->timeline()->indexOfId(reply);
      return std::any_of(changes.begin(), changes.end(), [&](const QList<QVariant>& args) {
        const auto roles = args.at(2).value<QList<int>>();
        return args.at(0).toModelIndex().row() <= row && row <= args.at(1).toModelIndex().row() &&
               (roles.isEmpty() || roles.contains(ChatTimeline::ReplyPreviewRole));
      });
    };
    if (answered == "missing") {
      model->loadOlder();
      QTRY_VERIFY(shown(*model, ids["missing"]));
    } else {
      // The event reaches the model within the emit, so the check after it needs no waiting,
      // unlike the page above.
      emit anna->chatEvents(
          tavrin_app::chat_events::Edited{w.direct_anna_ben, ids[answered], "neu"});
    }
    QVERIFY(quoteChanged());
  }

  // Every tick, divider and header rests on reading the server's times.
  void serverTimesAreReadInTheServersForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("millis");  // -1: not a time
    // 09:05:00 UTC in milliseconds, 1715072700000. The 64-bit factor keeps the product from
    // overflowing where time_t has 32 bits.
    const qint64 nineFive = (kMay7 + 300) * qint64{1000};
    QTest::newRow("fraction and zone") << "2024-05-07T09:05:00.250Z" << nineFive + 250;
    QTest::newRow("zone only") << "2024-05-07T09:05:00Z" << nineFive;
    // 11:05 at two hours ahead of UTC is the same moment as 09:05 UTC.
    QTest::newRow("offset") << "2024-05-07T11:05:00+02:00" << nineFive;
    QTest::newRow("plain form is UTC") << "2024-05-07 09:05:00" << nineFive;
    QTest::newRow("empty") << "" << qint64{-1};
    QTest::newRow("a word") << "gestern" << qint64{-1};
    QTest::newRow("slashes") << "07/05/2024 09:05:00" << qint64{-1};
    // The two forms do not mix: with T a zone is required, and with a space none is allowed, as
    // the next row shows.
    QTest::newRow("T without zone") << "2024-05-07T09:05:00" << qint64{-1};
    QTest::newRow("plain with zone") << "2024-05-07 09:05:00Z" << qint64{-1};
    QTest::newRow("no such day") << "2024-02-30 10:00:00" << qint64{-1};
    // ISO 8601 has allowed 24:00 for the end of a day, but here it does not count as a time.
    QTest::newRow("hour 24") << "2024-05-07T24:00:00Z" << qint64{-1};
    QTest::newRow("empty fraction") << "2024-05-07T09:05:00.Z" << qint64{-1};
    QTest::newRow("cut short") << "2024-05-07 09:05" << qint64{-1};
    QTest::newRow("white space around") << " 2024-05-07 09:05:00" << qint64{-1};
  }

  void serverTimesAreReadInTheServersForms() {
    QFETCH(QString, text);
    QFETCH(qint64, millis);
    const auto read = tavrin_app::chat_dates::parseServerMillis(text.toStdString());
    // -1 in the table only marks text that is no time; the parser reports that as an empty
    // optional, never as a number.
    QCOMPARE(read, millis < 0 ? std::nullopt : std::optional<std::int64_t>(millis));
  }

  // Order and exact code points both count. The heart is two code points, the second being the
  // variation selector that asks for the coloured form; without it the strings would differ.
  void quickReactionsAreTheSixInTheirOrder() {
    QCOMPARE(ChatModel::quickEmojis(),
             (QStringList{QString::fromUcs4(U"\U0001F44D"), QString::fromUcs4(U"\u2764\uFE0F"),
                          QString::fromUcs4(U"\U0001F602"), QString::fromUcs4(U"\U0001F62E"),
                          QString::fromUcs4(U"\U0001F622"), QString::fromUcs4(U"\U0001F64F")}));
  }

  // The way QML makes the model: session and conversation as properties.
  void startsOnceSessionAndConversationAreSet() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    // Declared after the session, so it is destroyed first; it is given only a plain pointer, and
    // the session stays owned by this test.
    ChatModel model;
    QSignalSpy started(&model, &ChatModel::startedChanged);
    model.setConversationMap(tavrin_app::chat_values::conversation(
        chat.conversation(*anna, chat.world.direct_anna_ben)));
    // The conversation alone starts nothing. The session completes the pair, and the start is
    // announced once.
    QCOMPARE(started.count(), 0);
    model.setSession(anna.get());
    QCOMPARE(started.count(), 1);
    QCOMPARE(model.currentUserId(), chat.world.anna.id);
    QCOMPARE(model.conversation().threadId, chat.world.direct_anna_ben);
    QCOMPARE(model.baseURL(), QString::fromStdString(chat.server().base_url()));
  }

 private:
  // Lives as long as the test object and removes the directory when it goes.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(ChatModelTest)

}  // namespace chat_model_test

#include "chat_model_test.moc"
