// The playback coordinator: the setting, the registry of the bubbles on
// screen, auto-play of the next message, and the desktop's media commands
// over MPRIS on this test's private session bus, driven with gdbus as a
// desktop would.
#include <QDBusConnection>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "registered_test.hpp"
#include "voice/mpris_service.hpp"
#include "voice/voice_bubble_model.hpp"
#include "voice/voice_coordinator.hpp"
#include "voice/voice_player.hpp"
#include "voice_audio_support.hpp"

namespace voice_coordinator_test {

using tavrin_app::RemoteCommandStatus;
using tavrin_app::VoiceBubbleModel;
using tavrin_app::VoiceListEntry;
using tavrin_app::VoicePlaybackCoordinator;
using tavrin_app::VoicePlayer;
namespace voice = tavrin_test::voice;

namespace {

// Runs gdbus against the application's MPRIS object while this test's event
// loop keeps serving it; its output.
QString gdbus(const QStringList& call) {
  QProcess process;
  process.start(
      QStringLiteral("gdbus"),
      QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                  tavrin_app::MprisService::serviceName(), QStringLiteral("--object-path"),
                  QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method")} +
          call);
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10'000)) {
    process.kill();
    return QStringLiteral("timeout");
  }
  return QString::fromUtf8(process.readAllStandardOutput()) +
         QString::fromUtf8(process.readAllStandardError());
}

QString playerProperty(const QString& name) {
  return gdbus({QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
}

QString command(const QString& name) {
  return gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.") + name});
}

// Receives the desktop's view of the Seeked signal.
class SeekedListener : public QObject {
  Q_OBJECT

 public:
  std::vector<qlonglong> positions;

 public slots:
  void seeked(qlonglong position) { positions.push_back(position); }
};

class VoiceCoordinatorTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    voice::useVoiceTestWorld(home_);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("TAVRIN Messenger"));
    tone_ = voice::recordTone(9);
    mediumTone_ = voice::recordTone(60);
    // Long enough for a few gdbus round trips while it plays.
    longTone_ = voice::recordTone(150);
  }

  void theSettingDefaultsToOnAndIsKept() {
    QVERIFY(!QSettings().contains(QStringLiteral("voiceAutoPlayNext")));
    {
      VoicePlaybackCoordinator first(nullptr);
      QVERIFY(first.autoPlayNextEnabled());
      QVERIFY(!QSettings().contains(QStringLiteral("voiceAutoPlayNext")));
      first.setAutoPlayNextEnabled(false);
    }
    VoicePlaybackCoordinator next(nullptr);
    QVERIFY(!next.autoPlayNextEnabled());
    next.setAutoPlayNextEnabled(true);
    QCOMPARE(QSettings().value(QStringLiteral("voiceAutoPlayNext")).toBool(), true);
  }

  void theRegistryFollowsTheBubbles() {
    VoicePlaybackCoordinator coordinator(nullptr);
    auto first = std::make_unique<VoicePlayer>(7, QUrl());
    VoicePlayer second(7, QUrl());
    coordinator.registerPlayer(first.get());
    QCOMPARE(coordinator.playerFor(7), first.get());
    coordinator.registerPlayer(&second);
    QCOMPARE(coordinator.playerFor(7), &second);
    // A row that moved on does not remove the row that shows 7 now.
    coordinator.unregisterPlayer(7, first.get());
    QCOMPARE(coordinator.playerFor(7), &second);
    coordinator.unregisterPlayer(8);
    coordinator.unregisterPlayer(7);
    QCOMPARE(coordinator.playerFor(7), nullptr);
    coordinator.registerPlayer(first.get());
    first.reset();
    QCOMPARE(coordinator.playerFor(7), nullptr);
  }

