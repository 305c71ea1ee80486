// The group information sheet's model, the add-participant and new-chat user
// pickers, over the stand-in server: rights exactly as the conversation record
// gives them, every membership call and its reload, failures that keep what
// was shown, callbacks that outlive their sheet, and the filters.
#include <QAbstractItemModelTester>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "chat_test_support.hpp"
#include "groups/group_info_model.hpp"
#include "groups/new_chat_model.hpp"
#include "groups/user_picker_model.hpp"
#include "registered_test.hpp"
#include "server/conversation_store.hpp"

namespace group_sheets_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::AddParticipantModel;
using tavrin_app::GroupInfoModel;
using tavrin_app::NewChatModel;
using tavrin_app::RecordList;
using tavrin_app::binding::FfiParticipant;

namespace {

// The tester checks the model's signals and indexes on each change and reports a breach as a
// QtTest failure. It is attached before load() so that the filling of the list is checked too, and
// the list as its parent deletes it.
void watch(RecordList* list) {
  new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest, list);
}

// Returns a copy of the first row with that id. An absent user gives an empty map whose values
// read as false or empty text, so a check for false or for an empty badge means something only
// once the row count has been verified.
QVariantMap rowOfUser(RecordList* list, std::int64_t userId) {
  for (const auto& row : list->rows())
    if (row.value("userId").toLongLong() == userId) return row;
  return {};
}

// Two more users with e-mail addresses, one without: the pickers' table.
struct PickerWorld {
  // The users are added in the body because the server belongs to chat, which is fully built by
  // then. A test must construct this world before its model loads, or the three are not in the
  // answer.
  PickerWorld() {
    dora = chat.server().state().add_user({.username = "dora",
                                           .display_name = "Dora Lindqvist",
                                           .token = "token-dora",
                                           .email = "dora@example.org"});
    // The address contains "lindenhof" while the name does not, so a hit on "lind" or "lindenhof"
    // can come only from the e-mail field. Dora matches "lind" through her surname instead.
    emil = chat.server().state().add_user({.username = "emil",
                                           .display_name = "Emil Brandt",
                                           .token = "token-emil",
                                           .email = "e.brandt@lindenhof.example"});
    // Without an e-mail address, Fritz makes the filters run over a user who has only a name to
    // match.
    fritz = chat.server().state().add_user(
        {.username = "fritz", .display_name = "Fritz Ohnepost", .token = "token-fritz"});
  }
  ChatWorld chat;
  User dora, emil, fritz;
};

