// The history of a secure chat at rest, over a real keyring on a private bus:
// sealed, private, replaced atomically, with the files of its messages; a
// history that cannot be read is never written over (set aside when it is
// unreadable, left alone while the store is locked); and no message text is
// ever found in the clear on the disk.
// glib names a field "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>
#include <optional>

#include "e2e_welt.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/e2e_verlauf.hpp"
#include "secure/e2e_verlauf_schreiber.hpp"
#include "server/e2e_store.hpp"
#include "xbind/app_proxies.hpp"

namespace e2e_verlauf_test {

using tavrin_app::E2EChatService;
using Msg = E2EChatService::Msg;
using Phase = E2EChatService::Phase;
namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;
namespace keychain = tavrin_app::keychain;

namespace {

constexpr char kGeheim[] = "Geheimnis-Alpha-123";

QByteArray inhalt(const QString& pfad) {
  QFile file(pfad);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned modus(const QString& pfad) {
  struct stat info {};
  if (::stat(QFile::encodeName(pfad).constData(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

QStringList texte(const E2EChatService& s) {
  QStringList liste;
  for (const auto& m : s.messages())
    if (const auto* t = std::get_if<Msg::Text>(&m.kind)) liste << t->text;
  return liste;
}

// The message without where its files lie on this device.
Msg ohneOrte(Msg msg) {
  if (auto* f = std::get_if<Msg::File>(&msg.kind)) f->localURL = QUrl();
  if (auto* v = std::get_if<Msg::Voice>(&msg.kind)) v->localURL = QUrl();
  if (auto* v = std::get_if<Msg::Video>(&msg.kind)) {
    v->localURL = QUrl();
    v->posterURL.reset();
  }
  return msg;
}

QByteArray inhaltVon(const QUrl& ort) { return inhalt(ort.toLocalFile()); }

// Every message with a file has it on this device again, a video its poster.
bool dateienDa(const E2EChatService& s) {
  for (const auto& m : s.messages()) {
    if (const auto* f = std::get_if<Msg::File>(&m.kind); f && f->localURL.isEmpty()) return false;
    if (const auto* v = std::get_if<Msg::Voice>(&m.kind); v && v->localURL.isEmpty()) return false;
    if (const auto* v = std::get_if<Msg::Video>(&m.kind);
        v && (v->localURL.isEmpty() || !v->posterURL))
      return false;
  }
  return true;
}

ino_t inode(const QString& pfad) {
  struct stat info {};
  ::stat(QFile::encodeName(pfad).constData(), &info);
  return info.st_ino;
}

class E2EVerlaufTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QTemporaryDir quellen_;
  e2e_test::E2eWelt welt_;
  e2e_test::BeobachteterBund bund_;

  QString basis() const {
    return QString::fromStdString(b::normalizeServerUrl(welt_.world->server.base_url()));
  }
  QString nutzer() const { return e2e::nutzerNamensraum(basis(), welt_.world->anna.id); }
  QString datei() const { return e2e::verlauf::datei(nutzer(), welt_.world->direct_anna_ben); }
  QString anhaenge() const {
    return e2e::verlauf::anhangOrdner(nutzer(), welt_.world->direct_anna_ben);
  }

  std::unique_ptr<E2EChatService> bereiterDienst() { return welt_.bereiterDienst(); }

  QUrl quelle(const QString& name, const QByteArray& bytes) {
    QFile file(quellen_.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
  }

  std::vector<Msg> gemischt() {
    return {{5, true, Msg::Text{kGeheim}},
            {3, false, Msg::Unlesbar{}},
            {7, false, Msg::File{QUrl::fromLocalFile("/tmp/x.pdf"), "x.pdf", "application/pdf"}},
            {9, false, Msg::Voice{QUrl::fromLocalFile("/tmp/v.m4a"), QByteArray(64, 'a'), 2.0}}};
  }

  // Every file of the test's home whose bytes hold `text`.
  QStringList imKlaren(const QByteArray& text) {
    QStringList treffer;
    QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString pfad = it.next();
      if (inhalt(pfad).contains(text)) treffer << pfad;
    }
    return treffer;
  }

  // The set-aside histories of the chat.
  QStringList beiseite() const {
    return QDir(e2e::verlauf::ordner())
        .entryList({QStringLiteral("verlauf-*.unlesbar-*.json")}, QDir::Files);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY(quellen_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() {
    welt_.aufbauen();
    bund_ = {};
  }

  void cleanup() {
    welt_.abbauen();
    QDir(home_.path() + "/XDG_DATA_HOME").removeRecursively();
  }

  // Texts, unreadable messages, files, voice and video messages come back
  // after a restart, their files sealed beside the history and opened again
  // into the private folder.
  void everyKindComesBackWithItsFiles() {
    // Their copies for opening stay in the private cache folder; sealed, they
    // hold nothing readable.
    const QByteArray geheim = "Anhang-Geheimnis-77";
    const QByteArray pdf = "%PDF " + geheim;
    const QByteArray ton = "OggS " + geheim;
    const QByteArray film = "ftypmp4 " + geheim;
    const QByteArray bild = "JFIF " + geheim;
    const std::vector<Msg> vorher{
        {3, false, Msg::Unlesbar{}},
        {5, true, Msg::Text{kGeheim}},
        {7, false, Msg::File{quelle("e2e-7-bericht.pdf", pdf), "bericht.pdf", "application/pdf"}},
        {9, true, Msg::Voice{quelle("aufnahme.ogg", ton), QByteArray("\x01\x80\xff"), 7.4}},
        {11, false,
         Msg::Video{quelle("e2e-11-clip.mp4", film), quelle("e2e-11-thumb.jpg", bild), 3.0}}};
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(vorher);
      welt_.session->tasks().waitForDone();
    }
    QCOMPARE(modus(datei()), 0600u);
    QCOMPARE(modus(e2e::verlauf::ordner()), 0700u);
    QCOMPARE(modus(anhaenge()), 0700u);
    const auto versiegelt = QDir(anhaenge()).entryInfoList(QDir::Files);
    QCOMPARE(versiegelt.size(), 4);
    for (const auto& f : versiegelt) QCOMPARE(modus(f.filePath()), 0600u);
    QCOMPARE(imKlaren(kGeheim), QStringList());
    QCOMPARE(imKlaren(geheim), QStringList());

    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    std::vector<Msg> ohne;
    for (const auto& m : vorher) ohne.push_back(ohneOrte(m));
    // The messages show at once; their files follow from the pool.
    QTRY_VERIFY_WITH_TIMEOUT(dateienDa(*wieder), 10000);
    std::vector<Msg> gelesen;
    for (const auto& m : wieder->messages()) gelesen.push_back(ohneOrte(m));
    QCOMPARE(gelesen, ohne);
    const auto& datei = std::get<Msg::File>(wieder->messages()[2].kind);
    QCOMPARE(inhaltVon(datei.localURL), pdf);
    QCOMPARE(datei.localURL.fileName(), QStringLiteral("e2e-7-bericht.pdf"));
    QCOMPARE(inhaltVon(std::get<Msg::Voice>(wieder->messages()[3].kind).localURL), ton);
    const auto& video = std::get<Msg::Video>(wieder->messages()[4].kind);
    QCOMPARE(inhaltVon(video.localURL), film);
    QCOMPARE(inhaltVon(*video.posterURL), bild);
    const QString privat = tavrin_app::PrivateFolder::ofApplication()->instancePath();
    QVERIFY(video.localURL.toLocalFile().startsWith(privat));
    // Opened again in the same run, the chat finds the copies already made.
    const auto kopien = QDir(privat).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    auto nochmal = bereiterDienst();
    QVERIFY(nochmal);
    QTRY_VERIFY_WITH_TIMEOUT(dateienDa(*nochmal), 10000);
    QCOMPARE(nochmal->messages(), wieder->messages());
    QCOMPARE(QDir(privat).entryList(QDir::Dirs | QDir::NoDotAndDotDot), kopien);
  }

  void noMessageTextIsEverOnTheDiskInTheClear() {
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(gemischt());
      welt_.session->tasks().waitForDone();
      s->uebernimmNachrichten({{11, true, Msg::Text{QString(kGeheim) + " zwei"}}});
      welt_.session->tasks().waitForDone();
      s->saveSessions();
      s->speichereFehlversuche();
    }
    QSettings().sync();
    int dateien = 0;
    QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString pfad = it.next();
      ++dateien;
      QVERIFY2(!inhalt(pfad).contains(kGeheim), qPrintable(pfad));
    }
    QVERIFY(dateien >= 2);  // the history and the settings at least
  }

  // A history that cannot be opened is moved aside unchanged with its files,
  // the user is told once, and a new history takes the new messages.
  void anUnreadableHistoryIsSetAsideAndANewOneBegins_data() {
    QTest::addColumn<int>("schaden");
    QTest::newRow("sealed under another key") << 0;
    QTest::newRow("cut in half") << 1;
    QTest::newRow("its key is no key") << 2;
  }
  void anUnreadableHistoryIsSetAsideAndANewOneBegins() {
    QFETCH(int, schaden);
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten({{1, true, Msg::Text{"alt"}},
                               {2, true, Msg::File{quelle("a.pdf", "pdf"), "a.pdf", "x/y"}}});
      welt_.session->tasks().waitForDone();
    }
    const std::string verlaufKey = e2e::konto(e2e::kVerlaufKey, nutzer());
    if (schaden == 0) QVERIFY(keychain::set(std::string(64, 'e'), verlaufKey));
    if (schaden == 1) {
      QByteArray halb = inhalt(datei());
      halb.chop(halb.size() / 2);
      QFile file(datei());
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(halb);
    }
    if (schaden == 2) QVERIFY(keychain::set("kein Schluessel", verlaufKey));
    const QByteArray vorher = inhalt(datei());
    const QStringList vorherAnhaenge = QDir(anhaenge()).entryList(QDir::Files);

    auto s = bereiterDienst();
    QVERIFY(s);
    QVERIFY(s->messages().empty());
    QCOMPARE(beiseite().size(), 1);
    const QString alt = e2e::verlauf::ordner() + '/' + beiseite().front();
    QCOMPARE(inhalt(alt), vorher);
    QCOMPARE(s->hinweisText(),
             QString::fromUtf8("Der gespeicherte Verlauf ließ sich nicht öffnen. Er wurde "
                               "unverändert als „") +
                 beiseite().front() +
                 QString::fromUtf8("“ beiseitegelegt; neue Nachrichten kommen in einen neuen "
                                   "Verlauf."));
    const QString altAnhaenge =
        anhaenge() + alt.mid(alt.indexOf(".unlesbar-")).chopped(QStringLiteral(".json").size());
    QCOMPARE(QDir(altAnhaenge).entryList(QDir::Files), vorherAnhaenge);
    // A pass that goes well leaves the note standing until it is closed.
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().add_message({.recipient_account_id = s->stand().myAccountId,
                                                     .sender_account_id = 4242,
                                                     .sender_user_id = 4242,
                                                     .sender_identity_curve25519 = "x",
                                                     .message_type = 1,
                                                     .ciphertext = "AAAA",
                                                     .created_at = "2026-01-01T00:00:00Z"});
    });
    const int durchgaenge = s->durchgaenge();
    s->empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s->durchgaenge() > durchgaenge && !s->stand().kryptoBelegt, 10000);
    QVERIFY(s->hasHinweis());

    s->uebernimmNachrichten({{20, true, Msg::Text{"neu"}}});
    welt_.session->tasks().waitForDone();
    QVERIFY(QFile::exists(datei()));
    s.reset();
    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    QCOMPARE(texte(*wieder), QStringList{"neu"});
    QVERIFY(!wieder->hasHinweis());
    QCOMPARE(inhalt(alt), vorher);
  }

