// The chat's file-cloud actions over the real core and the stand-in server:
// the status, saving an attachment with the core's verdict (a refusal makes no
// request), sharing with the notice about members without cloud access,
// posting a copy, and the thumbnails of cloud cards.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "cloud_test_support.hpp"
#include "registered_test.hpp"

namespace chat_cloud_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
namespace b = tavrin_app::binding;

namespace {

// The chat world extended with a file cloud: Anna and Ben have accounts and Anna owns one stored
// file. Tests change the server's cloud data first, then open a chat and load the status, since
// the model judges a save by the status it has loaded.
struct CloudChat : CloudChatWorld {
  CloudChat() {
    server().state().with([&](StateData& data) {
      auto& cloud = data.area<CloudData>();
      // With the 4'000 bytes of the report below, 9'996'000 of Anna's 10'000'000 remain free. The
      // quota case relies on this.
      cloud.accounts[world.anna.id] = CloudAccount{.quota_bytes = 10'000'000};
      cloud.accounts[world.ben.id] = CloudAccount{};
      report = cloud
                   .add({.owner_id = world.anna.id,
                         .name = "Bericht.pdf",
                         .mime_type = "application/pdf",
                         .size = 4'000})
                   .id;
    });
  }

  // A message of Ben with one attachment of `size` bytes; the attachment.
  b::FfiAttachment attachment(std::int64_t size) {
    StoredAttachment stored{.filename = "f.pdf",
                            .original_name = "Plan.pdf",
                            .mime_type = "application/pdf",
                            .size = size};
    // Posts the message through the store, not over the network, so it adds nothing to the
    // recorded requests.
    const auto id = add(world.direct_anna_ben, world.ben, "", kNoon - 60, {stored});
    std::int64_t attachmentId = 0;
    server().state().with([&](StateData& data) {
      // add() gives back the message's id, but the store numbers attachments itself, so theirs has
      // to be looked up.
      for (const auto& m : data.area<MessageData>().messages)
        if (m.id == id) attachmentId = m.attachments.front().id;
    });
    // Built by hand, so a test can save the attachment without first loading the timeline that
    // holds it.
    b::FfiAttachment a{};
    a.id = attachmentId;
    a.originalName = "Plan.pdf";
    a.mimeType = "application/pdf";
    a.size = size;
    return a;
  }

  // Waits for the status, because a save started before it is there does nothing.
  std::unique_ptr<ChatModel> openWithStatus(SignedInSession& session, std::int64_t id) {
    auto model = open(session, id);
    model->ladeCloudStatus();
    settle(session);
    return model;
  }

  std::int64_t report = 0;
};

class ChatCloudTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    // Set before any test creates a session or model, so configuration kept under this path goes
    // to a temporary folder.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void theStatusLoadsOnceAndAFailureLeavesItForLater() {
    CloudChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    chat.refuse("cloud_status");
    model->ladeCloudStatus();
    settle(*anna);
    QVERIFY(!model->cloudStatus());
    // The status is fetched in the background, so its failure is not shown to the user.
    QVERIFY(!model->hasErrorMessage());

    model->ladeCloudStatus();
    settle(*anna);
    QVERIFY(model->cloudStatus());
    model->ladeCloudStatus();
    settle(*anna);
    // The refused request and the one that succeeded. The third call finds a status and asks
    // nothing.
    QCOMPARE(chat.requests("cloud_status"), std::size_t{2});
  }

  // Without a status there is nothing to base a verdict on, so the call ends silently: no error,
  // no notice, no request.
  void aSaveBeforeTheStatusDoesNothing() {
    CloudChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    model->cloudSave(chat.attachment(100));
    settle(*anna);
    QVERIFY(!model->hasErrorMessage());
    QVERIFY(!model->hasCloudMeldung());
    QCOMPARE(chat.requests("cloud_save"), std::size_t{0});
  }

  // The setup number picks what changes on the server: 0 nothing, 1 takes away Anna's right to
  // save, 2 makes the cloud unavailable.
  void aRefusedSaveShowsTheVerdictAndAsksNothing_data() {
    QTest::addColumn<int>("setup");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // This size would break the quota as well, so the row also fixes the order: the limit for a
    // single file is reported first.
    QTest::newRow("too large") << 0 << qint64{200'000'000}
                               << "Diese Datei ist grösser, als die File-Cloud annimmt.";
    // 4'000 used plus 9'999'000 makes 10'003'000, just over the 10'000'000 allowed.
    QTest::newRow("quota") << 0 << qint64{9'999'000}
                           << "Der Speicher deiner File-Cloud reicht dafür nicht mehr aus.";
    QTest::newRow("no right") << 1 << qint64{100}
                              << "Zum Sichern in die File-Cloud fehlt dir die Berechtigung.";
    QTest::newRow("unavailable") << 2 << qint64{100}
                                 << "Die File-Cloud steht hier nicht zur Verfügung.";
  }

