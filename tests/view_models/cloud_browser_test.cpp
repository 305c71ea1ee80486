// The file-cloud browser over the real core and the stand-in server: the
// status and the top level, an unavailable cloud, the 200-entry page, the
// search's two-character rule, thumbnails 40 per pass, late listings, and the
// picker's rows with the core's verdicts and their texts.
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

#include "cloud/cloud_browser_model.hpp"
#include "cloud/cloud_texts.hpp"
#include "cloud_test_support.hpp"
#include "media/byte_count.hpp"
#include "registered_test.hpp"

namespace cloud_browser_test {

using namespace tavrin_test;
using namespace tavrin_test::support;
using tavrin_app::CloudBrowserModel;
using tavrin_app::CloudFileRows;
using Zustand = CloudBrowserModel::Zustand;
namespace texts = tavrin_app::cloud_texts;

namespace {

struct CloudWorld : CloudChatWorld {
  CloudWorld() {
    // Anna needs an account here: a test that erases it gets the no_permission answer instead of a
    // cloud.
    cloud([&](CloudData& c) { c.accounts[world.anna.id] = CloudAccount{}; });
  }

  // Parent 0 is the top level. The id is carried out through the captured variable because cloud()
  // returns nothing.
  std::int64_t folder(const std::string& name, std::int64_t parent = 0) {
    std::int64_t id = 0;
    cloud([&](CloudData& c) {
      id = c.add({.is_folder = true, .owner_id = world.anna.id, .parent_id = parent, .name = name})
               .id;
    });
    return id;
  }

  // An absent thumbnail and an empty one are different cases: with an empty string the server does
  // answer the thumbnail request, but with no bytes.
  std::int64_t file(const std::string& name, std::int64_t parent, const std::string& mime,
                    std::int64_t size, std::optional<std::string> thumbnail = std::nullopt) {
    std::int64_t id = 0;
    cloud([&](CloudData& c) {
      id = c.add({.owner_id = world.anna.id,
                  .parent_id = parent,
                  .name = name,
                  .mime_type = mime,
                  .size = size,
                  .thumbnail = std::move(thumbnail)})
               .id;
    });
    return id;
  }

  // The model keeps a plain pointer to the session, so the session must outlive it. The tests get
  // this by declaring world, session and model in that order, which destroys them in reverse.
  std::unique_ptr<CloudBrowserModel> browser(SignedInSession& session) {
    auto model = std::make_unique<CloudBrowserModel>(&session);
    // The tester checks the rows on every change and reports a violation as a test failure. The
    // rows are also its parent, so it is deleted with them and needs no owner here.
    new QAbstractItemModelTester(
        model->dateien(), QAbstractItemModelTester::FailureReportingMode::QtTest, model->dateien());
    return model;
  }
};

QVariant role(CloudFileRows& rows, int row, CloudFileRows::Role role) {
  return rows.data(rows.index(row), role);
}

// The test slots run through the meta-object, and since the class sits in a .cpp file, this needs
// the .moc include at the end.
class CloudBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. It points the configuration directory at a temporary one, so that
  // the user's own settings neither influence the tests nor get changed by them.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void startLoadsTheStatusAndTheTopLevel() {
    CloudWorld w;
    w.folder("Projekte");
    w.file("Notizen.txt", 0, "text/plain", 1'024);
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->start();
    // start() only sends the request off. The replies are handled in settle(), so the loading
    // state must be checked before it.
    QCOMPARE(model->zustand(), Zustand::Laedt);
    settle(*anna);
    QCOMPARE(model->zustand(), Zustand::Ruht);
    QVERIFY(model->status());
    // Folders and files are kept apart: the one folder is not among the rows of dateien().
    QCOMPARE(model->ordnerValue().size(), 1);
    QCOMPARE(model->dateien()->rowCount(), 1);
    QCOMPARE(model->quotaText(), "1 kB von 1,07 GB belegt");
    const auto sent = w.server().requests().for_action("messenger-external", "cloud_list");
    // The top level is asked for as folder 0, not by leaving the parameter out.
    QCOMPARE(sent.back().param("folder_id"), std::optional<std::string>("0"));
    QCOMPARE(sent.back().param("limit"), std::optional<std::string>("200"));
  }

