// The message menus as tables: what the chat pane's and the thread sheet's
// menus offer for a message in each state, in order; and the failed send's
// two actions over the stand-in server.
#include <QTemporaryDir>
#include <QtTest>

#include "chat/message_menu.hpp"
#include "chat_test_support.hpp"
#include "registered_test.hpp"

namespace message_menu_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::ChatSheet;
using tavrin_app::ChatSheetSet;
namespace menu = tavrin_app::message_menu;

namespace {

// Only their being different matters: a message counts as the user's own when its author equals
// the current user's id.
constexpr std::int64_t kMe = 7;
constexpr std::int64_t kOther = 8;

// "Text" per entry, "!" after a destructive one, a submenu's entries in [].
QString describe(const std::vector<menu::Entry>& entries) {
  QStringList parts;
  for (const auto& entry : entries) {
    QString part = entry.action == menu::Action::separator ? QStringLiteral("—") : entry.text;
    if (entry.destructive) part += QLatin1Char('!');
    if (!entry.entries.empty())
      part += QLatin1Char('[') + describe(entry.entries) + QLatin1Char(']');
    parts << part;
  }
  return parts.join(QStringLiteral(", "));
}

// The braces set every flag to its default, so a message starts out neither deleted nor pinned and
// a row changes only what it is about.
FfiMessage message(std::int64_t author, const char* kind = "text") {
  FfiMessage m{};
  m.id = 41;
  m.userId = author;
  m.kind = kind;
  m.body = "Hallo";
  return m;
}

tavrin_app::binding::FfiAttachment attachment() {
  tavrin_app::binding::FfiAttachment a{};
  a.id = 1;
  a.filename = "plan.pdf";
  a.mimeType = "application/pdf";
  return a;
}

// The reaction submenu with all sheets available: the separator and the last entry lead to the
// sheet for further emojis and go when that sheet is missing.
const QString kReactions =
    QStringLiteral("Reaktion[👍, ❤️, 😂, 😮, 😢, 🙏, —, Mehr …]");
// Built from kReactions, which must therefore stay above it: within one source file such constants
// are initialised in the order they are written.
const QString kCommon =
    kReactions + QStringLiteral(", Kopieren, Antworten, Im Thread antworten, Weiterleiten");

class MessageMenuTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests. The variable has to be set before anything looks up the
  // configuration folder, so that the tests neither read nor change the settings of the user
  // running them.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  // Each row names a message, its send state and the rights, and expects the complete menu, so an
  // entry too many fails just as one missing does.
  void theChatMenuOffersWhatTheMessageAndUserAllow_data() {
    QTest::addColumn<FfiMessage>("shown");
    QTest::addColumn<int>("state");  // menu::SendState
    QTest::addColumn<bool>("mayManage");
    QTest::addColumn<int>("cloud");  // -1: status not loaded, 0: may not save, 1: may save
    QTest::addColumn<bool>("allSheets");
    QTest::addColumn<QString>("expected");

    // The state travels through the table as an int and is cast back to the enumeration when the
    // menu is built.
    const int server = static_cast<int>(menu::SendState::server);
    auto deleted = message(kMe);
    deleted.isDeleted = true;
    auto pinned = message(kMe);
    pinned.isPinned = true;
    auto withFile = message(kOther, "file");
    // Two attachments, yet the row that may save expects a single save entry: it stands for the
    // message, not for each file.
    withFile.attachments = {attachment(), attachment()};

    // All rights are granted here and in the next row, so the empty menu comes from the message
    // itself and not from a missing permission.
    QTest::newRow("deleted") << deleted << server << true << 1 << true << QString();
    QTest::newRow("system notice")
        << message(kOther, "system") << server << true << 1 << true << QString();
    QTest::newRow("another's message")
        << message(kOther) << server << false << -1 << true << kCommon;
    QTest::newRow("another's, may manage")
        << message(kOther) << server << true << -1 << true << kCommon + ", Anpinnen";
    QTest::newRow("own text") << message(kMe) << server << false << -1 << true
                              << kCommon + ", Bearbeiten, Löschen!";
    // The pin entry depends on the right to manage, not on authorship, and stands before editing
    // and deleting. The next row takes the right away and loses only that entry, although the
    // message is still pinned.
    QTest::newRow("own pinned, may manage")
        << pinned << server << true << -1 << true << kCommon + ", Lösen, Bearbeiten, Löschen!";
    QTest::newRow("own pinned, may not manage")
        << pinned << server << false << -1 << true << kCommon + ", Bearbeiten, Löschen!";
    // The author may delete a message of the kind "file" but not edit it; editing is offered for
    // text.
    QTest::newRow("own file") << message(kMe, "file") << server << false << -1 << true
                              << kCommon + ", Löschen!";
    QTest::newRow("attachments, cloud may save")
        << withFile << server << false << 1 << true << kCommon + ", In File-Cloud sichern";
    // A status that denies saving and one not yet loaded lead to the same menu, so the entry
    // appears only once permission is known.
    QTest::newRow("attachments, cloud may not save")
        << withFile << server << false << 0 << true << kCommon;
    QTest::newRow("attachments, cloud status not loaded")
        << withFile << server << false << -1 << true << kCommon;
    QTest::newRow("no attachments, cloud may save")
        << message(kOther) << server << false << 1 << true << kCommon;
    // A failed send gets a menu of its own in place of the usual one, whatever the rights: the
    // server has no such message to react to, pin or reply to.
    QTest::newRow("failed send") << message(kMe) << static_cast<int>(menu::SendState::failed)
                                 << true << 1 << true << "Erneut senden, Verwerfen!";
    QTest::newRow("send in flight") << message(kMe) << static_cast<int>(menu::SendState::pending)
                                    << true << 1 << true << QString();
    // Sheets a build lacks are not offered at all.
    QTest::newRow("without the sheets")
        << message(kMe) << server << true << -1 << false
        << "Reaktion[👍, ❤️, 😂, 😮, 😢, 🙏], Kopieren, Antworten, "
           "Anpinnen, Bearbeiten, Löschen!";
  }