  // A history whose key the store did not give is never written over, also
  // when the chat could go on through a key state another chat has loaded;
  // the chat stays locked until the store answers, and nothing shown
  // meanwhile is lost.
  void aHistoryThatCouldNotBeReadIsNeverOverwritten_data() {
    QTest::addColumn<bool>("gesperrtBeimLesen");
    QTest::addColumn<bool>("gesperrtBeimSichern");
    QTest::newRow("locked at the read, answering at the save") << true << false;
    QTest::newRow("locked at the read and at the save") << true << true;
    QTest::newRow("locked only at the save") << false << true;
  }
  void aHistoryThatCouldNotBeReadIsNeverOverwritten() {
    QFETCH(bool, gesperrtBeimLesen);
    QFETCH(bool, gesperrtBeimSichern);
    // Keeps the namespace's key state loaded.
    auto erster = bereiterDienst();
    QVERIFY(erster);
    erster->uebernimmNachrichten({{1, false, Msg::Text{"alt"}}});
    welt_.session->tasks().waitForDone();
    const QByteArray vorher = inhalt(datei());
    const std::string verlaufKey = e2e::konto(e2e::kVerlaufKey, nutzer());
    bool gesperrt = gesperrtBeimLesen;
    bund_.sperre = [&](std::string_view key) { return gesperrt && key == verlaufKey; };

    auto s = welt_.dienst(bund_.bund());
    s->start();
    QTRY_VERIFY(s->phase().art != Phase::Art::bootstrapping);
    const Phase gesperrtePhase{Phase::Art::error, E2EChatService::kGesperrtText};
    QCOMPARE(s->phase() == gesperrtePhase, gesperrtBeimLesen);

    gesperrt = gesperrtBeimSichern;
    s->uebernimmNachrichten({{2, false, Msg::Text{"neu"}}});
    welt_.session->tasks().waitForDone();
    if (gesperrtBeimLesen && gesperrtBeimSichern) {
      QCOMPARE(inhalt(datei()), vorher);
      QCOMPARE(s->phase(), gesperrtePhase);
    }
    gesperrt = false;
    s->start();
    QTRY_COMPARE(s->phase().art, Phase::Art::ready);
    s.reset();
    erster.reset();
    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    QCOMPARE(texte(*wieder), (QStringList{"alt", "neu"}));
  }