  void anUnavailableCloudListsNothing() {
    CloudWorld w;
    w.cloud([](CloudData& c) { c.available = false; });
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->start();
    settle(*anna);
    // An unavailable cloud is a valid answer, not an error: the model comes to rest with a status
    // but without a listing.
    QCOMPARE(model->zustand(), Zustand::Ruht);
    QVERIFY(model->status());
    QVERIFY(!model->listing());
    QCOMPARE(w.requests("cloud_list"), std::size_t{0});
    QCOMPARE(model->nichtVerfuegbarText(),
             "Die Verbindung zur File-Cloud ist auf diesem Server abgeschaltet.");
  }

  void eachReasonOfAnAbsentCloudHasItsText_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("module") << "module_missing"
                            << "Auf diesem Server gibt es keine File-Cloud.";
    QTest::newRow("disabled")
        << "disabled"
        << "Die Verbindung zur File-Cloud ist auf diesem Server abgeschaltet.";
    QTest::newRow("right") << "no_permission"
                           << "Für die File-Cloud fehlt dir die Berechtigung.";
    // The empty reason is also the marker by which the test below chooses its scripted answer.
    QTest::newRow("none") << ""
                          << "Die File-Cloud steht gerade nicht zur Verfügung.";
  }

  void eachReasonOfAnAbsentCloudHasItsText() {
    QFETCH(QString, reason);
    QFETCH(QString, text);
    CloudWorld w;
    w.cloud([&](CloudData& c) {
      // The missing right is not a stored reason: it follows from the user having no account, so
      // this row changes the accounts and leaves the cloud available.
      if (reason == "no_permission") {
        c.accounts.erase(w.world.anna.id);  // no cloud for this user at all
      } else {
        c.available = false;
        c.unavailable_reason = reason.toStdString();
      }
    });
    // A status without a reason only as a scripted answer.
    if (reason.isEmpty())
      w.server().script_action(
          "messenger-external", "cloud_status",
          {.body = R"({"success":true,"data":{"available":false}})", .times = 1});
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->start();
    settle(*anna);
    QCOMPARE(model->zustand(), Zustand::Ruht);
    QCOMPARE(model->nichtVerfuegbarText(), text);
    QCOMPARE(w.requests("cloud_list"), std::size_t{0});
  }

  void aFailingListDropsTheStatusFetchedBeforeIt() {
    CloudWorld w;
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    // Only the listing is refused. The status request before it still succeeds, which is what
    // makes the last check meaningful.
    w.refuse("cloud_list");
    model->start();
    settle(*anna);
    QCOMPARE(model->zustand(), Zustand::Fehler);
    QVERIFY(!model->fehlerText().isEmpty());
    // Status and listing count as one result: when the second part fails, the first is not kept
    // either.
    QVERIFY(!model->status());
  }