  void aRefusedSaveShowsTheVerdictAndAsksNothing() {
    QFETCH(int, setup);
    QFETCH(qint64, size);
    QFETCH(QString, text);
    CloudChat chat;
    // Has to happen before the status is loaded, as the verdict rests on what the status said.
    chat.cloud([&](CloudData& cloud) {
      if (setup == 1) cloud.accounts[chat.world.anna.id].save = false;
      if (setup == 2) cloud.available = false;
    });
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.openWithStatus(*anna, chat.world.direct_anna_ben);
    QVERIFY(model->cloudStatus());
    // Taken after the status has arrived, so that any further request must come from the save.
    const std::size_t before = chat.server().requests().all().size();

    model->cloudSave(chat.attachment(size));
    settle(*anna);
    QCOMPARE(model->errorMessage(), text);
    QCOMPARE(chat.server().requests().all().size(), before);
  }

  void aSaveTellsWhereTheFileIsAndReplacesOnlyTheQuota() {
    CloudChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.openWithStatus(*anna, chat.world.direct_anna_ben);
    // A copy, kept to compare with the status after the save.
    auto before = *model->cloudStatus();
    QCOMPARE(before.quota->usedBytes, 4'000);

    model->cloudSave(chat.attachment(6'000));
    QTRY_VERIFY(model->hasCloudMeldung());
    QCOMPARE(model->cloudMeldung(), "Plan.pdf liegt jetzt in deiner File-Cloud.");
    const auto after = *model->cloudStatus();
    // The report's 4'000 and the new file's 6'000, without loading the status again.
    QCOMPARE(after.quota->usedBytes, 10'000);
    // Puts the new quota into the old copy, so the comparison fails if any other part of the
    // status changed.
    before.quota = after.quota;
    QCOMPARE(after, before);

    // An answer without a quota leaves the status as it was.
    chat.server().script_action(
        "messenger-external", "cloud_save",
        {.body = R"({"success":true,"data":{"file":{"id":77,"name":"Plan (2).pdf",)"
                 R"("mime_type":"application/pdf","size":6000}}})",
         .times = 1});
    // Without this the wait below would be met at once by the first save's notice.
    model->clearCloudMeldung();
    model->cloudSave(chat.attachment(6'000));
    QTRY_VERIFY(model->hasCloudMeldung());
    // The name comes from the server's answer, not from the attachment, which is still called
    // "Plan.pdf".
    QCOMPARE(model->cloudMeldung(), "Plan (2).pdf liegt jetzt in deiner File-Cloud.");
    QCOMPARE(*model->cloudStatus(), after);
  }

  void theMenuOffersTheSaveOnceTheStatusAllowsIt() {
    CloudChat chat;
    // Posted before the chat is opened, so that the first load of the timeline brings it along.
    chat.attachment(100);
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    QVERIFY(loaded(*model));
    const auto id = model->timeline()->messages().front().message.id;
    // Asks for the menu anew at each call, so the same check serves before and after the status
    // arrives.
    auto offersSave = [&] {
      for (const auto& entry : model->menuEntries(id))
        if (entry.toMap().value("action") == "cloudSave") return true;
      return false;
    };
    QVERIFY(!offersSave());
    model->ladeCloudStatus();
    settle(*anna);
    QVERIFY(offersSave());

    // Takes just the message's id; the model finds the attachment in its timeline.
    model->cloudSaveMessage(id);
    QTRY_COMPARE(model->cloudMeldung(), "Plan.pdf liegt jetzt in deiner File-Cloud.");
  }

  // Here the status allows the save, so the request does go out and it is the server that says no.
  void aFailedSaveShowsTheServersReason() {
    CloudChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.openWithStatus(*anna, chat.world.direct_anna_ben);
    chat.refuse("cloud_save");
    model->cloudSave(chat.attachment(100));
    QTRY_VERIFY(model->hasErrorMessage());
    QVERIFY(!model->hasCloudMeldung());
  }

  void aShareNamesHowManyCannotReachTheCloud_data() {
    QTest::addColumn<int>("withoutRight");
    QTest::addColumn<QString>("notice");
    // When everyone can reach the cloud there is no notice at all, not even one of success.
    QTest::newRow("none") << 0 << QString();
    // One person takes the singular verbs, "kann" and "sieht"; the next row needs "können" and
    // "sehen".
    QTest::newRow("one") << 1
                         << "Bericht.pdf wurde freigegeben — aber 1 Teilnehmer kann nicht auf "
                            "die File-Cloud zugreifen und sieht nur den Hinweis.";
    QTest::newRow("three") << 3
                           << "Bericht.pdf wurde freigegeben — aber 3 Teilnehmer können nicht "
                              "auf die File-Cloud zugreifen und sehen nur den Hinweis.";
  }

  void aShareNamesHowManyCannotReachTheCloud() {
    QFETCH(int, withoutRight);
    QFETCH(QString, notice);
    CloudChat chat;
    auto& w = chat.world;
    // Ben can reach the cloud; each further member cannot.
    std::int64_t group = 0;
    std::vector<ConversationMember> members{{w.anna.id, "admin"}, {w.ben.id, "member"}};
    for (int i = 0; i < withoutRight; ++i) {
      const std::string name = "gast" + std::to_string(i);
      const User guest = chat.server().state().add_user(
          {.username = name, .display_name = name, .token = "tok-" + name});
      members.push_back({guest.id, "member"});
      // This account may not view the cloud, which is what puts the guest among those counted in
      // the notice.
      chat.cloud([&](CloudData& cloud) { cloud.accounts[guest.id] = CloudAccount{.view = false}; });
    }
    // The group is created after the loop, once the member list is complete.
    chat.server().state().with([&](StateData& data) {
      group = data.area<ConversationData>()
                  .add({.type = "group",
                        .name = "Team",
                        .members = members,
                        .created_at = "2024-05-01 09:00:00"})
                  .id;
    });
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, group);
    QVERIFY(loaded(*model));

    model->cloudShare("file", chat.report, "Bericht.pdf");
    QTRY_COMPARE(model->timeline()->messages().size(), std::size_t{1});
    // The message may appear before the share has ended, so the notice is compared after
    // everything has come to rest.
    settle(*anna);
    QCOMPARE(model->cloudMeldung(), notice);
    QCOMPARE(model->hasCloudMeldung(), withoutRight > 0);
    QVERIFY(model->timeline()->messages().front().message.cloudCard.has_value());
  }

  void anAttachPostsTheCopyAndLeavesAShownErrorInPlace() {
    CloudChat chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    QVERIFY(loaded(*model));
    // An error from something earlier; a successful attach must neither clear nor replace it.
    model->setErrorMessage("Alt");
    QSignalSpy uploading(model.get(), &ChatModel::isUploadingChanged);
    b::FfiCloudFile file{};
    file.id = chat.report;
    file.name = "Bericht.pdf";
    model->cloudAttach(file, QString("Zum Lesen"));
    QVERIFY(model->isUploading());
    QTRY_VERIFY(!model->isUploading());
    // Once up and once down, with no flicker in between.
    QCOMPARE(uploading.count(), 2);
    QCOMPARE(model->errorMessage(), "Alt");
    QCOMPARE(model->timeline()->messages().size(), std::size_t{1});
    const auto sent = chat.server().requests().for_action("messenger-external", "cloud_attach");
    QCOMPARE(sent.size(), std::size_t{1});

    chat.refuse("cloud_attach");
    model->cloudAttach(file, std::nullopt);
    QTRY_VERIFY(!model->isUploading());
    // Only a failure of the attach itself may take the place of the older error.
    QVERIFY(model->errorMessage() != "Alt");
  }

  void cardThumbnailsAreKeptOnlyWhenThereAreBytes() {
    CloudChat chat;
    std::int64_t empty = 0, picture = 0;
    chat.cloud([&](CloudData& cloud) {
      // Has a thumbnail of zero bytes, unlike the report, which was stored without one. Both must
      // end up as no preview.
      empty = cloud
                  .add({.owner_id = chat.world.anna.id,
                        .name = "leer.png",
                        .mime_type = "image/png",
                        .size = 1,
                        .thumbnail = std::string()})
                  .id;
      picture = cloud
                    .add({.owner_id = chat.world.anna.id,
                          .name = "bild.png",
                          .mime_type = "image/png",
                          .size = 73,
                          .thumbnail = kThumbnailPng})
                    .id;
    });
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);

    // Empty bytes, no thumbnail at all (404): nothing kept, asked again.
    for (const auto id : {empty, chat.report, empty}) {
      model->ladeKartenVorschau(id);
      settle(*anna);
      QVERIFY(!model->hasKartenVorschau(id));
    }
    // The empty file is asked for twice, so a useless answer is not remembered and a later try can
    // still succeed.
    QCOMPARE(chat.requests("cloud_thumb"), std::size_t{3});

    model->ladeKartenVorschau(picture);
    settle(*anna);
    QVERIFY(model->hasKartenVorschau(picture));
    // The stored value is a decoded image, not the raw bytes: its size can be read.
    QCOMPARE(model->kartenVorschau(picture).value<QImage>().size(), QSize(2, 2));
    model->ladeKartenVorschau(picture);
    settle(*anna);
    // Three requests from the loop and one for the picture. Its second load is answered from what
    // was kept.
    QCOMPARE(chat.requests("cloud_thumb"), std::size_t{4});
  }

 private:
  // Lives as long as the test object, so the folder named in the environment exists for all tests.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(ChatCloudTest)

}  // namespace chat_cloud_test

#include "chat_cloud_test.moc"
