// Storing received secure attachments: the safe-name table, the kinds made
// from payloads, files landing in the private folder only, and a sealed copy
// of each beside the history before the message is acknowledged.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "media/private_folder.hpp"
#include "registered_test.hpp"
#include "secure/e2e_ablegen.hpp"
#include "secure/e2e_payload.hpp"

namespace e2e_ablegen_test {

using Msg = tavrin_app::E2EChatService::Msg;
namespace e2e = tavrin_app::e2e;

namespace {

std::string b64(const std::string& daten) {
  return QByteArray::fromStdString(daten).toBase64().toStdString();
}

std::string payload(e2e::E2EPayload p) { return *e2e::kodiere(p); }

class E2EAblegenTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::optional<tavrin_app::PrivateFolder> ordner_;
  e2e::Siegel siegel_;

  Msg::Kind kind(const std::string& bytes, std::int64_t id = 7) {
    auto ablage = e2e::ablegen(bytes, id, *ordner_, siegel_);
    const auto* fertig = std::get_if<e2e::Abgelegt>(&ablage);
    if (!fertig || !fertig->kind) return Msg::Unlesbar{};
    return *fertig->kind;
  }

 private slots:
  void init() {
    ordner_.emplace(home_.path() + QStringLiteral("/privat"));
    siegel_ = {e2e::verlauf::Schluessel(32, 0x5a), home_.path() + QStringLiteral("/siegel")};
    QDir().mkpath(siegel_.anhangOrdner);
  }
  void cleanup() { ordner_.reset(); }

  void safeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sicher");
    QTest::newRow("separators") << "e2e-7-a/b:c.txt"
                                << "e2e-7-a_b_c.txt";
    QTest::newRow("slash with a combining mark")
        << QString::fromUtf8("a/\u0301b") << QString::fromUtf8("a_\u0301b");
    QTest::newRow("nul") << QString("a") + QChar(0) + "b"
                         << "a_b";
    QTest::newRow("trailing dot space") << "e2e-7-report. "
                                        << "e2e-7-report";
    QTest::newRow("line break stays") << "report\n"
                                      << "report\n";
    QTest::newRow("leading dots") << "..hidden"
                                  << "hidden";
    QTest::newRow("empty") << ""
                           << "datei";
    QTest::newRow("dots and spaces") << ". .\t."
                                     << "datei";
    QTest::newRow("cut at 200") << QString(199, 'a') + QString::fromUtf8("ä.txt")
                                << QString(199, 'a');
    QTest::newRow("exactly 200") << QString(198, 'a') + QString::fromUtf8("ä")
                                 << QString(198, 'a') + QString::fromUtf8("ä");
    // One user-perceived character of more than 200 bytes.
    QTest::newRow("huge first character") << "e" + QString(120, QChar(0x0301)) + "x"
                                          << "datei";
  }
  void safeNames() {
    QFETCH(QString, name);
    QFETCH(QString, sicher);
    QCOMPARE(e2e::sichererName(name), sicher);
    QVERIFY(e2e::sichererName(name).toUtf8().size() <= 200);
  }

  void shownNamesCannotReorder() {
    const QString name = QString::fromUtf8("rechnung\u202Efdp.exe");
    QVERIFY(!e2e::gezeigterName(name).contains(QChar(0x202E)));
    QCOMPARE(e2e::gezeigterName(QStringLiteral("a/b:c.txt")), QStringLiteral("a/b:c.txt"));
  }

