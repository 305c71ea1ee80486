// The voice recorder and player on real GStreamer pipelines: a tone of known
// loudness, silence and live sources in, a discarding sink out.
#include <gst/gst.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

#include "registered_test.hpp"
#include "voice/voice_coordinator.hpp"
#include "voice/voice_format.hpp"
#include "voice/voice_player.hpp"
#include "voice/voice_recorder.hpp"
#include "voice_audio_support.hpp"

namespace voice_audio_test {

using tavrin_app::VoicePlaybackCoordinator;
using tavrin_app::VoicePlayer;
using tavrin_app::VoiceRecorder;
using tavrin_app::VoiceRecording;
namespace voice = tavrin_test::voice;

class VoiceAudioTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    voice::useVoiceTestWorld(home_);
    tone_ = voice::recordTone(15);
  }

  void durationTexts_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
    QTest::newRow("below half") << 0.4 << QStringLiteral("0:00");
    QTest::newRow("59.4") << 59.4 << QStringLiteral("0:59");
    QTest::newRow("half rounds up") << 59.5 << QStringLiteral("1:00");
    QTest::newRow("ten minutes") << 600.0 << QStringLiteral("10:00");
    QTest::newRow("minutes unpadded") << 3725.0 << QStringLiteral("62:05");
    QTest::newRow("nan") << std::nan("") << QStringLiteral("0:00");
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("0:00");
    QTest::newRow("past 64 bits") << 1e19 << QStringLiteral("0:00");
  }
  void durationTexts() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(tavrin_app::formatVoiceDuration(seconds), text);
  }

  void smallRules() {
    QCOMPARE(tavrin_app::generateVoiceFilename(1700000000), QStringLiteral("voice_1700000000.m4a"));
    const QList<float> bars = tavrin_app::waveformBytesToFloats(QByteArray("\x00\x33\xff", 3));
    QCOMPARE(bars, (QList<float>{0.0F, 0.2F, 1.0F}));
    QCOMPARE(tavrin_app::levelFromDecibels(0), 1.0F);
    QVERIFY(std::abs(tavrin_app::levelFromDecibels(-80) - 0.0031623F) < 1e-6F);
    QCOMPARE(tavrin_app::levelFromDecibels(-INFINITY), tavrin_app::levelFromDecibels(-50));
    QCOMPARE(tavrin_app::levelFromDecibels(std::nan("")), tavrin_app::levelFromDecibels(-50));
  }

  // A sine of amplitude 0.5 has an RMS of 0.5 / √2: the meter reads that.
  void aSineReadsItsLoudness() {
    VoiceRecorder recorder;
    recorder.setSource(voice::toneOfTicks(20));
    QVERIFY(!recorder.start());
    QTRY_COMPARE(recorder.tickCount(), 20);
    const QList<qreal> levels = recorder.liveLevels();
    for (qsizetype i = 2; i < levels.size(); ++i)
      QVERIFY2(std::abs(levels[i] - 0.35355) < 0.01, qPrintable(QString::number(levels[i])));
    recorder.cancel();
  }

  // One byte per tick below 64 ticks; 64 bytes from then on.
  void theWaveformHasOneBytePerTickUpTo64_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("bytes");
    QTest::newRow("1.5 s") << 45 << 45;
    QTest::newRow("3 s") << 90 << 64;
  }
  void theWaveformHasOneBytePerTickUpTo64() {
    QFETCH(int, ticks);
    QFETCH(int, bytes);
    VoiceRecorder recorder;
    recorder.setSource(voice::toneOfTicks(ticks));
    QVERIFY(!recorder.start());
    QTRY_COMPARE(recorder.tickCount(), ticks);
    QCOMPARE(recorder.liveLevels().size(), std::min(ticks, 64));
    std::optional<VoiceRecording> recording;
    bool resetFirst = false;
    recorder.stop([&](std::optional<VoiceRecording> stopped) {
      // Reset before the caller sees the result.
      resetFirst =
          !recorder.isRecording() && recorder.elapsed() == 0 && recorder.liveLevels().isEmpty();
      recording = std::move(stopped);
    });
    QVERIFY(!recorder.isRecording());
    QTRY_VERIFY(recording);
    QVERIFY(resetFirst);
    QCOMPARE(recording->waveform.size(), bytes);
    QVERIFY(QFileInfo(recording->path).size() > 0);
    QCOMPARE(QFileInfo(recording->path).suffix(), QStringLiteral("m4a"));
    QVERIFY(recording->path.startsWith(home_.filePath(QStringLiteral("cache"))));
    QCOMPARE(QFileInfo(recording->path).permissions() & 0x0077, QFileDevice::Permissions());
  }

  void silenceGivesTheFloorByte() {
    VoiceRecorder recorder;
    recorder.setSource(voice::toneOfTicks(10, QStringLiteral("silence")));
    QVERIFY(!recorder.start());
    QTRY_COMPARE(recorder.tickCount(), 10);
    const auto recording = voice::stopAndWait(recorder);
    QVERIFY(recording);
    QCOMPARE(recording->waveform, QByteArray(10, '\x01'));
  }

  void stoppedBeforeTheFirstTick() {
    VoiceRecorder recorder;
    QVERIFY(!recorder.start());
    QVERIFY(recorder.isRecording());
    // A second start changes nothing.
    QVERIFY(!recorder.start());
    const auto recording = voice::stopAndWait(recorder);
    QVERIFY(recording);
    QVERIFY(recording->waveform.isEmpty());
    QCOMPARE(recording->duration, 0.0);
    QVERIFY(QFile::exists(recording->path));
    // Readings still on their way belong to no recording.
    QTest::qWait(100);
    QCOMPARE(recorder.tickCount(), 0);
    QVERIFY(!voice::stopAndWait(recorder));
  }

  // A stopped recording is handed over and kept; a cancelled one is gone.
  void cancelDeletesTheFile() {
    VoiceRecorder recorder;
    recorder.cancel();  // idle: only resets
    QSignalSpy changes(&recorder, &VoiceRecorder::isRecordingChanged);
    QSignalSpy stopped(&recorder, &VoiceRecorder::stopped);
    const auto before = recordings();
    QVERIFY(!recorder.start());
    QTRY_VERIFY(recorder.tickCount() > 0);
    recorder.stopRecording();
    QTRY_COMPARE(stopped.count(), 1);
    const QString kept = stopped.at(0).at(0).toMap().value(QStringLiteral("path")).toString();
    QVERIFY(QFile::exists(kept));
    QCOMPARE(recordings(), sorted(before + QStringList{kept}));

    QVERIFY(!recorder.start());
    QCOMPARE(recordings().size(), before.size() + 2);
    recorder.cancel();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(changes.count(), 4);
    QTRY_COMPARE(recordings(), sorted(before + QStringList{kept}));
    recorder.discardRecording();
    QVERIFY(!QFile::exists(kept));
    QCOMPARE(recordings(), before);
  }

  // A second recording replaces one the caller never took; the recorder's
  // end deletes a recording still kept; a taken one stays.
  void aKeptRecordingNeverOutlivesTheRecorder() {
    const auto before = recordings();
    QString taken;
    {
      VoiceRecorder recorder;
      recorder.setSource(voice::toneOfTicks(3));
      QVERIFY(!recorder.start());
      const auto first = voice::stopAndWait(recorder);
      QVERIFY(first && QFile::exists(first->path));
      QVERIFY(!recorder.start());
      const auto second = voice::stopAndWait(recorder);
      QVERIFY(second && QFile::exists(second->path));
      QVERIFY(!QFile::exists(first->path));
      recorder.releaseRecording();
      taken = second->path;
      QVERIFY(!recorder.start());
      QVERIFY(voice::stopAndWait(recorder));
      QVERIFY(!recorder.start());  // running when the recorder goes
    }
    QTRY_COMPARE(recordings(), sorted(before + QStringList{taken}));
    QFile::remove(taken);
  }

  // A source that cannot reach its sound server reports the start text (no
  // access was refused), once the lane has tried; the main thread never
  // waits for it.
  void aSourceThatCannotStartReportsTheStartText() {
    VoiceRecorder recorder;
    QSignalSpy failed(&recorder, &VoiceRecorder::failed);
    const auto before = recordings();
    recorder.setSource(QStringLiteral("pulsesrc server=127.0.0.1:1"));
    QVERIFY(!recorder.start());
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), VoiceRecorder::startFailedText());
    QVERIFY(!recorder.isRecording());
    recorder.setSource(QStringLiteral("keinsolcheselement"));
    QCOMPARE(recorder.startRecording(), QString());
    QTRY_COMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(0).toString(), VoiceRecorder::startFailedText());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recordings(), before);
  }

  // Only a refusal sends the user to the access settings; a missing or busy
  // device and the same code in another domain do not.
  void onlyARefusalIsAboutAccess() {
    struct Case {
      GQuark domain;
      int code;
      bool refused;
    };
    const Case cases[] = {
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, true},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ, false},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, false},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY, false},
        {GST_CORE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, false},
    };
    for (const auto& c : cases) {
      GError* error = g_error_new_literal(c.domain, c.code, "refused?");
      QCOMPARE(tavrin_app::sourceRefusedAccess(error), c.refused);
      g_error_free(error);
    }
    QVERIFY(!tavrin_app::sourceRefusedAccess(nullptr));
  }

  // The end of stream never comes back in time (a stage holds every buffer
  // longer than the wait): the file has no index, so it is no recording. It
  // is reported, deleted, and the stop hands nothing over; the main thread
  // turns all the while.
  void aStopThatDoesNotEndWholeLeavesNothing() {
    VoiceRecorder recorder;
    QSignalSpy failed(&recorder, &VoiceRecorder::failed);
    const auto before = recordings();
    recorder.setSource(QStringLiteral("audiotestsrc is-live=true ! identity sleep-time=4500000"));
    QVERIFY(!recorder.start());
    QTRY_COMPARE(recordings().size(), before.size() + 1);
    voice::LoopTurns turns;
    std::optional<std::optional<VoiceRecording>> outcome;
    recorder.stop([&outcome](std::optional<VoiceRecording> recording) { outcome = recording; });
    QVERIFY(!recorder.isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(outcome, 15'000);
    QVERIFY(!*outcome);
    QVERIFY2(turns.turns() > 10, qPrintable(QString::number(turns.turns())));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), VoiceRecorder::startFailedText());
    QCOMPARE(recordings(), before);
    QVERIFY(!recorder.keptRecording());
  }

  // A source that fails mid-way (device gone, disk full) ends the recording
  // at once with the text, and its file goes.
  void anErrorWhileRecordingEndsItAtOnce() {
    VoiceRecorder recorder;
    QSignalSpy failed(&recorder, &VoiceRecorder::failed);
    const auto before = recordings();
    recorder.setSource(
        QStringLiteral("audiotestsrc is-live=true samplesperbuffer=734 ! identity error-after=12"));
    QVERIFY(!recorder.start());
    QTRY_VERIFY(recorder.tickCount() > 0);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), VoiceRecorder::startFailedText());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.tickCount(), 0);
    QTRY_COMPARE(recordings(), before);
    QVERIFY(!voice::stopAndWait(recorder));
  }

  // A source that takes longer to start than the recorder waits: the start
  // fails, and the main thread turned while the lane waited.
  void aSlowSourceNeverHoldsTheMainThread() {
    VoiceRecorder recorder;
    QSignalSpy failed(&recorder, &VoiceRecorder::failed);
    recorder.setSource(QStringLiteral("audiotestsrc ! identity sleep-time=3000000"));
    voice::LoopTurns turns;
    QVERIFY(!recorder.start());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15'000);
    QVERIFY2(turns.turns() > 10, qPrintable(QString::number(turns.turns())));
    QVERIFY(!recorder.isRecording());
  }

  void aMissingFileStaysSilent() {
    VoicePlayer player(1, QUrl::fromLocalFile(home_.filePath(QStringLiteral("fehlt.m4a"))));
    player.play();
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.isLoaded());
    player.seek(0.5);
    QCOMPARE(player.progress(), 0.0);
    VoicePlayer empty;
    empty.play();
    QVERIFY(!empty.isPlaying());
  }

  void aSecondPlayPausesTheFirst() {
    VoicePlayer first(1, QUrl::fromLocalFile(tone_.path));
    VoicePlayer second(2, QUrl::fromLocalFile(tone_.path));
    first.play();
    QTRY_VERIFY(first.isPlaying());
    QCOMPARE(first.duration() > 0.4 && first.duration() < 0.6, true);
    QCOMPARE(VoicePlaybackCoordinator::shared()->activePlayer(), &first);
    first.play();  // the active one is not paused first
    QVERIFY(first.isPlaying());
    second.play();
    QTRY_VERIFY(second.isPlaying());
    QVERIFY(!first.isPlaying());
    QCOMPARE(VoicePlaybackCoordinator::shared()->activePlayer(), &second);
    second.pause();
  }

  void seekClamps_data() {
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("progress");
    QTest::newRow("before the start") << -0.3 << 0.0;
    QTest::newRow("middle") << 0.5 << 0.5;
    QTest::newRow("past the end") << 1.7 << 1.0;
  }
  void seekClamps() {
    QFETCH(double, fraction);
    QFETCH(double, progress);
    VoicePlayer player(3, QUrl::fromLocalFile(tone_.path));
    player.seek(fraction);
    QTRY_VERIFY(player.isLoaded());
    QCOMPARE(player.progress(), progress);
    QCOMPARE(player.elapsed(), player.duration() * progress);
    QVERIFY(!player.isPlaying());
  }

  void theRateCycles_data() {
    QTest::addColumn<float>("rate");
    QTest::addColumn<float>("next");
    QTest::addColumn<QString>("label");
    QTest::newRow("1.0") << 1.0F << 1.5F << QStringLiteral("1,5×");
    QTest::newRow("1.5") << 1.5F << 2.0F << QStringLiteral("2×");
    QTest::newRow("2.0") << 2.0F << 1.0F << QStringLiteral("1×");
    QTest::newRow("0.5") << 0.5F << 1.5F << QStringLiteral("1,5×");
    QTest::newRow("1.2") << 1.2F << 1.5F << QStringLiteral("1,5×");
    QTest::newRow("1.6") << 1.6F << 2.0F << QStringLiteral("2×");
    QTest::newRow("3.0") << 3.0F << 1.0F << QStringLiteral("1×");
  }
  void theRateCycles() {
    QFETCH(float, rate);
    QFETCH(float, next);
    QFETCH(QString, label);
    VoicePlayer player;
    player.setRate(rate);
    player.cycleRate();
    QCOMPARE(player.rate(), next);
    QCOMPARE(player.rateLabel(), label);
  }

  void theRateSurvivesANewFileAndKeepsPlaying() {
    VoicePlayer player(4, QUrl::fromLocalFile(tone_.path));
    player.play();
    QTRY_VERIFY(player.isPlaying());
    player.cycleRate();
    QVERIFY(player.isPlaying());
    QCOMPARE(player.rate(), 1.5F);
    player.setUrl(QUrl::fromLocalFile(tone_.path));
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.isLoaded());
    QCOMPARE(player.progress(), 0.0);
    QCOMPARE(player.elapsed(), 0.0);
    QCOMPARE(player.rate(), 1.5F);
    player.seek(0.2);
    QTRY_VERIFY(player.isLoaded());
    player.cycleRate();  // paused stays paused
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.rate(), 2.0F);
  }

  // At the end: progress exactly 1, not playing, the coordinator told once
  // (its next-message lookup runs once), and the next play starts over.
  void theEndTellsTheCoordinatorOnce() {
    auto* coordinator = VoicePlaybackCoordinator::shared();
    coordinator->setAutoPlayNextEnabled(true);
    int lookups = 0;
    coordinator->setNextResolver([&lookups](qint64) -> VoicePlayer* {
      ++lookups;
      return nullptr;
    });
    VoicePlayer player(5, QUrl::fromLocalFile(tone_.path));
    QSignalSpy progress(&player, &VoicePlayer::progressChanged);
    player.play();
    QTRY_VERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QCOMPARE(player.progress(), 1.0);
    QCOMPARE(lookups, 1);
    QVERIFY(progress.count() >= 2);  // the ticker moved it on the way
    QCOMPARE(coordinator->activePlayer(), nullptr);
    QTest::qWait(150);
    QCOMPARE(lookups, 1);
    player.play();
    QVERIFY(player.isPlaying());
    QTRY_VERIFY(player.progress() < 1.0);
    player.pause();
    coordinator->setNextResolver(nullptr);
  }

  // Loading behind a sink that takes seconds to take the first buffer, and
  // the teardown of such a pipeline: the main thread turns all the while.
  void aSlowSinkNeverHoldsTheMainThread() {
    voice::LoopTurns turns;
    auto player = std::make_unique<VoicePlayer>(6, QUrl::fromLocalFile(tone_.path));
    player->setSink(QStringLiteral("identity sleep-time=1500000 ! fakesink sync=true"));
    player->play();
    QVERIFY(!player->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 15'000);
    QVERIFY2(turns.turns() > 10, qPrintable(QString::number(turns.turns())));
    const int before = turns.turns();
    player.reset();  // gone at once; the lane takes the pipeline down
    QTRY_VERIFY(turns.turns() > before + 10);
  }

 private:
  static QStringList sorted(QStringList list) {
    list.sort();
    return list;
  }
  QStringList recordings() const {
    return voice::filesEndingIn(home_.filePath(QStringLiteral("cache")), QStringLiteral(".m4a"));
  }

  QTemporaryDir home_;
  VoiceRecording tone_;
};

TAVRIN_TEST_GUILESS_MAIN(VoiceAudioTest)

}  // namespace voice_audio_test

#include "voice_audio_test.moc"