  // The first older namespace whose history can be read serves; one that
  // cannot is passed over and left as it is. Anna's account of an older
  // layout lies under the server text as once typed, with a leading space
  // (its history file is named after the text, the base namespace's after
  // the host): it is moved to the base namespace and then to hers, and both
  // older namespaces stay readable.
  void anUnreadableOlderHistoryGivesWayToTheNext() {
    const QString server = QString::fromStdString(welt_.world->server.base_url());
    const QString getippt = " " + server;
    const auto conv = welt_.world->direct_anna_ben;
    const std::vector<std::uint8_t> pickleKey(32, 0x61);
    const auto konto = b::e2eCreateAccount(pickleKey);
    welt_.session->client()->e2ePublishKeys(konto.identityKeys.ed25519,
                                            konto.identityKeys.curve25519, {});
    keychain::set(e2e::hexString(QByteArray(32, 0x61)).toStdString(),
                  e2e::konto(e2e::kPickleKey, getippt));
    keychain::set(konto.accountPickle, e2e::konto(e2e::kAccountPickle, getippt));

    QFile kaputt(e2e::verlauf::datei(basis(), conv));
    QVERIFY(kaputt.open(QIODevice::WriteOnly));
    kaputt.write(R"({"format":"aes-256-gcm","daten":"AAAA"})");
    kaputt.close();
    const QByteArray kaputtVorher = inhalt(kaputt.fileName());
    const auto key = e2e::verlauf::schluessel(e2e::Schluesselbund{}, getippt, true);
    QCOMPARE(e2e::verlauf::sichere(std::get<e2e::verlauf::Schluessel>(key), getippt, conv,
                                   {{4, false, "aus dem getippten Namen", false, {}}}),
             e2e::verlauf::Sicherung::gesichert);

    auto s = bereiterDienst();
    QVERIFY(s);
    QCOMPARE(s->weitereNamensraeume(), (QStringList{basis(), getippt}));
    QCOMPARE(texte(*s), QStringList{"aus dem getippten Namen"});
    QVERIFY(!s->hasHinweis());
    QCOMPARE(inhalt(kaputt.fileName()), kaputtVorher);
    QVERIFY(beiseite().isEmpty());
  }