  void theChatMenuOffersWhatTheMessageAndUserAllow() {
    QFETCH(FfiMessage, shown);
    QFETCH(int, state);
    QFETCH(bool, mayManage);
    QFETCH(int, cloud);
    QFETCH(bool, allSheets);
    QFETCH(QString, expected);
    // Maps the three-valued column: -1 becomes no value, 0 false and 1 true. "Not loaded" and "not
    // allowed" thus reach the menu as different inputs.
    const menu::ChatContext context{
        .currentUserId = kMe,
        .mayManageParticipants = mayManage,
        .cloudCanSave = cloud < 0 ? std::nullopt : std::optional<bool>(cloud == 1),
        .sheets = allSheets ? ChatSheetSet{ChatSheet::thread, ChatSheet::forward,
                                           ChatSheet::emojiForReaction}
                            : ChatSheetSet{}};
    QCOMPARE(describe(menu::chatMenu(shown, static_cast<menu::SendState>(state), context,
                                     ChatModel::quickEmojis())),
             expected);
  }

  void theThreadMenuOffersDeleteOnOwnMessagesOnly_data() {
    QTest::addColumn<FfiMessage>("shown");
    QTest::addColumn<QString>("expected");
    auto deleted = message(kMe);
    deleted.isDeleted = true;
    // The thread menu has just the quick reactions, without the separator and the entry for more
    // that the chat menu adds.
    const QString reactions = QStringLiteral("Reaktion[👍, ❤️, 😂, 😮, 😢, 🙏]");
    QTest::newRow("deleted") << deleted << QString();
    QTest::newRow("another's") << message(kOther) << reactions + ", Kopieren";
    QTest::newRow("own") << message(kMe) << reactions + ", Kopieren, Löschen!";
    // An own file gets the same menu as an own text, since the thread menu offers no editing that
    // would set them apart.
    QTest::newRow("own file") << message(kMe, "file") << reactions + ", Kopieren, Löschen!";
  }

  void theThreadMenuOffersDeleteOnOwnMessagesOnly() {
    QFETCH(FfiMessage, shown);
    QFETCH(QString, expected);
    QCOMPARE(describe(menu::threadMenu(shown, kMe, ChatModel::quickEmojis())), expected);
  }

  // QML receives the entries as maps and recognises them by the action's name, so renaming one
  // here would break the menus there. The context sets only the user's id: the defaults offer the
  // sheets' entries but not pinning.
  void entriesReachQmlByActionName() {
    const auto entries = menu::toVariant(menu::chatMenu(
        message(kMe), menu::SendState::server, {.currentUserId = kMe}, ChatModel::quickEmojis()));
    QStringList actions;
    for (const auto& entry : entries) actions << entry.toMap().value("action").toString();
    QCOMPARE(actions,
             (QStringList{"react", "copy", "reply", "replyInThread", "forward", "edit", "delete"}));
    // The reaction entry carries its choices as a nested list of the same kind of maps. The first
    // must name its emoji and the last open the further choice.
    const auto reactions = entries.front().toMap().value("entries").toList();
    QCOMPARE(reactions.front().toMap().value("emoji").toString(), QStringLiteral("👍"));
    QCOMPARE(reactions.back().toMap().value("action").toString(), QStringLiteral("moreEmoji"));
  }

