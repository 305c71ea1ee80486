// The files of a secure chat outlive a restart: Anna sends a picture, a voice
// message and a video to Ben's device and receives the same three kinds from
// it over the stand-in server; after the chat and its private folder are
// gone, a new chat shows all six again and opens each with the same bytes.
// Before Qt: glib names a member "signals".
#include <gst/gst.h>

#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "manual_clock.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/e2e_payload.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"
#include "video_clips.hpp"

namespace e2e_verlauf_dateien_test {

using tavrin_app::E2EChatService;
using tavrin_app::SecureChatModel;
using Msg = E2EChatService::Msg;
using Phase = E2EChatService::Phase;
namespace e2e = tavrin_app::e2e;

namespace {

// An empty result means not there: the URL is not a local file, or the file cannot be opened. The
// wait after the restart relies on this while files are still missing.
QByteArray inhalt(const QUrl& ort) {
  if (!ort.isLocalFile()) return {};
  QFile file(ort.toLocalFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a 16 by 12 picture of one colour in memory; QBuffer writes straight into `bytes`, so no
// file is needed.
QByteArray bild(const char* format, Qt::GlobalColor farbe) {
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(farbe);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

std::string b64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// What a message shows of its files: the file and a video's poster.
struct Dateien {
  QByteArray datei;
  // Stays empty for files and voice messages, and for a video without a poster.
  QByteArray poster;
  friend bool operator==(const Dateien&, const Dateien&) = default;
};

QUrl ortVon(const Msg& msg) {
  if (const auto* f = std::get_if<Msg::File>(&msg.kind)) return f->localURL;
  if (const auto* v = std::get_if<Msg::Voice>(&msg.kind)) return v->localURL;
  if (const auto* v = std::get_if<Msg::Video>(&msg.kind)) return v->localURL;
  return {};
}

// Reads the bytes from the disk at each call. Only a message without files, such as a text, gives
// nullopt; a file that is missing gives empty bytes instead, so the two cases stay apart.
std::optional<Dateien> dateienVon(const Msg& msg) {
  if (const auto* f = std::get_if<Msg::File>(&msg.kind)) return Dateien{inhalt(f->localURL), {}};
  if (const auto* v = std::get_if<Msg::Voice>(&msg.kind)) return Dateien{inhalt(v->localURL), {}};
  if (const auto* v = std::get_if<Msg::Video>(&msg.kind))
    return Dateien{inhalt(v->localURL), v->posterURL ? inhalt(*v->posterURL) : QByteArray()};
  return std::nullopt;
}

class E2EVerlaufDateienTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so the sources are not removed with the private folder at
  // the restart.
  QTemporaryDir quellen_;
  e2e_test::E2eFensterWelt welt_;

  std::unique_ptr<SecureChatModel> bereit() {
    auto m = welt_.fenster();
    // Reports success at once, so opening a message starts no program on the desktop.
    m->setExternalOpener([](const QUrl&, const std::function<void(bool)>& done) { done(true); });
    if (!e2e_test::gestartetUndBereit(*m)) return {};
    return m;
  }

  std::unique_ptr<e2e_test::Geraet> bensGeraet() { return welt_.bensGeraet("tok-ben-a", 1); }

  // The local QFile closes on return, so the bytes are written out before the caller passes the
  // URL on. A file that cannot be opened gives an empty URL.
  QUrl quelle(const QString& name, const QByteArray& bytes) {
    QFile file(quellen_.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
  }

  // Waits until the list has grown to `anzahl` and no send runs.
  static bool gewachsen(const E2EChatService& s, int anzahl, int ms = 10000) {
    // Both conditions must hold together, since the count alone could be reached while a send
    // still runs. The phase is checked after the wait, so a chat that grew but left `ready` also
    // fails.
    return QTest::qWaitFor([&] { return s.messageCount() >= anzahl && !s.sending(); }, ms) &&
           s.phase().art == Phase::Art::ready;
  }

 private slots:
  void initTestCase() {
    QVERIFY(welt_.vorbereiten());
    QVERIFY(quellen_.isValid());
    // GStreamer has to be initialised before any other use of it; the null arguments mean there is
    // no command line to parse.
    gst_init(nullptr, nullptr);
  }

  void init() { welt_.aufbauen(); }

  void cleanup() { welt_.abbauen(); }

  void picturesVoiceAndVideoEachWayOutliveARestart() {
    auto ben = bensGeraet();
    // Keyed by message id, which must be the same after the restart for the comparison to find its
    // entry.
    std::map<std::int64_t, Dateien> vorher;
    QStringList alteOrte;
    {
      auto m = bereit();
      QVERIFY(m);
      auto& s = *m->service();
      s.setDraft(QStringLiteral("Hallo"));
      s.send();
      QVERIFY(gewachsen(s, 1));
      // More than a check: reading the first message accepts the inbound session and stores it
      // under Anna's account id. Without it `antworte` would throw, as it looks the session up
      // with `at`.
      QCOMPARE(ben->lies().size(), std::size_t{1});

      s.sendFile(quelle("urlaub.png", bild("PNG", Qt::red)));
      QVERIFY(gewachsen(s, 2));
      s.sendVoice(quelle("aufnahme.ogg", "OggS eine Aufnahme"), QByteArray(64, '\x40'), 3.2);
      QVERIFY(gewachsen(s, 3));
      const QString clip = quellen_.filePath(QStringLiteral("clip.mov"));
      QVERIFY(video_clips::makeClip(clip, 320, 240, 45));
      s.sendFile(QUrl::fromLocalFile(clip));
      QVERIFY(gewachsen(s, 4, 60000));

      // Anna's account id on the server is both the address of Ben's replies and the key of his
      // session with her.
      const auto an = s.stand().myAccountId;
      const auto sende = [&](e2e::E2EPayload p) { ben->antworte(an, *e2e::kodiere(p)); };
      sende({.kind = "file",
             .body = "strand.jpg",
             .data_b64 = b64(bild("JPG", Qt::blue)),
             .filename = "strand.jpg",
             .mime_type = "image/jpeg"});
      sende({.kind = "voice",
             .body = "Sprachnachricht 0:02",
             .data_b64 = b64("OggS die Antwort"),
             .filename = "antwort.ogg",
             .mime_type = "audio/ogg",
             .waveform_b64 = b64(QByteArray(64, '\x20')),
             .duration_secs = 2.0});
      // The bytes are no playable film; the poster travels in the payload beside them.
      sende({.kind = "file",
             .body = "film.mp4",
             .data_b64 = b64("ftypisom ein Film"),
             .filename = "film.mp4",
             .mime_type = "video/mp4",
             .duration_secs = 4.0,
             .poster_b64 = b64(bild("JPG", Qt::green))});
      // Taken before the pass is started, so that even one that ends quickly counts as new.
      const int durchgaenge = s.durchgaenge();
      s.empfangsfolge();
      QVERIFY(QTest::qWaitFor(
          [&] { return s.durchgaenge() > durchgaenge && !s.stand().kryptoBelegt; }, 10000));
      // One text, three files sent by Anna and three received from Ben.
      QCOMPARE(s.messageCount(), 7);
      for (const auto& msg : s.messages()) {
        if (const auto dateien = dateienVon(msg)) {
          // Without this, a file missing both before and after the restart would compare equal as
          // empty bytes.
          QVERIFY(!dateien->datei.isEmpty());
          vorher[msg.id] = *dateien;
          alteOrte << ortVon(msg).toLocalFile();
        }
      }
    }
    QCOMPARE(vorher.size(), std::size_t{6});
    // A restart: the chat, its copies for opening and the folder that held
    // them are gone; what sending had left in the pool is done.
    welt_.session->tasks().waitForDone();
    // The old folder has to go before the new one is made at the same path. The check on
    // `alteOrte` then shows that the bytes read later do not come from leftover copies.
    welt_.ordner.reset();
    welt_.ordner.emplace(welt_.home.path() + QStringLiteral("/privat"));
    for (const QString& ort : alteOrte) QVERIFY2(!QFile::exists(ort), qPrintable(ort));

    auto m = bereit();
    QVERIFY(m);
    QCOMPARE(m->rowCount(), 7);
    // The messages show at once; their files follow from the pool.
    const auto wieder = [&] {
      // A file not yet restored reads as empty and differs from the stored bytes, so the wait goes
      // on until the last one is back.
      for (const auto& msg : m->service()->messages())
        if (const auto dateien = dateienVon(msg); dateien && *dateien != vorher[msg.id])
          return false;
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(wieder(), 10000);

    // Each one shows as it did and opens.
    QSignalSpy bilder(m.get(), &SecureChatModel::zeigeBild);
    QSignalSpy videos(m.get(), &SecureChatModel::zeigeVideo);
    QStringList arten;
    for (int row = 0; row < m->rowCount(); ++row) {
      const auto id = m->data(m->index(row), SecureChatModel::IdRole).toLongLong();
      const QString art = m->data(m->index(row), SecureChatModel::KindRole).toString();
      const bool eigene = m->data(m->index(row), SecureChatModel::IsMineRole).toBool();
      arten << (eigene ? "eigen " : "Ben ") + art;
      // A text has no entry in `vorher`, so the `at` below would throw for it.
      if (art == "text") continue;
      const QUrl ort = m->data(m->index(row), SecureChatModel::LocalUrlRole).toUrl();
      QCOMPARE(inhalt(ort), vorher.at(id).datei);
      if (art == "video") {
        QVERIFY(!m->data(m->index(row), SecureChatModel::PosterUrlRole).toUrl().isEmpty());
        // `takeLast` removes the signal it reads, so each opened row has to emit one of its own.
        m->oeffne(row);
        QCOMPARE(videos.takeLast().at(0).toUrl(), ort);
      } else if (art == "file") {
        // Both rows of this kind are pictures, so the picture signal is expected; a voice message
        // is only compared by its bytes.
        m->oeffne(row);
        QCOMPARE(bilder.takeLast().at(0).toUrl(), ort);
      }
    }
    // Anna's messages in the order sent, then Ben's. The extra parentheses keep the macro from
    // splitting the list at its commas.
    QCOMPARE(arten, (QStringList{"eigen text", "eigen file", "eigen voice", "eigen video",
                                 "Ben file", "Ben voice", "Ben video"}));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EVerlaufDateienTest)

}  // namespace e2e_verlauf_dateien_test

#include "e2e_verlauf_dateien_test.moc"