  void aBigFolderShowsItsFirst200Entries() {
    CloudWorld w;
    const auto archive = w.folder("Archiv");
    // All entries go in with one change of the store. Counting from 10,000 gives every name five
    // digits, so order by name equals order by number.
    w.cloud([&](CloudData& c) {
      for (int i = 0; i < 5'000; ++i)
        c.add({.owner_id = w.world.anna.id,
               .parent_id = archive,
               .name = "Beleg " + std::to_string(10'000 + i) + ".pdf",
               .mime_type = "application/pdf",
               .size = 100});
    });
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->start();
    // The top level must have arrived before the folder is opened, as a listing that comes late
    // would replace the folder's.
    settle(*anna);
    model->oeffneOrdner(archive, "Archiv");
    settle(*anna);
    QCOMPARE(model->dateien()->rowCount(), 200);
    QCOMPARE(model->ordnerId(), archive);
  }

  void thumbnailsComeFortyAPassAndEmptyOnesAreAskedAgain() {
    CloudWorld w;
    const auto photos = w.folder("Fotos");
    std::vector<std::int64_t> ids;
    // The names run from 100 to 149, so the server's order by name matches the order of ids. Only
    // the first picture has an empty thumbnail.
    for (int i = 0; i < 50; ++i)
      ids.push_back(w.file("Bild " + std::to_string(100 + i) + ".png", photos, "image/png", 73,
                           i == 0 ? std::string() : kThumbnailPng));
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->oeffneOrdner(photos, "Fotos");
    settle(*anna);
    // Gives the file ids in the order they were requested, so the checks cover the order as well
    // as the choice.
    auto asked = [&] {
      std::vector<std::int64_t> out;
      for (const auto& r : w.server().requests().for_action("messenger-external", "cloud_thumb"))
        out.push_back(std::stoll(r.param("file_id").value_or("0")));
      return out;
    };
    QCOMPARE(asked(), std::vector<std::int64_t>(ids.begin(), ids.begin() + 40));
    QCOMPARE(model->vorschau().size(), 39);  // the first answered with no bytes
    QVERIFY(role(*model->dateien(), 1, CloudFileRows::HasPictureRole).toBool());

    // Empties the log so that asked() sees the second pass alone.
    w.server().requests().clear();
    model->lade();
    settle(*anna);
    // The second pass asks only for pictures still missing: the empty first one and the ten beyond
    // the first 40, eleven in all.
    std::vector<std::int64_t> again{ids[0]};
    again.insert(again.end(), ids.begin() + 40, ids.end());
    QCOMPARE(asked(), again);
    // 39 from the first pass plus ten new ones. The first file answered empty again and still does
    // not count.
    QCOMPARE(model->vorschau().size(), 49);
  }

  void theSearchNeedsTwoCharacters() {
    CloudWorld w;
    w.file("Angebot.pdf", 0, "application/pdf", 10);
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    // Trimmed, this leaves one character. The model already counts as searching, though no search
    // may be sent yet.
    model->setSuchtext("  A ");
    QVERIFY(model->sucht());
    model->suche();
    // Checked before settle(), so it shows that the short text never even starts loading.
    QCOMPARE(model->zustand(), Zustand::Ruht);
    settle(*anna);
    QCOMPARE(w.requests("cloud_search"), std::size_t{0});
    QVERIFY(model->treffer().empty());

    // Two characters remain after trimming the tab and the spaces. They match inside
    // "Angebot.pdf", so a hit need not begin with the text.
    model->setSuchtext("\tng  ");
    model->suche();
    settle(*anna);
    const auto sent = w.server().requests().for_action("messenger-external", "cloud_search");
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(sent.back().param("q"), std::optional<std::string>("ng"));
    QCOMPARE(model->treffer().size(), std::size_t{1});
    // While a search is on, dateien() shows the hits instead of the folder's files.
    QCOMPARE(model->dateien()->rowCount(), 1);

    // Leaving the search shows the (here never loaded) listing again.
    model->sucheLeeren();
    QVERIFY(!model->sucht());
    QCOMPARE(model->dateien()->rowCount(), 0);
  }

  void aLateListingReplacesTheListingButNotThePath() {
    CloudWorld w;
    const auto slow = w.folder("Langsam");
    w.file("drin.pdf", slow, "application/pdf", 10);
    w.file("oben.pdf", 0, "application/pdf", 10);
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    // The delay applies to one request only, so the later listing of the top level overtakes it.
    w.server().script_action("messenger-external", "cloud_list",
                             {.delay = std::chrono::milliseconds(400), .times = 1});
    model->oeffneOrdner(slow, "Langsam");
    // Without this pause the top level's request might reach the server first and take the delay
    // meant for the folder.
    QTest::qWait(50);  // the slow request is under way first
    model->zurWurzel();
    settle(*anna);
    // The path follows the user's last step, while the listing is whichever answer came last. The
    // two can therefore name different folders, and code must not derive one from the other.
    QVERIFY(model->pfad().empty());
    QCOMPARE(model->listing()->folderId, slow);
  }

  void rowsCarryTheVerdictAndItsText() {
    CloudWorld w;
    // With a limit of 1,000 bytes, the file of 500 can be attached as a copy, while the one of
    // 900,000,000 can only be shared.
    w.cloud([&](CloudData& c) { c.limits.attach_max_bytes = 1'000; });
    w.file("klein.pdf", 0, "application/pdf", 500);
    w.file("gross.pdf", 0, "application/pdf", 900'000'000);
    auto anna = w.signIn(kAnnaToken);
    auto model = w.browser(*anna);
    model->start();
    settle(*anna);
    auto& rows = *model->dateien();
    QCOMPARE(rows.rowCount(), 2);
    // The server lists by name: gross.pdf first.
    QCOMPARE(role(rows, 0, CloudFileRows::ModeRole).toString(), "share");
    QCOMPARE(role(rows, 0, CloudFileRows::ReasonTextRole).toString(), "zu gross für einen Anhang");
    QCOMPARE(role(rows, 0, CloudFileRows::LeavesE2eRole).toBool(), false);
    QCOMPARE(role(rows, 1, CloudFileRows::ModeRole).toString(), "copy");
    // A copy is the normal case and carries no explanation.
    QCOMPARE(role(rows, 1, CloudFileRows::ReasonTextRole).toString(), QString());
    QCOMPARE(role(rows, 1, CloudFileRows::SymbolRole).toString(), "doc.richtext");

    // In an encrypted chat the share leaves end-to-end encryption.
    model->setVerschluesselt(true);
    // The role changes without a new request, since the model works it out from its own flag.
    QCOMPARE(role(rows, 0, CloudFileRows::LeavesE2eRole).toBool(), true);

    // No share right: blocked.
    w.cloud([&](CloudData& c) { c.accounts[w.world.anna.id].can_share = false; });
    // The share right comes from the server, so changing it there shows only after another load.
    // The rows object stays the same, and the reference to it remains usable.
    model->start();
    settle(*anna);
    // The file is still too big to copy and now may not be shared, so no way of sending is left.
    QCOMPARE(role(rows, 0, CloudFileRows::ModeRole).toString(), "blocked");
    QVERIFY(!model->kannFreigeben());
  }

  void theTexts_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    QTest::newRow("image") << texts::symbolForMime("image/png") << "photo";
    QTest::newRow("video") << texts::symbolForMime("video/mp4") << "film";
    QTest::newRow("audio") << texts::symbolForMime("audio/ogg") << "waveform";
    QTest::newRow("pdf") << texts::symbolForMime("application/pdf") << "doc.richtext";
    // The comparison is case-sensitive: a type in capitals falls through to the general symbol.
    QTest::newRow("capitals") << texts::symbolForMime("IMAGE/PNG") << "doc";
    QTest::newRow("0 B") << tavrin_app::byteCount(0) << "0 Byte";
    QTest::newRow("999 B") << tavrin_app::byteCount(999) << "999 Byte";
    // Units are decimal, and kB are shown whole: 48,213 / 1,000 = 48.2, shown as 48.
    QTest::newRow("kB") << tavrin_app::byteCount(48'213) << "48 kB";
    // 999.6 kB would round to 1,000 kB, so the unit is chosen by the rounded value, not by the raw
    // one.
    QTest::newRow("kB rounds up to MB") << tavrin_app::byteCount(999'600) << "1 MB";
    // MB have one decimal, so 999.96 rounds to 1,000.0 and moves up to GB.
    QTest::newRow("MB rounds up to GB") << tavrin_app::byteCount(999'960'000) << "1 GB";
    QTest::newRow("MB") << tavrin_app::byteCount(3'145'728) << "3,1 MB";
    // A decimal of zero is dropped, unlike in the 3,1 MB above.
    QTest::newRow("MB even") << tavrin_app::byteCount(48'000'000) << "48 MB";
    // GB keep two decimals.
    QTest::newRow("GB") << tavrin_app::byteCount(1'250'000'000) << "1,25 GB";
    QTest::newRow("module") << texts::unavailableText("module_missing")
                            << "Auf diesem Server gibt es keine File-Cloud.";
    QTest::newRow("right") << texts::unavailableText("no_permission")
                           << "Für die File-Cloud fehlt dir die Berechtigung.";
    QTest::newRow("other") << texts::unavailableText(std::nullopt)
                           << "Die File-Cloud steht gerade nicht zur Verfügung.";
    QTest::newRow("bridge") << texts::reasonText(
                                   tavrin_app::binding::FfiCloudSendReason::bridgeUnavailable)
                            << "nicht verfügbar";
    QTest::newRow("unknown") << texts::reasonText(tavrin_app::binding::FfiCloudSendReason::unknown)
                             << "Server entscheidet";
  }

  void theTexts() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
  }

 private:
  // A member, so the directory lasts through all tests and is removed with the test object.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(CloudBrowserTest)

}  // namespace cloud_browser_test

#include "cloud_browser_test.moc"
