// The secure chat window's model over the real core and the stand-in server:
// the service it owns, its rows by kind, when the list follows its newest
// message, stopping, the microphone's error, and what tapping a file does.
// Before Qt: glib names a member "signals".
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "manual_clock.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"

namespace secure_chat_model_test {

using tavrin_app::E2EChatService;
using tavrin_app::EndeImBlick;
using tavrin_app::SecureChatModel;
using Msg = E2EChatService::Msg;
using Phase = E2EChatService::Phase;
using namespace std::chrono_literals;

namespace {

QVariant rolle(const SecureChatModel& m, int row, SecureChatModel::Role role) {
  return m.data(m.index(row), role);
}

QStringList arten(const SecureChatModel& m) {
  QStringList liste;
  for (int i = 0; i < m.rowCount(); ++i) liste << rolle(m, i, SecureChatModel::KindRole).toString();
  return liste;
}

class SecureChatModelTest : public QObject {
  Q_OBJECT

 private:
  e2e_test::E2eFensterWelt welt_;
  QList<QUrl> geoeffnet_;

  std::unique_ptr<SecureChatModel> modell(std::int64_t partner) {
    auto m = welt_.fenster(partner);
    m->setExternalOpener([this](const QUrl& url, const std::function<void(bool)>& done) {
      geoeffnet_ << url;
      done(true);
    });
    return m;
  }

  // Started and ready, its start's follow-up over.
  std::unique_ptr<SecureChatModel> bereit() {
    auto m = modell(welt_.world->ben.id);
    if (!e2e_test::gestartetUndBereit(*m)) return {};
    return m;
  }

  std::unique_ptr<e2e_test::Geraet> bensGeraet() { return welt_.bensGeraet("tok-ben-a", 1); }

  QString datei(const QString& name, const QByteArray& inhalt) {
    const QString pfad = welt_.home.filePath(QStringLiteral("dateien/") + name);
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    f.open(QIODevice::WriteOnly);
    f.write(inhalt);
    return pfad;
  }

 private slots:
  void initTestCase() { QVERIFY(welt_.vorbereiten()); }

  void init() {
    welt_.aufbauen();
    geoeffnet_.clear();
  }

  void cleanup() { welt_.abbauen(); }

  // The list follows its end by the measurements as they stand when the count
  // changes, after own messages, and within a quarter second of its last move.
  void theListFollowsItsEnd_data() {
    QTest::addColumn<double>("unterkante");
    QTest::addColumn<int>("alt");
    QTest::addColumn<int>("neu");
    QTest::addColumn<bool>("eigene");
    QTest::addColumn<int>("seitZugMs");  // -1: never moved
    QTest::addColumn<bool>("folgt");
    // The visible height is 400 throughout.
    QTest::newRow("end in view") << 400.0 << 3 << 4 << false << -1 << true;
    QTest::newRow("end 12 below") << 412.0 << 3 << 4 << false << -1 << true;
    QTest::newRow("end 13 below") << 413.0 << 3 << 4 << false << -1 << false;
    QTest::newRow("scrolled up, own message") << 900.0 << 3 << 4 << true << -1 << true;
    QTest::newRow("scrolled up, just moved") << 900.0 << 3 << 4 << false << 249 << true;
    QTest::newRow("scrolled up, moved a while ago") << 900.0 << 3 << 4 << false << 250 << false;
    QTest::newRow("shrinking") << 400.0 << 4 << 3 << true << 0 << false;
    QTest::newRow("as many as before") << 400.0 << 4 << 4 << true << 0 << false;
  }

  void theListFollowsItsEnd() {
    QFETCH(double, unterkante);
    QFETCH(int, alt);
    QFETCH(int, neu);
    QFETCH(bool, eigene);
    QFETCH(int, seitZugMs);
    QFETCH(bool, folgt);
    EndeImBlick ende(welt_.uhr);
    // Both measurements start at 0: the first growth scrolls.
    QVERIFY(ende.anzahlGeaendert(0, 1, false));
    QVERIFY(ende.sichtHoeheGemessen(400));
    if (seitZugMs < 0) welt_.uhr->advance(10s);
    ende.unterkanteGemessen(seitZugMs < 0 ? 0 : 400);
    if (seitZugMs >= 0) {
      QVERIFY(ende.anzahlGeaendert(1, 2, false));
      welt_.uhr->advance(std::chrono::milliseconds(seitZugMs));
    }
    ende.unterkanteGemessen(unterkante);
    QCOMPARE(ende.anzahlGeaendert(alt, neu, eigene), folgt);
  }