// QtTest calls the private slots in turn, and a slot with a _data partner once for each of its
// rows. The tests build their own world and model, so the counts and rights in one do not depend
// on another; only the configuration folder is shared.
class GroupSheetsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this before the other slots, so the variable is set before a session or model
  // exists. Whatever finds its configuration folder through it then lands in the temporary
  // directory, not in the user's own.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  // The two rights have separate sources. Managing Ben follows canManageParticipants alone, so
  // "admin who may not manage" cannot manage him yet may make him admin. The handover needs myRole
  // to be exactly "admin": "Admin" and a missing role both fail although they may manage.
  void membersShowTheirRightsAsTheRecordGivesThem_data() {
    QTest::addColumn<QVariant>("myRole");
    QTest::addColumn<bool>("canManage");
    QTest::addColumn<bool>("benManageable");
    QTest::addColumn<bool>("benCanMakeAdmin");
    QTest::newRow("admin and manager") << QVariant("admin") << true << true << true;
    QTest::newRow("admin who may not manage") << QVariant("admin") << false << false << true;
    QTest::newRow("Admin written otherwise") << QVariant("Admin") << true << true << false;
    QTest::newRow("no role") << QVariant() << true << true << false;
    QTest::newRow("moderator") << QVariant("moderator") << false << false << false;
  }
  void membersShowTheirRightsAsTheRecordGivesThem() {
    QFETCH(QVariant, myRole);
    QFETCH(bool, canManage);
    QFETCH(bool, benManageable);
    QFETCH(bool, benCanMakeAdmin);
    ChatWorld chat;
    auto& w = chat.world;
    const auto ohne = w.server.state().add_user(
        {.username = "ohne", .display_name = "Ohne Rolle", .token = "token-ohne"});
    // The group starts with Anna, Ben and Clara, so the new member goes to index 3 and index 2 is
    // still Clara, whose badge is checked below. The edit must come before load(), which fetches
    // the members.
    w.server.state().with([&](StateData& data) {
      auto* group = data.area<ConversationData>().find(w.group);
      group->members.push_back({ohne.id, ""});
      group->members[2].role = "gast";  // a role the client does not know
    });
    auto anna = chat.signIn(kAnnaToken);
    auto record = chat.conversation(*anna, w.group);
    // The rights are overwritten in the client's copy of the record, not on the server. The model
    // has to take them from what it was opened with, and a null QVariant stands for a record
    // without a role.
    record.myRole = myRole.isNull() ? std::nullopt : std::optional(myRole.toString().toStdString());
    record.canManageParticipants = canManage;
    GroupInfoModel model(anna.get(), record, w.anna.id);
    watch(model.participantList());
    model.load();
    // The answer can arrive only while the event loop runs, so loading is certain to be still set
    // here. The next line spins that loop until it clears.
    QVERIFY(model.isLoading());
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(model.participantList()->count(), 4);

    // Anna's own row offers no action in any data row, even where she may manage others. Her badge
    // stays "Admin" throughout because it comes from the loaded member list, which the altered
    // myRole does not touch.
    const auto own = rowOfUser(model.participantList(), w.anna.id);
    QVERIFY(own.value("isSelf").toBool());
    QVERIFY(!own.value("manageable").toBool());
    QVERIFY(!own.value("canMakeAdmin").toBool());
    QCOMPARE(own.value("badge").toString(), QString("Admin"));
    const auto ben = rowOfUser(model.participantList(), w.ben.id);
    QCOMPARE(ben.value("manageable").toBool(), benManageable);
    QCOMPARE(ben.value("canMakeAdmin").toBool(), benCanMakeAdmin);
    QCOMPARE(ben.value("badge").toString(), QString());  // "member" has none
    QCOMPARE(rowOfUser(model.participantList(), w.clara.id).value("badge").toString(),
             QString("gast"));
    // The server sends an empty role as none: no badge, manageable.
    for (const auto& p : model.participants()) {
      if (p.name != "Ohne Rolle") continue;
      QVERIFY(!p.role || p.role->empty());
      QCOMPARE(model.isManageable(p), canManage);
    }
    // Own row: never, whatever the own role says.
    QVERIFY(!model.canMakeAdmin(FfiParticipant{.userId = w.anna.id, .name = "Anna"}));
    // Another admin: never.
    QVERIFY(!model.canMakeAdmin(FfiParticipant{.userId = 99, .name = "X", .role = "admin"}));
  }

  // The badge names the roles in German; an unknown role shows as it came.
  void roleBadgesAreGerman_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("badge");
    QTest::newRow("admin") << "admin"
                           << "Admin";
    QTest::newRow("moderator") << "moderator"
                               << "Moderator";
    QTest::newRow("viewer") << "viewer"
                            << "Betrachter";
    QTest::newRow("member") << "member"
                            << "";
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("unknown") << "gast"
                             << "gast";
  }
  // roleBadge is static and needs neither a session nor a loaded list. "member" and an empty role
  // both give an empty badge, so the two cannot be told apart by badge alone.
  void roleBadgesAreGerman() {
    QFETCH(QString, role);
    QFETCH(QString, badge);
    QCOMPARE(GroupInfoModel::roleBadge(role), badge);
  }

  // One model goes through add, role change, removal, refusal and handover in a row. Each step
  // waits for the list to show its result before the next one starts, because the later counts
  // build on the earlier ones.
  void membershipCallsReachTheServerAndReloadTheList() {
    PickerWorld pw;
    auto& chat = pw.chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    GroupInfoModel model(anna.get(), chat.conversation(*anna, w.group), w.anna.id);
    watch(model.participantList());
    model.load();
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(model.existingIds(), (std::set<std::int64_t>{w.anna.id, w.ben.id, w.clara.id}));

    // Signing in and loading have already asked for the conversation, so the reload is measured as
    // a difference from this count and not as an absolute number.
    const auto detailsBefore = chat.requests("conversation");
    model.add(pw.dora.id);
    QVERIFY(model.working());
    QTRY_COMPARE(model.participantList()->count(), 4);
    QVERIFY(!model.working());
    QCOMPARE(chat.requests("conversation"), detailsBefore + 1);  // the reload

    model.setRole(w.ben.id, "moderator");
    QTRY_COMPARE(rowOfUser(model.participantList(), w.ben.id).value("role").toString(),
                 QString("moderator"));
    // The same role again still asks the server and reloads.
    const auto roleCalls = chat.requests("role_update");
    // The role does not change, so the list gives nothing to wait for; the request count does. The
    // settle that follows lets the reload finish before the removal starts.
    model.setRole(w.ben.id, "moderator");
    QTRY_COMPARE(chat.requests("role_update"), roleCalls + 1);
    settle(*anna);

    model.remove(pw.dora.id);
    QTRY_COMPARE(model.participantList()->count(), 3);

    // A refusal shows its text, keeps the list and does not reload.
    settle(*anna);
    // Taken only after settling, so that the reload from the removal is already counted. A late
    // one would otherwise look like a reload caused by the refused add.
    const auto details = chat.requests("conversation");
    chat.refuse("participants");
    model.add(pw.emil.id);
    QTRY_VERIFY(!model.working());
    QVERIFY(model.hasErrorMessage());
    settle(*anna);
    QCOMPARE(model.participantList()->count(), 3);
    QCOMPARE(chat.requests("conversation"), details);

    // The handover: Clara becomes admin; the record's rights stay as opened.
    model.makeAdmin(w.clara.id);
    QTRY_COMPARE(rowOfUser(model.participantList(), w.clara.id).value("role").toString(),
                 QString("admin"));
    QVERIFY(!model.hasErrorMessage());  // the reload cleared it
    QVERIFY(rowOfUser(model.participantList(), w.anna.id).value("isSelf").toBool());
    // The last recorded body shows what the handover sent: the new admin's id as user_id, together
    // with the group's id.
    const auto transfer = nlohmann::json::parse(
        w.server.requests().for_action("messenger-external", "group_admin_transfer").back().body);
    QCOMPARE(transfer.at("user_id").get<std::int64_t>(), w.clara.id);
    QCOMPARE(transfer.at("conversation_id").get<std::int64_t>(), w.group);
  }

  // Success has to reach the caller even when the model that asked has been destroyed, so the
  // callback must not depend on the model's lifetime. The session stays alive, since it still has
  // to deliver the answer.
  void leavingAndDeletingReportSuccessEvenAfterTheSheetClosed() {
    ChatWorld chat;
    auto& w = chat.world;
    auto ben = chat.signIn(kBenToken);
    const auto record = chat.conversation(*ben, w.group);

    // A failure: no callback, the text, not working.
    int left = 0;
    // Held by pointer so that the test can choose the moment of destruction; a model on the stack
    // would live until the end of the function.
    auto model = std::make_unique<GroupInfoModel>(ben.get(), record, w.ben.id);
    chat.refuse("conversation_leave");
    model->leave([&] { ++left; });
    QTRY_VERIFY(!model->working());
    QVERIFY(model->hasErrorMessage());
    QCOMPARE(left, 0);

    // The sheet is gone before the answer: the callback still runs.
    model->leave([&] { ++left; });
    // No event loop has run since leave(), so the answer cannot have been handled yet. The count
    // of 1 below comes from this second call alone, as the refused first one added nothing.
    model.reset();
    settle(*ben);
    QCOMPARE(left, 1);

    auto anna = chat.signIn(kAnnaToken);
    auto deleting =
        std::make_unique<GroupInfoModel>(anna.get(), chat.conversation(*anna, w.group), w.anna.id);
    int deleted = 0;
    deleting->deleteGroup([&] { ++deleted; });
    deleting.reset();
    settle(*anna);
    QCOMPARE(deleted, 1);
    QCOMPARE(chat.requests("group_delete"), std::size_t{1});
  }

  // Three different requests are under way when the model goes. There is no final comparison: the
  // test passes if settling delivers their answers without touching the destroyed model.
  void aModelGoneBeforeItsAnswerIsLeftAlone() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = std::make_unique<GroupInfoModel>(
        anna.get(), chat.conversation(*anna, chat.world.group), chat.world.anna.id);
    model->load();
    model->add(chat.world.clara.id);
    model->uploadAvatar(QByteArray("\xff\xd8\xff", 3));
    model.reset();
    settle(*anna);  // nothing to crash into
  }

  // Runs a picture through reading, scaling, encoding and upload, then checks the inputs and
  // answers that must leave the shown picture as it was.
  void aChosenPictureIsScaledOffTheMainThreadAndUploaded() {
    ChatWorld chat;
    auto& w = chat.world;
    auto anna = chat.signIn(kAnnaToken);
    GroupInfoModel model(anna.get(), chat.conversation(*anna, w.group), w.anna.id);
    // The URL has to be empty at first, since the wait below takes a non-empty one as the sign
    // that the upload is complete.
    QVERIFY(model.avatarUrl().isEmpty());

    QTemporaryDir dir;
    QImage photo(3000, 1500, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString path = dir.filePath("urlaub.png");
    QVERIFY(photo.save(path));
    model.uploadAvatarFrom(QUrl::fromLocalFile(path));
    QTRY_VERIFY(!model.avatarUrl().isEmpty());
    QVERIFY(!model.uploadingAvatar());
    std::string stored;
    w.server.state().with(
        [&](StateData& data) { stored = data.area<ConversationAvatars>().pictures[w.group]; });
    // Decoding strictly as JPEG shows that the PNG was re-encoded; other data would give a null
    // image of size 0 x 0. The longer side is brought to 1024 and the ratio kept: 1500 * 1024 /
    // 3000 = 512.
    const QImage sent = QImage::fromData(QByteArray::fromStdString(stored), "JPEG");
    QCOMPARE(sent.size(), QSize(1024, 512));
    const auto upload = w.server.requests().for_action("messenger-external", "conversation_avatar");
    QVERIFY(upload.back().body.find("filename=\"group.jpg\"") != std::string::npos);

    // No picture: nothing is sent.
    const QString text = dir.filePath("kein-bild.png");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kein Bild");
    file.close();
    model.uploadAvatarFrom(QUrl::fromLocalFile(text));
    // Waits for the background reading first and only then settles the session. Counting straight
    // away could miss an upload that the worker had yet to trigger. The count stays at 1, from the
    // first picture.
    QThreadPool::globalInstance()->waitForDone();
    settle(*anna);
    QCOMPARE(chat.requests("conversation_avatar"), std::size_t{1});

    // An empty URL in the answer keeps the picture; a failure keeps it too.
    const QString before = model.avatarUrl();
    // Scripted for one answer only, so the later call meets the refusal and not this reply. It
    // reports success with an empty address, which must not replace the picture already shown.
    w.server.script_action("messenger-external", "conversation_avatar",
                           {.body = R"({"success":true,"data":{"avatar_url":""}})", .times = 1});
    model.uploadAvatar(QByteArray("\xff\xd8\xff", 3));
    QVERIFY(model.uploadingAvatar());
    QTRY_VERIFY(!model.uploadingAvatar());
    QCOMPARE(model.avatarUrl(), before);
    chat.refuse("conversation_avatar");
    model.uploadAvatar(QByteArray("\xff\xd8\xff", 3));
    QTRY_VERIFY(!model.uploadingAvatar());
    QCOMPARE(model.avatarUrl(), before);
    QVERIFY(model.hasErrorMessage());
  }

  void theAddSheetFiltersWithoutMembersAndWithoutTheSignedInUser_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("blank") << " \t "
                           << QStringList{"Dora Lindqvist", "Emil Brandt", "Fritz Ohnepost"};
    QTest::newRow("case and spaces") << "\u00a0 DORA " << QStringList{"Dora Lindqvist"};
    QTest::newRow("e-mail only") << "lindenhof" << QStringList{"Emil Brandt"};
    QTest::newRow("name or e-mail") << "lind" << QStringList{"Dora Lindqvist", "Emil Brandt"};
    QTest::newRow("a line break is kept") << "dora\n" << QStringList{};
    QTest::newRow("member") << "ben" << QStringList{};
  }
  void theAddSheetFiltersWithoutMembersAndWithoutTheSignedInUser() {
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    PickerWorld pw;
    auto& w = pw.chat.world;
    auto anna = pw.chat.signIn(kAnnaToken);
    // The server may list the caller after all: the sheet drops them.
    w.server.script_action(
        "messenger-external", "users",
        {.body = nlohmann::json{{"success", true},
                                {"data",
                                 {{"users",
                                   {user_json(w.anna), user_json(w.ben), user_json(pw.dora),
                                    user_json(pw.emil), user_json(pw.fritz)}}}}}
                     .dump()});
    AddParticipantModel model(anna.get(), {w.anna.id, w.ben.id, w.clara.id});
    watch(model.filteredList());
    model.load();
    QTRY_VERIFY(!model.isLoading());
    // The rows are read right after this call without waiting, so the filter has to work at once
    // on the users already loaded.
    model.setSearchText(search);
    QStringList shown;
    for (const auto& row : model.filteredList()->rows()) shown << row.value("name").toString();
    QCOMPARE(shown, names);
  }

  // Ben is the existing partner passed to the model. A direct chat leaves him out, while a group
  // may include him, so the first two rows differ by his name alone.
  void newChatFiltersByModeAndSearch_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("direct hides partners")
        << false << ""
        << QStringList{"Clara Wolf", "Dora Lindqvist", "Emil Brandt", "Fritz Ohnepost"};
    QTest::newRow("group lists them") << true << ""
                                      << QStringList{"Ben Keller", "Clara Wolf", "Dora Lindqvist",
                                                     "Emil Brandt", "Fritz Ohnepost"};
    QTest::newRow("spaces only") << true << "   "
                                 << QStringList{"Ben Keller", "Clara Wolf", "Dora Lindqvist",
                                                "Emil Brandt", "Fritz Ohnepost"};
    QTest::newRow("capitals") << false << "CLARA" << QStringList{"Clara Wolf"};
    QTest::newRow("e-mail only") << true << "example.org" << QStringList{"Dora Lindqvist"};
  }
  void newChatFiltersByModeAndSearch() {
    QFETCH(bool, group);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    PickerWorld pw;
    auto& w = pw.chat.world;
    auto anna = pw.chat.signIn(kAnnaToken);
    NewChatModel model(anna.get(), {w.ben.id});
    watch(model.filteredList());
    model.load();
    QTRY_VERIFY(!model.isLoading());
    // The mode changes after loading, and Ben must appear without another request. The model
    // therefore has to keep him among its loaded users even while direct mode hides him.
    model.setIsGroup(group);
    model.setSearchText(search);
    QStringList shown;
    for (const auto& row : model.filteredList()->rows()) shown << row.value("name").toString();
    QCOMPARE(shown, names);
  }

  // Selection and canCreate() need no session and no loaded users, so the ids 1 and 2 can be made
  // up. A direct chat needs exactly one selected user; a group needs a selection and a name that
  // is not blank.
  void newChatSelectsAndDecidesWhetherItMayCreate() {
    NewChatModel model;
    // Direct: one at a time; the same again clears.
    model.toggle(1);
    model.toggle(2);
    QCOMPARE(model.selected(), (std::set<std::int64_t>{2}));
    QVERIFY(model.canCreate());
    model.toggle(2);
    QVERIFY(model.selected().empty());
    QVERIFY(!model.canCreate());
    // Group: a set, and a name that is not blank.
    model.setIsGroup(true);
    model.toggle(1);
    model.toggle(2);
    QCOMPARE(model.selected(), (std::set<std::int64_t>{1, 2}));
    QVERIFY(!model.canCreate());
    // Tab and em space count as blank just like the plain space, so this name is still missing as
    // far as canCreate() is concerned.
    model.setGroupName(" \t\u2003");
    QVERIFY(!model.canCreate());
    model.setGroupName("\n");
    QVERIFY(model.canCreate());  // a line break is no space separator
    model.setGroupName(" Chor ");
    QVERIFY(model.canCreate());
    // Switching keeps the selection; two are too many for a direct chat.
    model.setIsGroup(false);
    QCOMPARE(model.selected().size(), std::size_t{2});
    QVERIFY(!model.canCreate());
  }

  void newChatCreatesOnceAndReportsAfterTheSheetClosed() {
    PickerWorld pw;
    auto& chat = pw.chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = std::make_unique<NewChatModel>(anna.get(), std::set<std::int64_t>{});
    model->setIsGroup(true);
    model->setGroupName("  Chor  ");
    model->toggle(pw.dora.id);
    model->toggle(pw.emil.id);

    // A failure keeps everything for another try.
    chat.refuse("conversation_create");
    int created = 0;
    model->create([&](auto) { ++created; });
    QVERIFY(model->isCreating());
    QTRY_VERIFY(!model->isCreating());
    QVERIFY(model->hasErrorMessage());
    QCOMPARE(created, 0);
    // Both users must still be selected after the refusal, because the next create() sends the
    // same choice again without another toggle.
    QCOMPARE(model->selected().size(), std::size_t{2});

    std::optional<tavrin_app::binding::FfiConversation> conversation;
    model->create([&](auto c) { conversation = c; });
    // The first call is still under way, so this one is dropped: its callback never runs and it
    // sends nothing. The total of two requests below is the refused attempt plus the successful
    // one.
    model->create([&](auto) { ++created; });  // a second click while creating
    model.reset();
    settle(*anna);
    // Checked before the pointer access below, because the optional stays empty if the callback
    // was lost together with the model.
    QVERIFY(conversation);
    QCOMPARE(created, 0);
    QCOMPARE(conversation->kind, std::string("group"));
    QCOMPARE(chat.requests("conversation_create"), std::size_t{2});
    const auto body =
        nlohmann::json::parse(chat.server()
                                  .requests()
                                  .for_action("messenger-external", "conversation_create")
                                  .back()
                                  .body);
    // The blank check only looks at the name. Both leading and both trailing spaces reach the
    // server.
    QCOMPARE(body.at("name").get<std::string>(), std::string("  Chor  "));  // sent as typed
  }

 private:
  // A member, so that the folder exists for the whole run; QTemporaryDir removes it when the test
  // object is destroyed.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(GroupSheetsTest)

}  // namespace group_sheets_test

#include "group_sheets_test.moc"