  // 9 (from another user, playing), 10 (own), 11 (another user's, on
  // screen), 12 (another user's, not on screen): when 9 ends, 11 is told to
  // play; it sounds only when its file is known; when 11 ends nothing starts.
  void autoPlayTakesTheNextRegisteredVoiceFromOthers_data() {
    QTest::addColumn<bool>("elevenHasItsFile");
    QTest::addColumn<bool>("autoPlay");
    QTest::addColumn<bool>("elevenPlays");
    QTest::newRow("file known") << true << true << true;
    QTest::newRow("not yet fetched") << false << true << false;
    QTest::newRow("switched off") << true << false << false;
  }
  void autoPlayTakesTheNextRegisteredVoiceFromOthers() {
    QFETCH(bool, elevenHasItsFile);
    QFETCH(bool, autoPlay);
    QFETCH(bool, elevenPlays);
    auto* coordinator = VoicePlaybackCoordinator::shared();
    coordinator->setAutoPlayNextEnabled(autoPlay);
    const std::vector<VoiceListEntry> chat{
        {9, false, true}, {10, true, true}, {11, false, true}, {12, false, true}};
    coordinator->setNextResolver(
        [chat, coordinator](qint64 id) { return nextVoicePlayer(chat, id, *coordinator); });
    const QUrl file = QUrl::fromLocalFile(tone_.path);
    VoicePlayer nine(9, file), ten(10, file), eleven(11, elevenHasItsFile ? file : QUrl());
    for (auto* player : {&nine, &ten, &eleven}) coordinator->registerPlayer(player);

    nine.play();
    QTRY_VERIFY(nine.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!nine.isPlaying() && nine.progress() == 1.0, 5000);
    QVERIFY(!ten.isPlaying());
    // Told to play: starting, or on a busy machine already playing.
    QCOMPARE(eleven.isStarting() || eleven.isPlaying(), elevenPlays);
    QTRY_COMPARE(eleven.isPlaying(), elevenPlays);
    QCOMPARE(coordinator->activePlayer(), elevenPlays ? &eleven : nullptr);
    if (elevenPlays) {
      QTRY_VERIFY_WITH_TIMEOUT(!eleven.isPlaying(), 5000);
      QCOMPARE(coordinator->activePlayer(), nullptr);
      QVERIFY(!nine.isPlaying() && !ten.isPlaying());
    }
    QCOMPARE(coordinator->mpris()->playbackStatus(), QStringLiteral("Stopped"));
    QVERIFY(coordinator->mpris()->metadata().isEmpty());
    for (qint64 id : {9, 10, 11}) coordinator->unregisterPlayer(id);
    coordinator->setNextResolver(nullptr);
    coordinator->setAutoPlayNextEnabled(true);
  }

  // The chat's rows decide: own messages and messages without a voice
  // attachment are passed over; a chat that is gone finds nothing.
  void theChatOnScreenNamesTheNext() {
    QStandardItemModel chat;
    chat.setItemRoleNames(
        {{Qt::UserRole, "id"}, {Qt::UserRole + 1, "isOwn"}, {Qt::UserRole + 2, "attachments"}});
    const QVariantMap voice{{QStringLiteral("mimeType"), QStringLiteral("audio/mp4")},
                            {QStringLiteral("waveform"), QVariantList{1, 2}}};
    const QVariantMap silent{{QStringLiteral("mimeType"), QStringLiteral("audio/mp4")},
                             {QStringLiteral("waveform"), QVariant()}};
    const struct {
      qint64 id;
      bool own;
      QVariantList attachments;
    } rows[] = {{1, false, {voice}}, {2, true, {voice}}, {3, false, {silent}}, {4, false, {voice}}};
    for (const auto& row : rows) {
      auto* item = new QStandardItem;
      item->setData(row.id, Qt::UserRole);
      item->setData(row.own, Qt::UserRole + 1);
      item->setData(row.attachments, Qt::UserRole + 2);
      chat.appendRow(item);
    }
    VoicePlaybackCoordinator coordinator(nullptr);
    VoicePlayer two(2, QUrl()), three(3, QUrl()), four(4, QUrl());
    for (auto* player : {&two, &three, &four}) coordinator.registerPlayer(player);
    coordinator.followChat(&chat);
    QVERIFY(coordinator.hasNextResolver());
    QSignalSpy asked(&four, &VoicePlayer::playWithoutFile);
    coordinator.finished(&two);  // 2 is not active: only the lookup runs
    QCOMPARE(asked.count(), 1);
    coordinator.finished(&four);  // the last one: nothing follows
    QCOMPARE(asked.count(), 1);
    coordinator.followChat(nullptr);
    QVERIFY(!coordinator.hasNextResolver());
  }