  void resizingFollowsOnlyAVisibleEnd() {
    EndeImBlick ende(welt_.uhr);
    ende.sichtHoeheGemessen(400);
    ende.unterkanteGemessen(405);
    QVERIFY(ende.sichtHoeheGemessen(300));  // decided by the old height
    ende.unterkanteGemessen(600);
    QVERIFY(!ende.sichtHoeheGemessen(500));
    QCOMPARE(ende.sichtHoehe(), 500.0);
  }

  // The rows of a chat: each kind as the bubbles take it, partner names
  // neutralised, voice keys negated, video badges, posters only when they hold
  // a picture; rows that arrive between others are inserted, not reset.
  void rowsShowEveryKind() {
    auto m = bereit();
    QVERIFY(m);
    auto* s = m->service();
    QSignalSpy resets(m.get(), &QAbstractItemModel::modelReset);
    QSignalSpy eingefuegt(m.get(), &QAbstractItemModel::rowsInserted);

    QImage bild(32, 18, QImage::Format_RGB32);
    bild.fill(Qt::darkCyan);
    const QString poster = welt_.home.filePath(QStringLiteral("poster.png"));
    QVERIFY(bild.save(poster));
    const QUrl pdf = QUrl::fromLocalFile(datei(QStringLiteral("a.pdf"), "%PDF-1.4"));
    const QString boeserName = QStringLiteral("Rechnung\u202Efdp.exe");

    s->uebernimmNachrichten({
        {10, false, Msg::Text{QStringLiteral("Hallo")}},
        {20, false, Msg::File{pdf, boeserName, QStringLiteral("application/pdf")}},
        {30, true, Msg::Voice{pdf, QByteArray("\x10\x80\xff", 3), 7.4}},
        {40, false, Msg::Video{pdf, QUrl::fromLocalFile(poster), 61.4}},
        {50, false, Msg::Video{pdf, QUrl::fromLocalFile(welt_.home.filePath("fort.png")), 0.4}},
        {60, false, Msg::Video{pdf, QUrl::fromLocalFile(pdf.toLocalFile()), 3600}},
        {70, true, Msg::Unlesbar{}},
    });
    QCOMPARE(arten(*m),
             (QStringList{"text", "file", "voice", "video", "video", "video", "unlesbar"}));
    QCOMPARE(rolle(*m, 0, SecureChatModel::TextRole).toString(), QStringLiteral("Hallo"));
    QCOMPARE(rolle(*m, 1, SecureChatModel::FilenameRole).toString(),
             QStringLiteral("Rechnung\uFFFDfdp.exe"));
    QCOMPARE(rolle(*m, 2, SecureChatModel::IsMineRole).toBool(), true);
    QCOMPARE(rolle(*m, 2, SecureChatModel::VoiceKeyRole).toLongLong(), -30);
    QCOMPARE(rolle(*m, 2, SecureChatModel::WaveformRole).toByteArray(),
             QByteArray("\x10\x80\xff", 3));
    QCOMPARE(rolle(*m, 2, SecureChatModel::DurationRole).toDouble(), 7.4);
    QCOMPARE(rolle(*m, 3, SecureChatModel::PosterUrlRole).toUrl(), QUrl::fromLocalFile(poster));
    QCOMPARE(rolle(*m, 3, SecureChatModel::BadgeRole).toString(), QStringLiteral("1:01"));
    // A poster that is gone, or no picture, gives the placeholder.
    QCOMPARE(rolle(*m, 4, SecureChatModel::PosterUrlRole).toUrl(), QUrl());
    QCOMPARE(rolle(*m, 4, SecureChatModel::BadgeRole).toString(), QString());
    QCOMPARE(rolle(*m, 5, SecureChatModel::PosterUrlRole).toUrl(), QUrl());
    QCOMPARE(rolle(*m, 5, SecureChatModel::BadgeRole).toString(), QStringLiteral("60:00"));

    // A message between others is inserted in its place.
    s->uebernimmNachrichten({{25, false, Msg::Text{QStringLiteral("Dazwischen")}}});
    QCOMPARE(rolle(*m, 2, SecureChatModel::TextRole).toString(), QStringLiteral("Dazwischen"));
    QCOMPARE(m->rowCount(), 8);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(eingefuegt.count(), 2);
    QCOMPARE(eingefuegt.last().at(1).toInt(), 2);
  }

  void badgesAndVoiceKeys() {
    const std::pair<double, const char*> badges[] = {
        {0.4, ""}, {1.0, "0:01"}, {59.5, "1:00"}, {61.4, "1:01"}, {3600, "60:00"}};
    for (const auto& [sekunden, text] : badges)
      QCOMPARE(SecureChatModel::badgeText(sekunden), QString::fromLatin1(text));
    QCOMPARE(SecureChatModel::voiceKey(42), qint64{-42});
    QCOMPARE(SecureChatModel::voiceKey(-7), qint64{7});
    // The one id whose negation does not exist is not registered at all.
    QCOMPARE(SecureChatModel::voiceKey(std::numeric_limits<std::int64_t>::min()), qint64{0});
  }