  void aWriteReplacesTheFileWholeSoATornOneLeavesTheOld() {
    auto s = bereiterDienst();
    QVERIFY(s);
    s->uebernimmNachrichten({{1, true, Msg::Text{"eins"}}});
    welt_.session->tasks().waitForDone();
    const ino_t alt = inode(datei());
    // What a write cut short leaves behind: a partial file beside the history.
    QFile rest(datei() + ".Ab12Cd");
    QVERIFY(rest.open(QIODevice::WriteOnly));
    rest.write("{\"format\":\"aes");
    rest.close();
    s->uebernimmNachrichten({{2, true, Msg::Text{"zwei"}}});
    welt_.session->tasks().waitForDone();
    // The new content arrived by rename, never by writing into the old file.
    QVERIFY(inode(datei()) != alt);
    s.reset();
    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    QCOMPARE(wieder->messageCount(), 2);
    QVERIFY(!wieder->hasHinweis());
  }

  // The history is written off the main thread, one write at a time; of the
  // states handed over while a write waits only the newest is written, and
  // it is at hand (for a chat opened again) until it is on disk.
  void historyWritesRunApartAndTheNewestStateWins() {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::mutex sperre;
    std::unique_lock angehalten(sperre);
    pool.start([&] { const std::lock_guard warten(sperre); });
    const e2e::verlauf::Schluessel key(32, 7);
    auto schreiber = std::make_shared<e2e::VerlaufSchreiber>(nutzer(), 77);
    const auto stand = [&](const QString& text) {
      return std::make_shared<const e2e::VerlaufSchreiber::Stand>(e2e::VerlaufSchreiber::Stand{
          key, nutzer(), 77, e2e::Verlauf{{1, true, text, false, std::nullopt}}});
    };
    for (const char* text : {"eins", "zwei", "drei"}) schreiber->sichere(pool, stand(text));
    QCOMPARE(schreiber->ausstehend()->eintraege.front().text, QStringLiteral("drei"));
    QVERIFY(!QFile::exists(e2e::verlauf::datei(nutzer(), 77)));
    angehalten.unlock();
    QVERIFY(pool.waitForDone(10000));
    QVERIFY(!schreiber->ausstehend());
    const auto klar = e2e::verlauf::entsiegle(key, e2e::verlauf::datei(nutzer(), 77));
    QVERIFY(klar);
    const auto gelesen = e2e::verlauf::dekodiere(*klar);
    QVERIFY(gelesen && gelesen->size() == 1);
    QCOMPARE(gelesen->front().text, QStringLiteral("drei"));
  }

