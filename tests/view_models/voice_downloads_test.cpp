// Voice files from the server: the cache's address rules, its one download
// per (server, attachment), its failures, where the files go; and the voice
// bubble's play tap, seeking, re-keying of a reused row and auto-play of a
// message not yet fetched, over the stand-in server and real playback.
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/message_test_support.hpp"
#include "registered_test.hpp"
#include "server/file_store.hpp"
#include "signed_in_session.hpp"
#include "voice/voice_bubble_model.hpp"
#include "voice/voice_cache.hpp"
#include "voice/voice_coordinator.hpp"
#include "voice_audio_support.hpp"

namespace voice_downloads_test {

using tavrin_app::VoiceAttachment;
using tavrin_app::VoiceBubbleModel;
using tavrin_app::VoiceCache;
using tavrin_app::VoiceCacheError;
using tavrin_app::VoiceFetchOutcome;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;
namespace voice = tavrin_test::voice;

class VoiceDownloadsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    voice::useVoiceTestWorld(home_);
    world_.seed();
    elsewhere_.seed();
    session_ = std::make_unique<SignedInSession>(world_.server.base_url(), kAnnaToken);
    const auto tone = voice::recordTone(9);
    QFile file(tone.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m4a_ = file.readAll().toStdString();
    // Stored under its bare name, the file is requested by the tests as /files/gruss.m4a.
    tavrin_test::store_file(world_.server.state(), "gruss.m4a", "audio/mp4", m4a_);
    const auto longer = voice::recordTone(75);
    QFile longerFile(longer.path);
    QVERIFY(longerFile.open(QIODevice::ReadOnly));
    tavrin_test::store_file(world_.server.state(), "lang.m4a", "audio/mp4",
                            longerFile.readAll().toStdString());
    // Same name as on the first server but different bytes, so a mix-up of the two servers shows
    // in the content. These bytes are no audio; the tests compare them and do not play them.
    tavrin_test::store_file(elsewhere_.server.state(), "gruss.m4a", "audio/mp4", "anderer");
  }