  // Sending through the window's service: the own message scrolls the list to
  // its end wherever it stood; the draft's emptiness decides the microphone.
  void anOwnMessageScrollsToTheEnd() {
    auto ben = bensGeraet();
    auto m = bereit();
    QVERIFY(m);
    auto* s = m->service();
    m->sichtHoeheGemessen(400);
    m->unterkanteGemessen(2000);  // scrolled far up
    QSignalSpy zumEnde(m.get(), &SecureChatModel::zumEnde);

    s->setDraft(QStringLiteral("  \n "));
    QVERIFY(!m->draftHasText());
    s->setDraft(QStringLiteral("Geheim"));
    QVERIFY(m->draftHasText());
    s->send();
    QTRY_VERIFY_WITH_TIMEOUT(!s->sending(), 10000);
    QCOMPARE(arten(*m), QStringList{"text"});
    QVERIFY(rolle(*m, 0, SecureChatModel::IsMineRole).toBool());
    QCOMPARE(zumEnde.count(), 1);
    QCOMPARE(ben->lies(), std::vector<std::string>{"Geheim"});

    // The partner's answer while the reader is scrolled up: the list stays.
    welt_.uhr->advance(1s);
    ben->antworte(s->stand().myAccountId, "Antwort");
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s->durchgaenge() > vorher && !s->stand().kryptoBelegt, 10000);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(zumEnde.count(), 1);
  }

  // Each opening is a fresh chat that loads the history again; closing stops
  // the polling of that chat.
  void closingStopsPollingAndReopeningLoadsTheHistory() {
    auto ben = bensGeraet();
    {
      auto m = bereit();
      QVERIFY(m);
      m->service()->setDraft(QStringLiteral("Bleibt"));
      m->service()->send();
      QTRY_VERIFY_WITH_TIMEOUT(!m->service()->sending(), 10000);
      const auto wartend = welt_.timers->pending();
      QVERIFY(wartend >= 1);
      m->stop();
      QCOMPARE(welt_.timers->pending(), wartend - 1);
    }
    auto wieder = bereit();
    QVERIFY(wieder);
    QCOMPARE(arten(*wieder), QStringList{"text"});
    QCOMPARE(rolle(*wieder, 0, SecureChatModel::TextRole).toString(), QStringLiteral("Bleibt"));
  }

  // A partner without a device, and the microphone's error: both replace the
  // chat; "Neu versuchen" starts the same service again.
  void phasesTheWindowShows() {
    auto m = bereit();
    QVERIFY(m);
    auto* s = m->service();
    s->setDraft(QStringLiteral("Niemand da"));
    s->send();
    QTRY_COMPARE_WITH_TIMEOUT(s->phaseName(), QStringLiteral("partnerHasNoAccount"), 10000);

    m->mikrofonFehler(QStringLiteral("Aufnahme konnte nicht gestartet werden."));
    QCOMPARE(s->phaseName(), QStringLiteral("error"));
    QCOMPARE(s->phaseText(), QStringLiteral("Aufnahme konnte nicht gestartet werden."));
    m->start();
    QCOMPARE(m->service(), s);
    QTRY_COMPARE_WITH_TIMEOUT(s->phaseName(), QStringLiteral("ready"), 10000);
  }

  // Without a session the window shows why, never the spinner.
  void withoutASessionTheWindowSaysWhy() {
    SecureChatModel m(nullptr, e2e_test::direktChat(1, 2), 3,
                      tavrin_app::E2EUmgebung{.timers = welt_.timers, .ordner = &*welt_.ordner},
                      welt_.uhr, false);
    m.start();
    QVERIFY(m.service());
    QCOMPARE(m.service()->phase(), (Phase{Phase::Art::error, E2EChatService::kOhneAnmeldungText}));
  }