  // The history is written off the main thread: a chat opened again through
  // its service while that write still waits shows the newest messages,
  // not the file's older state.
  void aChatOpenedAgainWhileItsWriteWaitsShowsTheNewest() {
    auto s = bereiterDienst();
    QVERIFY(s);
    s->uebernimmNachrichten({{1, true, Msg::Text{"eins"}}});
    QVERIFY(welt_.session->tasks().waitForDone(10000));
    // Every thread of the session's pool is held: the next write waits.
    std::mutex sperre;
    std::unique_lock angehalten(sperre);
    const int threads = welt_.session->tasks().maxThreadCount();
    std::atomic<int> gehalten{0};
    for (int i = 0; i < threads; ++i) {
      welt_.session->tasks().start([&] {
        ++gehalten;
        const std::lock_guard warten(sperre);
      });
    }
    QTRY_COMPARE(gehalten.load(), threads);
    s->uebernimmNachrichten({{2, true, Msg::Text{"zwei"}}});
    s.reset();
    auto wieder = welt_.dienst();
    wieder->start();
    QTRY_VERIFY(wieder->phase().art == Phase::Art::ready || wieder->messageCount() == 2);
    QCOMPARE(texte(*wieder), (QStringList{"eins", "zwei"}));
    angehalten.unlock();
    QVERIFY(welt_.session->tasks().waitForDone(10000));
  }