  void mediaCommandsWithoutAnActivePlayerDoNothing() {
    VoicePlaybackCoordinator coordinator(nullptr);
    QCOMPARE(coordinator.remotePlay(), RemoteCommandStatus::noActionableItem);
    QCOMPARE(coordinator.remotePause(), RemoteCommandStatus::noActionableItem);
    QCOMPARE(coordinator.remoteStop(), RemoteCommandStatus::noActionableItem);
    QCOMPARE(coordinator.remoteTogglePlayPause(), RemoteCommandStatus::noActionableItem);
    QCOMPARE(coordinator.remoteChangePosition(0.1), RemoteCommandStatus::noActionableItem);
  }

  // The desktop's commands reach the player that plays; "Stop" only pauses.
  void theDesktopControlsThePlayingMessage() {
    auto* coordinator = VoicePlaybackCoordinator::shared();
    VoicePlayer player(42, QUrl::fromLocalFile(longTone_.path));
    player.setRate(1.5F);
    player.play();
    QTRY_VERIFY(player.isPlaying());
    QVERIFY(coordinator->mpris());
    QCOMPARE(coordinator->mpris()->registeredName(), tavrin_app::MprisService::serviceName());
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Playing'")));
    const QString metadata = playerProperty(QStringLiteral("Metadata"));
    QVERIFY2(metadata.contains(QStringLiteral("'xesam:title': <'Sprachnachricht'>")),
             qPrintable(metadata));
    QVERIFY(metadata.contains(QStringLiteral("'xesam:artist': <['TAVRIN Messenger']>")));
    QVERIFY(metadata.contains(QStringLiteral("'mpris:length': <int64 ")));
    QVERIFY(playerProperty(QStringLiteral("Rate")).contains(QStringLiteral("1.5")));

    command(QStringLiteral("Pause"));
    QTRY_VERIFY(!player.isPlaying());
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Paused'")));
    command(QStringLiteral("PlayPause"));
    QTRY_VERIFY(player.isPlaying());
    command(QStringLiteral("Stop"));
    QTRY_VERIFY(!player.isPlaying());
    const double kept = player.elapsed();
    QVERIFY(kept > 0);
    command(QStringLiteral("Play"));
    QTRY_VERIFY(player.isPlaying());
    QVERIFY(player.elapsed() >= kept);
    player.pause();
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"),
           QStringLiteral("/org/tavrin/voice/m42"), QStringLiteral("0")});
    QTRY_COMPARE(player.progress(), 0.0);

    // A player whose file was dropped cannot be positioned.
    player.setUrl(QUrl::fromLocalFile(tone_.path));
    QCOMPARE(coordinator->remoteChangePosition(0.1), RemoteCommandStatus::commandFailed);
    player.play();
    QTRY_VERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Stopped'")));
    QVERIFY(playerProperty(QStringLiteral("Metadata")).contains(QStringLiteral("@a{sv} {}")));
    QCOMPARE(coordinator->remotePlay(), RemoteCommandStatus::noActionableItem);
  }

  // The desktop hears of every jump, and may ask only for what a player is
  // there to do.
  void theDesktopHearsOfJumpsAndWhatItMayAsk() {
    auto* coordinator = VoicePlaybackCoordinator::shared();
    QDBusConnection observer =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("observer"));
    SeekedListener seeked;
    QVERIFY(observer.connect(tavrin_app::MprisService::serviceName(),
                             QStringLiteral("/org/mpris/MediaPlayer2"),
                             QStringLiteral("org.mpris.MediaPlayer2.Player"),
                             QStringLiteral("Seeked"), &seeked, SLOT(seeked(qlonglong))));
    auto player = std::make_unique<VoicePlayer>(43, QUrl::fromLocalFile(longTone_.path));
    player->play();
    QTRY_VERIFY(player->isPlaying());
    for (const char* name : {"CanPlay", "CanPause", "CanSeek"})
      QVERIFY2(playerProperty(QString::fromLatin1(name)).contains(QStringLiteral("true")), name);
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"),
           QStringLiteral("/org/tavrin/voice/m43"), QStringLiteral("2000000")});
    QTRY_COMPARE(seeked.positions.size(), std::size_t{1});
    QVERIFY(std::abs(seeked.positions[0] - 2'000'000) < 1000);
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), QStringLiteral("--"),
           QStringLiteral("-1000000")});
    QTRY_VERIFY(seeked.positions.size() >= std::size_t{2});
    QVERIFY(seeked.positions.back() < 2'000'000);

    // The playing player goes (its bubble and chat closed): nothing plays.
    player.reset();
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Stopped'")));
    QVERIFY(playerProperty(QStringLiteral("Metadata")).contains(QStringLiteral("@a{sv} {}")));
    for (const char* name : {"CanPlay", "CanPause", "CanSeek"})
      QVERIFY2(playerProperty(QString::fromLatin1(name)).contains(QStringLiteral("false")), name);
    QCOMPARE(coordinator->activePlayer(), nullptr);
  }

  // A message keeps playing while its row scrolls away and while the row is
  // reused for another message; a row that shows it again shows it playing;
  // when it ends the next message on screen follows. The chat closed, it
  // stops and the desktop shows nothing.
  void playbackOutlivesItsRow() {
    auto* coordinator = VoicePlaybackCoordinator::shared();
    coordinator->setAutoPlayNextEnabled(true);
    const std::vector<VoiceListEntry> chat{{31, false, true}, {32, false, true}};
    coordinator->setNextResolver(
        [chat, coordinator](qint64 id) { return nextVoicePlayer(chat, id, *coordinator); });
    const QUrl first = QUrl::fromLocalFile(mediumTone_.path);
    const QUrl second = QUrl::fromLocalFile(tone_.path);

    VoiceBubbleModel row;
    row.setMessageId(31);
    row.setLocalUrl(first);
    row.setShown(true);
    row.playTap();
    QTRY_VERIFY(row.player()->isPlaying());
    QPointer<VoicePlayer> playing = row.player();

    row.setShown(false);  // scrolled away, pooled
    QVERIFY(playing->isPlaying());
    row.setMessageId(32);  // reused for the next message
    row.setLocalUrl(second);
    row.setShown(true);
    QVERIFY(row.player() != playing);
    QVERIFY(playing && playing->isPlaying());
    QCOMPARE(coordinator->playerFor(32), row.player());

    {
      VoiceBubbleModel again;  // scrolled back
      again.setMessageId(31);
      again.setLocalUrl(first);
      QCOMPARE(again.player(), playing.data());
      QVERIFY(again.player()->isPlaying());
      QVERIFY(again.loaded());
    }
    QVERIFY(playing && playing->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(row.player()->isPlaying(), 10'000);  // auto-play took 32
    QTRY_VERIFY(!playing);  // nobody shows 31 and it ended: dropped

    // Its row gone while it plays: it plays on, and the desktop says so.
    auto gone = std::make_unique<VoiceBubbleModel>();
    gone->setMessageId(33);
    gone->setLocalUrl(first);
    gone->playTap();
    QTRY_VERIFY(gone->player()->isPlaying());
    QPointer<VoicePlayer> orphan = gone->player();
    gone.reset();
    QVERIFY(orphan && orphan->isPlaying());
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Playing'")));
    coordinator->followChat(nullptr);  // the chat closed
    QTRY_VERIFY(!orphan);
    QVERIFY(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("'Stopped'")));
    QVERIFY(playerProperty(QStringLiteral("CanPlay")).contains(QStringLiteral("false")));
    row.player()->pause();
  }

 private:
  QTemporaryDir home_;
  tavrin_app::VoiceRecording tone_;
  tavrin_app::VoiceRecording mediumTone_;
  tavrin_app::VoiceRecording longTone_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(VoiceCoordinatorTest)

}  // namespace voice_coordinator_test

#include "voice_coordinator_test.moc"