  // Tapping a file: a picture goes to the viewer, a video to the player, a
  // file that may run code asks first, anything else goes to the desktop; a
  // file that is gone, a text or a voice message opens nothing.
  void tappingAFileOpensItLikeAnAttachment() {
    auto m = bereit();
    QVERIFY(m);
    const QUrl bild = QUrl::fromLocalFile(datei(QStringLiteral("b.png"), "\x89PNG"));
    const QUrl skript = QUrl::fromLocalFile(datei(QStringLiteral("los.sh"), "#!/bin/sh\n"));
    const QUrl pdf = QUrl::fromLocalFile(datei(QStringLiteral("c.pdf"), "%PDF-1.4"));
    const QUrl film = QUrl::fromLocalFile(datei(QStringLiteral("d.mp4"), "....ftypisom"));
    const QUrl fort = QUrl::fromLocalFile(welt_.home.filePath(QStringLiteral("fort.pdf")));
    m->service()->uebernimmNachrichten({
        {1, false, Msg::File{bild, QStringLiteral("b.png"), QStringLiteral("image/png")}},
        {2, false, Msg::File{skript, QStringLiteral("los\u202E.sh"), QStringLiteral("text/x-sh")}},
        {3, false, Msg::File{pdf, QStringLiteral("c.pdf"), QStringLiteral("application/pdf")}},
        {4, false, Msg::Video{film, std::nullopt, 3}},
        {5, false, Msg::File{fort, QStringLiteral("fort.pdf"), QStringLiteral("application/pdf")}},
        {6, false, Msg::Text{QStringLiteral("kein Anhang")}},
        {7, false, Msg::Voice{pdf, {}, 2}},
    });
    QSignalSpy bilder(m.get(), &SecureChatModel::zeigeBild);
    QSignalSpy filme(m.get(), &SecureChatModel::zeigeVideo);
    QSignalSpy fragen(m.get(), &SecureChatModel::bestaetigungNoetig);
    for (int row = 0; row < m->rowCount(); ++row) m->oeffne(row);
    m->oeffne(-1);
    m->oeffne(99);

    QCOMPARE(bilder.count(), 1);
    QCOMPARE(bilder.at(0).at(0).toUrl(), bild);
    QCOMPARE(fragen.count(), 1);
    QCOMPARE(fragen.at(0).at(1).toString(), QStringLiteral("los\uFFFD.sh"));
    QCOMPARE(filme.count(), 1);
    QCOMPARE(filme.at(0).at(0).toUrl(), film);
    QCOMPARE(geoeffnet_, (QList<QUrl>{pdf}));
    m->oeffneBestaetigt(skript);
    QCOMPARE(geoeffnet_.last(), skript);
  }

  // A received file that no program on the desktop opens is reported, so
  // that the window can offer to save it; one a program took is not. The
  // notice, the save dialog and the picture viewer offer the message's own
  // name, cleaned as a chat attachment's, never the cached file's.
  void aFileNoProgramOpensIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("offered");
    QTest::newRow("plain") << QStringLiteral("c.xyz") << QStringLiteral("c.xyz");
    QTest::newRow("control characters")
        << QStringLiteral("\x01\x1b[31mctrl.pdf") << QStringLiteral("[31mctrl.pdf");
    QTest::newRow("direction override")
        << QStringLiteral("Rechnung\u202Efdp.exe") << QStringLiteral("Rechnungfdp.exe");
    QTest::newRow("nothing left") << QStringLiteral("\x01/..") << QStringLiteral("e2e-3-c.xyz");
  }
  void aFileNoProgramOpensIsReported() {
    QFETCH(QString, name);
    QFETCH(QString, offered);
    auto m = bereit();
    QVERIFY(m);
    const QUrl pdf = QUrl::fromLocalFile(datei(QStringLiteral("e2e-3-c.xyz"), "%PDF-1.4"));
    const QUrl bild = QUrl::fromLocalFile(datei(QStringLiteral("e2e-4-b.png"), "\x89PNG"));
    m->service()->uebernimmNachrichten(
        {{3, false, Msg::File{pdf, name, QStringLiteral("application/x-xyz")}},
         {4, false, Msg::File{bild, name, QStringLiteral("image/png")}}});
    QSignalSpy keinProgramm(m.get(), &SecureChatModel::keinProgramm);
    QSignalSpy bilder(m.get(), &SecureChatModel::zeigeBild);
    m->oeffne(0);
    QCOMPARE(keinProgramm.count(), 0);
    m->setExternalOpener([](const QUrl&, const std::function<void(bool)>& done) { done(false); });
    m->oeffne(0);
    QCOMPARE(keinProgramm.count(), 1);
    QCOMPARE(keinProgramm.at(0).at(0).toUrl(), pdf);
    QCOMPARE(keinProgramm.at(0).at(1).toString(), offered);
    m->oeffne(1);
    QCOMPARE(bilder.count(), 1);
    QCOMPARE(bilder.at(0).at(1).toString(),
             offered == QStringLiteral("e2e-3-c.xyz") ? QStringLiteral("e2e-4-b.png") : offered);
  }
};

}  // namespace

TAVRIN_TEST_MAIN(SecureChatModelTest)

}  // namespace secure_chat_model_test

#include "secure_chat_model_test.moc"
