// The history of a secure chat at rest, over a real keyring on a private bus:
// sealed, private, replaced atomically; a file that cannot be opened is kept
// as it is; and no message text is ever found in the clear on the disk.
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
#include <optional>

#include "e2e_welt.hpp"
#include "private_home.hpp"
#include "secure/e2e_verlauf.hpp"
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

ino_t inode(const QString& pfad) {
  struct stat info {};
  ::stat(QFile::encodeName(pfad).constData(), &info);
  return info.st_ino;
}

class E2EVerlaufTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  e2e_test::E2eWelt welt_;

  QString nutzer() const {
    return e2e::nutzerNamensraum(
        QString::fromStdString(b::normalizeServerUrl(welt_.world->server.base_url())),
        welt_.world->anna.id);
  }
  QString datei() const { return e2e::verlauf::datei(nutzer(), welt_.world->direct_anna_ben); }

  std::unique_ptr<E2EChatService> bereiterDienst() { return welt_.bereiterDienst(); }

  std::vector<Msg> gemischt() {
    return {{5, true, Msg::Text{kGeheim}},
            {3, false, Msg::Unlesbar{}},
            {7, false, Msg::File{QUrl::fromLocalFile("/tmp/x.pdf"), "x.pdf", "application/pdf"}},
            {9, false, Msg::Voice{QUrl::fromLocalFile("/tmp/v.m4a"), QByteArray(64, 'a'), 2.0}}};
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() { welt_.aufbauen(); }

  void cleanup() {
    welt_.abbauen();
    QDir(home_.path() + "/XDG_DATA_HOME").removeRecursively();
  }

  void onlyTextAndUnreadableMessagesComeBack() {
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(gemischt());
      QCOMPARE(s->messageCount(), 4);
      QCOMPARE(s->messages().front().id, 3);
    }
    QCOMPARE(modus(datei()), 0600u);
    QCOMPARE(modus(e2e::verlauf::ordner()), 0700u);
    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    const std::vector<Msg> erwartet{{3, false, Msg::Unlesbar{}}, {5, true, Msg::Text{kGeheim}}};
    QCOMPARE(wieder->messages(), erwartet);
  }

  void noMessageTextIsEverOnTheDiskInTheClear() {
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(gemischt());
      s->uebernimmNachrichten({{11, true, Msg::Text{QString(kGeheim) + " zwei"}}});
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

  void aFileUnderAnotherKeyIsKeptAndReported() {
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(gemischt());
    }
    const QByteArray vorher = inhalt(datei());
    QVERIFY(keychain::set(std::string(64, 'e'), e2e::konto(e2e::kVerlaufKey, nutzer())));
    auto s = bereiterDienst();
    QVERIFY(s);
    QVERIFY(s->hasHinweis());
    QVERIFY(s->messages().empty());
    // New messages do not overwrite what could not be read.
    s->uebernimmNachrichten({{20, true, Msg::Text{"neu"}}});
    QCOMPARE(inhalt(datei()), vorher);
  }

  void aDamagedFileIsKeptAndReported() {
    {
      auto s = bereiterDienst();
      QVERIFY(s);
      s->uebernimmNachrichten(gemischt());
    }
    QByteArray halb = inhalt(datei());
    halb.chop(halb.size() / 2);
    QFile file(datei());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(halb);
    file.close();
    auto s = bereiterDienst();
    QVERIFY(s);
    QVERIFY(s->hasHinweis());
    QCOMPARE(inhalt(datei()), halb);
  }

  void aWriteReplacesTheFileWholeSoATornOneLeavesTheOld() {
    auto s = bereiterDienst();
    QVERIFY(s);
    s->uebernimmNachrichten({{1, true, Msg::Text{"eins"}}});
    const ino_t alt = inode(datei());
    // What a write cut short leaves behind: a partial file beside the history.
    QFile rest(datei() + ".Ab12Cd");
    QVERIFY(rest.open(QIODevice::WriteOnly));
    rest.write("{\"format\":\"aes");
    rest.close();
    s->uebernimmNachrichten({{2, true, Msg::Text{"zwei"}}});
    // The new content arrived by rename, never by writing into the old file.
    QVERIFY(inode(datei()) != alt);
    s.reset();
    auto wieder = bereiterDienst();
    QVERIFY(wieder);
    QCOMPARE(wieder->messageCount(), 2);
    QVERIFY(!wieder->hasHinweis());
  }

  void aLockedStoreAtSavingIsTheLockedState() {
    auto s = bereiterDienst();
    QVERIFY(s);
    welt_.daemon->lock();
    s->uebernimmNachrichten({{1, true, Msg::Text{kGeheim}}});
    QCOMPARE(s->phase(), (Phase{Phase::Art::error, E2EChatService::kGesperrtText}));
    QVERIFY(!QFile::exists(datei()));
  }

  void theSealedFormRoundTrips() {
    const e2e::Verlauf eintraege{{1, true, "a\"b", false}, {2, false, "", true}};
    QCOMPARE(e2e::verlauf::dekodiere(e2e::verlauf::kodiere(eintraege)), std::optional(eintraege));
    QVERIFY(!e2e::verlauf::dekodiere(R"([{"id":1,"isMine":true}])"));
    QCOMPARE(e2e::verlauf::dekodiere(R"([{"id":1,"isMine":true,"text":"x"}])"),
             std::optional(e2e::Verlauf{{1, true, "x", false}}));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EVerlaufTest)

}  // namespace e2e_verlauf_test

#include "e2e_verlauf_test.moc"