  // The optimistic send is the client's own: a failed one can be sent again
  // (as the answer it was) or let go, from its menu.
  void aFailedSendIsRetriedOrDiscardedFromItsMenu() {
    // Follows one answer through two failures to success, then a second message that is discarded.
    // The timeline starts with the question at index 0, so the first send sits at index 1 and the
    // later one at index 2.
    ChatWorld chat;
    auto& w = chat.world;
    const auto question = chat.add(w.direct_anna_ben, w.ben, "Kommst du?", kNoon - 600);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, w.direct_anna_ben);
    QVERIFY(loaded(*model));
    const auto actions = [&](qint64 id) {
      QStringList names;
      for (const auto& entry : model->menuEntries(id))
        names << entry.toMap().value("action").toString();
      return names;
    };

    // Two refusals cover the original send and the first retry; the second retry is the one that
    // gets through, which makes three requests in all.
    chat.refuse("send", 2);
    model->replyTo(question);
    model->setDraft("Ja");
    model->send();
    const qint64 first = model->timeline()->get(1).value("id").toLongLong();
    // A send the server has not confirmed has a negative id of the client's own, so it cannot
    // collide with a server message.
    QVERIFY(first < 0);
    // Has to be checked before the event loop runs again, as the refusal would otherwise arrive
    // and turn the row into a failed one.
    QCOMPARE(actions(first), QStringList());  // still on its way
    QTRY_VERIFY(model->timeline()->get(1).value("isFailed").toBool());
    QCOMPARE(actions(first), (QStringList{"retry", "discard"}));

    // A retry that fails again marks the row again and leaves the composer alone.
    model->setDraft("Etwas anderes");
    model->retryFailed(first);
    // The row goes back to pending within the call itself, before any answer, so its menu is empty
    // again during the retry.
    QVERIFY(model->timeline()->get(1).value("isPending").toBool());
    QTRY_VERIFY(model->timeline()->get(1).value("isFailed").toBool());
    QCOMPARE(model->draft(), QString("Etwas anderes"));
    // The id is read afresh from the row instead of assuming that it stayed the same through the
    // retry.
    const qint64 second = model->timeline()->get(1).value("id").toLongLong();
    QCOMPARE(actions(second), (QStringList{"retry", "discard"}));

    model->retryFailed(second);
    // Waits for two messages from the server, the question and the answer. Once things have
    // settled, the list of local sends must be empty, or the answer would be shown twice.
    QTRY_COMPARE(model->timeline()->messages().size(), std::size_t{2});
    settle(*anna);
    QVERIFY(model->timeline()->sends().empty());
    const auto& sent = model->timeline()->messages().back().message;
    QCOMPARE(sent.body, std::string("Ja"));
    // The link to the question was set before the first attempt and has to survive both failures,
    // although the composer has moved on to another draft.
    QCOMPARE(sent.replyToId, std::optional(question));
    QCOMPARE(chat.requests("send"), std::size_t{3});

    // Discarding takes a failed row off without a request.
    chat.refuse("send");
    model->setDraft("Weg damit");
    model->send();
    QTRY_VERIFY(model->timeline()->get(2).value("isFailed").toBool());
    model->discardFailed(model->timeline()->get(2).value("id").toLongLong());
    QCOMPARE(model->timeline()->count(), 2);
    // The fourth request is the refused send itself; discarding its row added none.
    QCOMPARE(chat.requests("send"), std::size_t{4});
    // A server message is neither retried nor discarded.
    model->retryFailed(sent.id);
    model->discardFailed(sent.id);
    // Settling gives a wrongly started request time to reach the server before the counts are
    // compared; without it the check could pass too early.
    settle(*anna);
    QCOMPARE(model->timeline()->count(), 2);
    QCOMPARE(chat.requests("send"), std::size_t{4});
  }

 private:
  // A member, so the folder lasts as long as the test object and the path in the environment stays
  // valid for every test.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(MessageMenuTest)

}  // namespace message_menu_test

#include "message_menu_test.moc"