  void aFileGoesIntoThePrivateFolderUnderItsSafeName() {
    const auto k = kind(payload(
        {.kind = "file", .body = "Datei", .data_b64 = b64("inhalt"), .filename = "a/b:c.txt"}));
    const auto* datei = std::get_if<Msg::File>(&k);
    QVERIFY(datei);
    QCOMPARE(datei->filename, QStringLiteral("a/b:c.txt"));
    QCOMPARE(datei->mimeType, QStringLiteral("application/octet-stream"));
    const QString pfad = datei->localURL.toLocalFile();
    QCOMPARE(QFileInfo(pfad).fileName(), QStringLiteral("e2e-7-a_b_c.txt"));
    QVERIFY(pfad.startsWith(ordner_->instancePath()));
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("inhalt"));
    QCOMPARE(f.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    const QString versiegelt = e2e::verlauf::anhangDatei(siegel_.anhangOrdner, 7, false, false);
    QCOMPARE(e2e::verlauf::entsiegle(siegel_.schluessel, versiegelt), QByteArray("inhalt"));
    QFile siegel(versiegelt);
    QCOMPARE(siegel.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(siegel.open(QIODevice::ReadOnly));
    QVERIFY(!siegel.readAll().contains("inhalt"));
  }

  // Without its sealed copy a received file is not taken: the message stays
  // on the server and comes again.
  void aFileThatCannotBeSealedIsNotTaken() {
    siegel_.anhangOrdner = home_.path() + QStringLiteral("/fehlt");
    const auto ablage = e2e::ablegen(
        payload({.kind = "file", .body = "", .data_b64 = b64("x"), .filename = "a.txt"}), 1,
        *ordner_, siegel_);
    QVERIFY(std::holds_alternative<e2e::Platte>(ablage));
  }

  void kindsFromPayloads() {
    QCOMPARE(kind("Hallo"), Msg::Kind(Msg::Text{"Hallo"}));
    QCOMPARE(kind("{kein json"), Msg::Kind(Msg::Text{"{kein json"}));
    QCOMPARE(kind(payload({.kind = "text", .body = "b"})), Msg::Kind(Msg::Text{"b"}));
    // Incomplete for its kind: the body as text.
    QCOMPARE(kind(payload({.kind = "voice",
                           .body = "v",
                           .data_b64 = b64("x"),
                           .filename = "v.m4a",
                           .waveform_b64 = b64("w")})),
             Msg::Kind(Msg::Text{"v"}));
    QCOMPARE(kind(payload({.kind = "file", .body = "f", .data_b64 = b64("x")})),
             Msg::Kind(Msg::Text{"f"}));
    // Not UTF-8 and no payload: nothing to show.
    QCOMPARE(kind(std::string("\xff\xfe", 2)), Msg::Kind(Msg::Unlesbar{}));

    const auto video = kind(payload({.kind = "file",
                                     .body = "",
                                     .data_b64 = b64("mp4"),
                                     .filename = "v.mp4",
                                     .mime_type = "video/mp4"}));
    QVERIFY(std::holds_alternative<Msg::Video>(video));
    QCOMPARE(std::get<Msg::Video>(video).posterURL, std::optional<QUrl>());
    QCOMPARE(std::get<Msg::Video>(video).durationSecs, 0.0);

    const auto voice = kind(payload({.kind = "voice",
                                     .body = "",
                                     .data_b64 = b64("ogg"),
                                     .filename = "v.m4a",
                                     .waveform_b64 = b64("wave"),
                                     .duration_secs = 7.4}));
    QVERIFY(std::holds_alternative<Msg::Voice>(voice));
    QCOMPARE(std::get<Msg::Voice>(voice).waveform, QByteArray("wave"));
    QCOMPARE(std::get<Msg::Voice>(voice).durationSecs, 7.4);
  }

  void anUnwritableFolderReportsTheDisk() {
    QVERIFY(QDir(ordner_->instancePath()).removeRecursively());
    QFile sperre(ordner_->instancePath());
    QVERIFY(sperre.open(QIODevice::WriteOnly));
    const auto ablage = e2e::ablegen(
        payload({.kind = "file", .body = "", .data_b64 = b64("x"), .filename = "a.txt"}), 1,
        *ordner_, siegel_);
    QVERIFY(std::holds_alternative<e2e::Platte>(ablage));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EAblegenTest)

}  // namespace e2e_ablegen_test

#include "e2e_ablegen_test.moc"