  // What passes appended lies in pieces beside the whole history: reading
  // joins them in id order; a whole written later takes in the pieces whose
  // messages it holds, and a piece it does not hold stays.
  void piecesJoinTheWholeHistory() {
    auto s = bereiterDienst();
    QVERIFY(s);
    const auto key = std::get<e2e::verlauf::Schluessel>(
        e2e::verlauf::schluessel(e2e::Schluesselbund{}, nutzer(), true));
    s.reset();
    QThreadPool pool;
    auto schreiber = std::make_shared<e2e::VerlaufSchreiber>(nutzer(), 88);
    const auto eintrag = [](std::int64_t id, const char* text) {
      return e2e::GesicherteNachricht{id, false, text, false, std::nullopt};
    };
    QVERIFY(schreiber->anhaengen(key, {eintrag(3, "drei"), eintrag(1, "eins")}));
    QVERIFY(schreiber->anhaengen(key, {eintrag(2, "zwei")}));
    QCOMPARE(schreiber->stuecke(), 2);
    const auto gelesen = [&] {
      QStringList texte;
      auto lesung = e2e::verlauf::lade(e2e::Schluesselbund{}, nutzer(), 88);
      if (auto* g = std::get_if<e2e::verlauf::Gelesen>(&lesung))
        for (const auto& e : g->eintraege) texte << e.text;
      return texte;
    };
    QCOMPARE(gelesen(), (QStringList{"eins", "zwei", "drei"}));

    auto ganz = std::make_shared<e2e::VerlaufSchreiber::Stand>(e2e::VerlaufSchreiber::Stand{
        key, nutzer(), 88, {eintrag(1, "eins"), eintrag(2, "zwei"), eintrag(3, "drei")}});
    QVERIFY(schreiber->anhaengen(key, {eintrag(4, "vier")}));
    schreiber->sichere(pool, ganz);
    QVERIFY(pool.waitForDone(10000));
    QCOMPARE(e2e::verlauf::stuecke(nutzer(), 88).size(), qsizetype(1));
    QCOMPARE(schreiber->stuecke(), 1);
    QCOMPARE(gelesen(), (QStringList{"eins", "zwei", "drei", "vier"}));
  }

  // The start's first pass has read the history key: a store locked later
  // does not stop the chat from keeping what it shows.
  void aStoreLockedAfterTheStartStopsNoSave() {
    auto s = bereiterDienst();
    QVERIFY(s);
    welt_.daemon->lock();
    s->uebernimmNachrichten({{1, true, Msg::Text{kGeheim}}});
    welt_.session->tasks().waitForDone();
    QCOMPARE(s->phase().art, Phase::Art::ready);
    QVERIFY(QFile::exists(datei()));
    QCOMPARE(imKlaren(kGeheim), QStringList());
  }

  // The form inside the seal reads what earlier versions wrote (texts
  // without "art" too), and an entry whose file fields do not fit is kept
  // as its text.
  void theSealedFormRoundTrips() {
    const e2e::Verlauf eintraege{
        {1, true, "a\"b", false, {}},
        {2, false, "", true, {}},
        {3, false, "x.pdf", false,
         e2e::Anhang{
             e2e::Anhang::Art::datei, "e2e-3-x.pdf", "x.pdf", "application/pdf", {}, 0, false}},
        {4, true, "Sprachnachricht 0:07", false,
         e2e::Anhang{
             e2e::Anhang::Art::sprache, "a.ogg", {}, {}, QByteArray("\x00\xff", 2), 7.4, false}},
        {5, false, "Video", false,
         e2e::Anhang{e2e::Anhang::Art::video, "c.mp4", {}, {}, {}, 2, true}}};
    QCOMPARE(e2e::verlauf::dekodiere(e2e::verlauf::kodiere(eintraege)), std::optional(eintraege));
    QVERIFY(!e2e::verlauf::dekodiere(R"([{"id":1,"isMine":true}])"));
    QCOMPARE(e2e::verlauf::dekodiere(R"([{"id":1,"isMine":true,"text":"x"}])"),
             std::optional(e2e::Verlauf{{1, true, "x", false, {}}}));
    QCOMPARE(e2e::verlauf::dekodiere(
                 R"([{"id":1,"isMine":false,"text":"x.pdf","art":"file","filename":"x.pdf"}])"),
             std::optional(e2e::Verlauf{{1, false, "x.pdf", false, {}}}));
    QCOMPARE(e2e::verlauf::dekodiere(R"([{"id":1,"isMine":false,"text":"t","art":"neu"}])"),
             std::optional(e2e::Verlauf{{1, false, "t", false, {}}}));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EVerlaufTest)

}  // namespace e2e_verlauf_test

#include "e2e_verlauf_test.moc"