  void addresses_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");
    // An empty path gives an empty address, not the bare server address. The cache then reports
    // "Ungültige URL.", as the "no address" row of the failure test expects.
    QTest::newRow("no path") << QStringLiteral("https://s.example") << QStringLiteral("")
                             << QStringLiteral("");
    QTest::newRow("one slash each side")
        << QStringLiteral("https://s.example/") << QStringLiteral("/f/a.m4a")
        << QStringLiteral("https://s.example/f/a.m4a");
    QTest::newRow("no slash either side")
        << QStringLiteral("https://s.example") << QStringLiteral("f/a.m4a")
        << QStringLiteral("https://s.example/f/a.m4a");
    QTest::newRow("two trailing slashes")
        << QStringLiteral("https://s.example//") << QStringLiteral("/f")
        << QStringLiteral("https://s.example//f");
    QTest::newRow("absolute") << QStringLiteral("https://s.example")
                              << QStringLiteral("https://cdn.example/a.m4a")
                              << QStringLiteral("https://cdn.example/a.m4a");
    QTest::newRow("capital scheme is relative")
        << QStringLiteral("https://s.example") << QStringLiteral("HTTPS://x/a")
        << QStringLiteral("https://s.example/HTTPS://x/a");
  }
  void addresses() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, address);
    QCOMPARE(tavrin_app::attachmentAbsoluteURL(base, path), address);
  }

  // The local name is built from the attachment id, 5 in these rows. The server's file name
  // contributes its extension at most, and "m4a" takes the place of one that is missing or unfit.
  void localNames_data() {
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("name");
    QTest::newRow("m4a") << QStringLiteral("voice_1700000000.m4a") << QStringLiteral("voice_5.m4a");
    QTest::newRow("ogg") << QStringLiteral("gruss.ogg") << QStringLiteral("voice_5.ogg");
    QTest::newRow("no extension") << QStringLiteral("gruss") << QStringLiteral("voice_5.m4a");
    // What follows the last dot is "/x". The slash makes it unfit as an extension, so no part of
    // the server's path reaches the local name.
    QTest::newRow("path in the extension")
        << QStringLiteral("a./../../x") << QStringLiteral("voice_5.m4a");
    QTest::newRow("too long") << QStringLiteral("a.abcdefghi") << QStringLiteral("voice_5.m4a");
    QTest::newRow("not letters") << QStringLiteral("a.m-4") << QStringLiteral("voice_5.m4a");
    QTest::newRow("trailing dot") << QStringLiteral("a.") << QStringLiteral("voice_5.m4a");
  }
  void localNames() {
    QFETCH(QString, filename);
    QFETCH(QString, name);
    QCOMPARE(tavrin_app::voiceFileName(5, filename), name);
  }

  // Once fetched, a voice file comes from the cache: no request, even after
  // the file was deleted by hand.
  void aVoiceFileIsDownloadedOnce() {
    const auto first = fetch({81, QStringLiteral("gruss.m4a"), QStringLiteral("/files/gruss.m4a")});
    const QString* path = std::get_if<QString>(&first);
    QVERIFY(path);
    QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("voice_81.m4a"));
    QVERIFY(path->startsWith(home_.filePath(QStringLiteral("cache"))));
    // Qt's permission flags use one hex digit per class of user. 0x0077 selects group and others,
    // so this demands that nobody but the owner has any right to the file.
    QCOMPARE(QFileInfo(*path).permissions() & 0x0077, QFileDevice::Permissions());
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), m4a_);
    const auto requests = world_.server.requests().for_path("/files/gruss.m4a");
    // Checked before requests[0] is read: on a mismatch QCOMPARE leaves the test, so the index
    // below is valid.
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(*requests[0].header("Authorization"), std::string("Bearer tok-anna"));

    QVERIFY(QFile::remove(*path));
    // The answer is the path the cache remembers for this id. That the request count stays at one
    // shows that the deleted file was not downloaded again.
    const auto again = fetch({81, QStringLiteral("gruss.m4a"), QStringLiteral("/files/gruss.m4a")});
    QCOMPARE(std::get<QString>(again), *path);
    QCOMPARE(world_.server.requests().for_path("/files/gruss.m4a").size(), std::size_t{1});
  }

  // The same attachment id on another server is another file.
  void theCacheIsKeyedByServer() {
    // The two fetches differ only in their session and hence in the server; id and path are the
    // same. The file name is empty, which is allowed because the local name comes from the id.
    const auto here = fetch({82, QString(), QStringLiteral("/files/gruss.m4a")});
    SignedInSession other(elsewhere_.server.base_url(), kAnnaToken);
    const auto there = fetch({82, QString(), QStringLiteral("/files/gruss.m4a")}, &other);
    QVERIFY(std::holds_alternative<QString>(here) && std::holds_alternative<QString>(there));
    QVERIFY(std::get<QString>(here) != std::get<QString>(there));
    QFile file(std::get<QString>(there));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("anderer"));
  }

  // The code is the HTTP status when the server answered with a failure. The 1 for a missing
  // address is the cache's own value.
  void failuresSayWhatWentWrong_data() {
    QTest::addColumn<QString>("fileUrl");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("no address") << QStringLiteral("") << 1 << QStringLiteral("Ungültige URL.");
    QTest::newRow("missing") << QStringLiteral("/files/fehlt.m4a") << 404
                             << QStringLiteral("Sprachnachricht nicht abrufbar (HTTP 404).");
    QTest::newRow("server error") << QStringLiteral("/files/kaputt.m4a") << 500
                                  << QStringLiteral("Sprachnachricht nicht abrufbar (HTTP 500).");
    // Another scheme is only a path on the session's server.
    QTest::newRow("not http") << QStringLiteral("file:///etc/passwd") << 404
                              << QStringLiteral("Sprachnachricht nicht abrufbar (HTTP 404).");
  }
  void failuresSayWhatWentWrong() {
    QFETCH(QString, fileUrl);
    QFETCH(int, code);
    QFETCH(QString, text);
    world_.server.script_path("/files/kaputt.m4a", {.status = 500, .body = "Fehler"});
    // The function runs once per data row. Being static, the counter gives the four rows the ids
    // 901 to 904, so no row meets what another left in the cache.
    static qint64 id = 900;
    const auto outcome = fetch({++id, QString(), fileUrl});
    const auto* error = std::get_if<VoiceCacheError>(&outcome);
    QVERIFY(error);
    QCOMPARE(error->code, code);
    QCOMPARE(error->text, text);
    // Nothing is remembered: the next call tries again.
    QVERIFY(!VoiceCache::ofSession(session_.get())->cached(origin(), id));
  }

  // The token goes to the session's server only: not to another origin named
  // by the attachment, and no redirect to another origin is followed.
  void theTokenStaysWithTheSessionsServer() {
    const std::string foreign = elsewhere_.server.base_url() + "/files/gruss.m4a";
    // theCacheIsKeyedByServer has already fetched this path from the second server, so only the
    // increase counts.
    const auto before = elsewhere_.server.requests().for_path("/files/gruss.m4a").size();
    fetch({83, QString(), QString::fromStdString(foreign)});
    const auto requests = elsewhere_.server.requests().for_path("/files/gruss.m4a");
    QCOMPARE(requests.size(), before + 1);
    // The size check above makes sure that the last entry is the request just made and not an
    // older one, which did carry a token.
    QVERIFY(!requests.back().header("Authorization"));

    world_.server.script_path("/files/weg.m4a", {.redirect = tavrin_test::RedirectChain{
                                                     .final_origin = elsewhere_.server.base_url(),
                                                     .final_target = "/files/gruss.m4a"}});
    const auto redirected = fetch({84, QString(), QStringLiteral("/files/weg.m4a")});
    QVERIFY(std::holds_alternative<VoiceCacheError>(redirected));
    // Still before + 1, the one request from the first half of the test: the redirect was refused
    // before anything reached the other server.
    QCOMPARE(elsewhere_.server.requests().for_path("/files/gruss.m4a").size(), before + 1);
  }

  // All three calls are made before control returns to the event loop, so the second and third
  // find the first download still running. Each caller still gets its own answer.
  void overlappingFetchesShareOneDownload() {
    auto* cache = VoiceCache::ofSession(session_.get());
    const auto before = world_.server.requests().for_path("/files/gruss.m4a").size();
    int answers = 0;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
      cache->fetch({85, QString(), QStringLiteral("/files/gruss.m4a")}, access(), this,
                   [&](const VoiceFetchOutcome& outcome) {
                     ++answers;
                     paths << std::get<QString>(outcome);
                   });
    }
    QTRY_COMPARE(answers, 3);
    // Counting how often the first path occurs and expecting 3 means that all three answers name
    // the same file.
    QCOMPARE(paths.count(paths.first()), 3);
    QCOMPARE(world_.server.requests().for_path("/files/gruss.m4a").size(), before + 1);
  }

  // First tap: download, then play; second: pause; third: play again without
  // a request. Seeking does nothing before the download.
  void theBubbleFetchesOnTheFirstTapOnly() {
    VoiceBubbleModel bubble;
    bubble.setSession(session_.get());
    bubble.setMessageId(501);
    bubble.setAttachment(attachment(86, QStringLiteral("/files/gruss.m4a"), 7));
    bubble.setShown(true);
    QCOMPARE(bubble.timeText(), QStringLiteral("0:07"));
    QCOMPARE(bubble.levels().size(), 3);
    // The middle of a bar 100 wide, which would be progress 0.5 if a file were loaded.
    bubble.seekAt(50, 100);
    QCOMPARE(bubble.player()->progress(), 0.0);
    QVERIFY(!bubble.loaded());
    const auto before = world_.server.requests().for_path("/files/gruss.m4a").size();

    bubble.playTap();
    QVERIFY(bubble.loading());
    QTRY_VERIFY(bubble.player()->isPlaying());
    QVERIFY(bubble.loaded() && !bubble.loading());
    bubble.playTap();
    QVERIFY(!bubble.player()->isPlaying());
    bubble.playTap();
    QVERIFY(bubble.player()->isPlaying());
    QCOMPARE(world_.server.requests().for_path("/files/gruss.m4a").size(), before + 1);
    // Paused first, since running playback would move the progress away from the exact values
    // compared below.
    bubble.player()->pause();
    bubble.seekAt(100, 100);
    QCOMPARE(bubble.player()->progress(), 1.0);
    // A position left of the bar is clamped to the start: -20 of 100 gives 0.0, not -0.2.
    bubble.seekAt(-20, 100);
    QCOMPARE(bubble.player()->progress(), 0.0);
    QCOMPARE(tavrin_app::VoicePlaybackCoordinator::shared()->playerFor(501), bubble.player());
    // The registry holds the bubble's player only while the bubble is shown. A player that is
    // still playing may outlive its row, but this one is paused.
    bubble.setShown(false);
    QCOMPARE(tavrin_app::VoicePlaybackCoordinator::shared()->playerFor(501), nullptr);
  }

  void aFailedDownloadLeavesTheBubbleReady() {
    VoiceBubbleModel bubble;
    bubble.setSession(session_.get());
    bubble.setMessageId(502);
    bubble.setAttachment(attachment(87, QStringLiteral("/files/fehlt.m4a"), 0));
    QCOMPARE(bubble.timeText(), QStringLiteral("0:00"));
    bubble.playTap();
    QVERIFY(bubble.loading());
    QTRY_VERIFY(!bubble.loading());
    QVERIFY(!bubble.loaded());
    QVERIFY(!bubble.player()->isPlaying());
    QCOMPARE(bubble.errorText(), QStringLiteral("Sprachnachricht nicht abrufbar (HTTP 404)."));
    // The next tap tries again and, meanwhile, shows no old failure.
    bubble.playTap();
    // Read straight after the tap, before the event loop can deliver the second answer, so it is
    // the tap itself that clears the text.
    QVERIFY(bubble.errorText().isEmpty());
    QTRY_VERIFY(!bubble.loading());
  }

  // Without a length from the server the bubble shows the file's once it is
  // shown: fetched once, and the first tap then plays without a request.
  void aShownBubbleShowsTheFilesLength() {
    VoiceBubbleModel bubble;
    bubble.setSession(session_.get());
    bubble.setMessageId(503);
    bubble.setAttachment(attachment(92, QStringLiteral("/files/lang.m4a"), 0));
    QCOMPARE(bubble.timeText(), QStringLiteral("0:00"));
    QCOMPARE(world_.server.requests().for_path("/files/lang.m4a").size(), std::size_t{0});
    // Setting the attachment made no request; showing the bubble starts the download, without any
    // tap.
    bubble.setShown(true);
    QTRY_COMPARE(bubble.timeText(), QStringLiteral("0:02"));
    QVERIFY(bubble.loaded());
    bubble.playTap();
    QTRY_VERIFY(bubble.player()->isPlaying());
    bubble.player()->pause();
    QCOMPARE(world_.server.requests().for_path("/files/lang.m4a").size(), std::size_t{1});
  }

  // A list row reused for another message stops what it played, leaves the
  // old message's registration and files its player under the new id.
  void aReusedRowStartsOverForItsNewMessage() {
    auto* coordinator = tavrin_app::VoicePlaybackCoordinator::shared();
    VoiceBubbleModel row;
    row.setSession(session_.get());
    row.setMessageId(601);
    row.setAttachment(attachment(88, QStringLiteral("/files/gruss.m4a"), 1));
    row.setShown(true);
    row.playTap();
    // Waiting for real playback matters: a row switched while still loading would pass the silence
    // check below without having stopped anything.
    QTRY_VERIFY(row.player()->isPlaying());

    row.setMessageId(602);
    row.setAttachment(attachment(89, QStringLiteral("/files/gruss.m4a"), 1));
    // row.player() is asked again after each switch, so these checks concern the player the row
    // holds now: silent, without a file and filed under 602. The row was never hidden, so its
    // registration moved without another setShown.
    QVERIFY(!row.player()->isPlaying());
    QVERIFY(!row.loaded());
    QVERIFY(row.player()->url().isEmpty());
    QCOMPARE(row.player()->messageId(), 602);
    QCOMPARE(coordinator->playerFor(601), nullptr);
    QCOMPARE(coordinator->playerFor(602), row.player());
  }

  // Auto-play reaching a bubble whose file is not fetched yet fetches it and
  // then plays.
  void autoPlayFetchesWhatItPlays() {
    VoiceBubbleModel bubble;
    bubble.setSession(session_.get());
    bubble.setMessageId(701);
    bubble.setAttachment(attachment(90, QStringLiteral("/files/gruss.m4a"), 1));
    bubble.setShown(true);
    // The player is reached through the registry, as auto-play does, which is why the bubble has
    // to be shown first. Calling play() instead of playTap() leaves it to the bubble to notice
    // that its player lacks a file.
    tavrin_app::VoicePlaybackCoordinator::shared()->playerFor(701)->play();
    QTRY_VERIFY(bubble.player()->isPlaying());
    QVERIFY(bubble.loaded());
    // A playing player can outlive its bubble, so it is paused here to keep it from sounding into
    // whatever runs next.
    bubble.player()->pause();
  }

 private:
  QUrl origin() const { return QUrl(QString::fromStdString(world_.server.base_url())); }
  tavrin_app::SessionAccess access(SignedInSession* session = nullptr) {
    return tavrin_app::sessionAccess(session ? session : session_.get());
  }

  // Turns the cache's callback into a return value by running the event loop for up to ten
  // seconds. A timeout becomes an error with code -1, which no test expects, because Qt's check
  // macros return without a value and cannot be used in a function that has a result.
  VoiceFetchOutcome fetch(const VoiceAttachment& attachment, SignedInSession* session = nullptr) {
    auto* cache = VoiceCache::ofSession(session ? session : session_.get());
    std::optional<VoiceFetchOutcome> outcome;
    cache->fetch(attachment, access(session), this,
                 [&outcome](const VoiceFetchOutcome& result) { outcome = result; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10'000)) {
      return VoiceCacheError{-1, QStringLiteral("keine Antwort")};
    }
    return *outcome;
  }

  // The attachment as the bubble takes it, a map with the server's field names, unlike the struct
  // given to the cache. Zero seconds stands for a length the server did not supply.
  static QVariantMap attachment(qint64 id, const QString& fileUrl, int seconds) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("filename"), QStringLiteral("voice_1.m4a")},
            {QStringLiteral("mimeType"), QStringLiteral("audio/mp4")},
            {QStringLiteral("fileUrl"), fileUrl},
            {QStringLiteral("duration"), seconds},
            {QStringLiteral("waveform"), QVariantList{10, 200, 90}}};
  }

  // Members are destroyed from last to first, so the session goes before the servers it talks to,
  // and the temporary directory goes last.
  QTemporaryDir home_;
  MessagingWorld world_;
  MessagingWorld elsewhere_;
  std::unique_ptr<SignedInSession> session_;
  std::string m4a_;
};

TAVRIN_TEST_GUILESS_MAIN(VoiceDownloadsTest)

}  // namespace voice_downloads_test

#include "voice_downloads_test.moc"
