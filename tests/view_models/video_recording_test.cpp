// The video recorder on generated picture and sound (the product's pipeline
// with a test pattern in place of the camera), and a recorded clip through the
// chat's upload to the partner, who downloads it with its poster.
#include <gst/gst.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoSink>
#include <QtTest>

#include "chat_test_support.hpp"
#include "media/attachment_opener.hpp"
#include "media/private_folder.hpp"
#include "video/video_prep.hpp"
#include "video/video_recorder.hpp"
#include "xbind/app_proxies.hpp"

using namespace tavrin_test::support;
using nlohmann::json;
using tavrin_app::AttachmentOpener;
using tavrin_app::PrivateFolder;
using tavrin_app::VideoRecorder;

namespace {

const QString kPattern = QStringLiteral("videotestsrc is-live=true pattern=smpte");
const QString kTone = QStringLiteral("audiotestsrc is-live=true wave=sine");

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// A recorder on `camera` and `microphone`, whose counter moves with `clock`.
struct Rig {
  explicit Rig(std::optional<QString> camera, QString microphone = kTone)
      : recorder(VideoRecorder::Sources{[this, camera] {
                                          ++cameraAsked;
                                          return camera;
                                        },
                                        std::move(microphone)},
                 clock, nullptr) {
    recorder.setVideoSink(&sink);
  }

  // Frames shown so far (preview or recording).
  int frames() const { return frameSpy.count(); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(kNoon));
  int cameraAsked = 0;
  QVideoSink sink;
  QSignalSpy frameSpy{&sink, &QVideoSink::videoFrameChanged};
  VideoRecorder recorder;
};

// Prepared and showing pictures.
bool ready(Rig& rig) {
  rig.recorder.vorbereiten();
  return QTest::qWaitFor([&] { return rig.recorder.bereit(); }, 20'000);
}

// Started, with some frames of the recording pipeline through.
bool recording(Rig& rig) {
  rig.recorder.starten();
  if (!rig.recorder.laeuft()) return false;
  const int before = rig.frames();
  return QTest::qWaitFor([&] { return rig.frames() >= before + 5; }, 20'000);
}

}  // namespace

class VideoRecordingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    qputenv("XDG_CACHE_HOME", files_.filePath("cache").toUtf8());
    gst_init(nullptr, nullptr);
  }

  void cleanup() {
    // Every test leaves the private folder as it found it: empty.
    QCOMPARE(filesIn(PrivateFolder::ofApplication()->instancePath()), QStringList());
  }

  void preparingTellsWhatTheCameraGives_data() {
    QTest::addColumn<std::optional<QString>>("camera");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("shows");
    QTest::newRow("no camera") << std::optional<QString>() << VideoRecorder::keineKameraText()
                               << false;
    QTest::newRow("a device that does not open")
        << std::optional<QString>(QStringLiteral("v4l2src device=/dev/tavrin-keine-kamera"))
        << VideoRecorder::keinZugriffText() << false;
    QTest::newRow("a camera") << std::optional<QString>(kPattern) << QString() << true;
  }
  void preparingTellsWhatTheCameraGives() {
    QFETCH(std::optional<QString>, camera);
    QFETCH(QString, error);
    QFETCH(bool, shows);
    Rig rig(camera);
    rig.recorder.vorbereiten();
    QCOMPARE(rig.recorder.fehler(), error);
    QCOMPARE(rig.recorder.hatFehler(), !error.isEmpty());
    if (shows) QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.bereit() && rig.frames() > 0, 20'000);
    QCOMPARE(rig.recorder.bereit(), shows);
    // Once per recorder: a second call asks for nothing.
    rig.recorder.vorbereiten();
    QCOMPARE(rig.cameraAsked, 1);
    // Without pictures nothing records.
    if (!shows) {
      rig.recorder.starten();
      QVERIFY(!rig.recorder.laeuft());
    }
  }

  void aStoppedRecordingIsHandedOverOnce_data() {
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<bool>("sound");
    QTest::newRow("with sound") << kTone << true;
    // The microphone is optional: the video comes without sound.
    QTest::newRow("no microphone") << QStringLiteral("tavrin-kein-mikrofon") << false;
  }
  void aStoppedRecordingIsHandedOverOnce() {
    QFETCH(QString, microphone);
    QFETCH(bool, sound);
    Rig rig(kPattern, microphone);
    // Before the camera shows anything, the button does nothing.
    rig.recorder.starten();
    QVERIFY(!rig.recorder.laeuft());
    QVERIFY(ready(rig));
    QVERIFY(recording(rig));
    const QString file = rig.recorder.aufnahmeDatei();
    QVERIFY(file.startsWith(PrivateFolder::ofApplication()->instancePath() + "/"));
    QVERIFY(file.endsWith(".mov"));
    // A second start changes nothing.
    rig.recorder.starten();
    QCOMPARE(rig.recorder.aufnahmeDatei(), file);

    // The counter adds 0.2 s a tick, whatever the wall clock says.
    QCOMPARE(rig.recorder.sekunden(), 0.0);
    rig.clock->advance(std::chrono::milliseconds(600));
    QVERIFY(qAbs(rig.recorder.sekunden() - 0.6) < 1e-9);

    // Two stops before the file is written: only the second completion runs.
    int first = 0;
    QStringList handedOver;
    rig.recorder.stoppen([&](std::optional<QString>) { ++first; });
    rig.recorder.stoppen([&](std::optional<QString> done) { handedOver << done.value_or("-"); });
    QVERIFY(rig.recorder.laeuft());
    // The timer is gone with the stop.
    rig.clock->advance(std::chrono::milliseconds(1000));
    QVERIFY(qAbs(rig.recorder.sekunden() - 0.6) < 1e-9);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder.laeuft(), 20'000);
    QCOMPARE(first, 0);
    QCOMPARE(handedOver, QStringList{file});
    QVERIFY(!rig.recorder.hatFehler());

    // A whole QuickTime movie with an upright picture, with or without sound.
    const auto facts = tavrin_app::readVideoFacts(file);
    QVERIFY(facts);
    QVERIFY(facts->stored.width() > 0);
    QVERIFY(facts->seconds > 0);
    QVERIFY(!tavrin_app::posterFrame(file, 0, facts->rotation).isNull());
    const QByteArray head = [&] {
      QFile movie(file);
      return movie.open(QIODevice::ReadOnly) ? movie.read(64 * 1024) : QByteArray();
    }();
    QVERIFY(head.contains("ftypqt"));
    QCOMPARE(QFile(file).size() > 0, true);
    QCOMPARE(hasSound(file), sound);

    // Nothing records now: a stop answers at once, with nothing.
    int nothing = 0;
    rig.recorder.stoppen([&](std::optional<QString> done) { nothing += done ? 100 : 1; });
    QCOMPARE(nothing, 1);
    QVERIFY(QFile::remove(file));
  }

  // Ending the sheet while recording: no completion, the file closed and
  // deleted (nobody receives it), the counter stopped.
  void endingWhileRecordingHandsNothingOver() {
    Rig rig(kPattern);
    QVERIFY(ready(rig));
    QVERIFY(recording(rig));
    const QString file = rig.recorder.aufnahmeDatei();
    int handedOver = 0;
    rig.recorder.stoppen([&](std::optional<QString>) { ++handedOver; });
    QSignalSpy fertig(&rig.recorder, &VideoRecorder::fertig);
    rig.recorder.beenden();
    QVERIFY(!rig.recorder.bereit());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder.laeuft(), 20'000);
    QCOMPARE(handedOver, 0);
    QCOMPARE(fertig.count(), 0);
    QVERIFY(!QFile::exists(file));
    // Ended recorders neither prepare nor start again.
    rig.recorder.vorbereiten();
    rig.recorder.starten();
    QVERIFY(!rig.recorder.laeuft());
    QCOMPARE(rig.cameraAsked, 1);
  }

  void aRecorderDestroyedMidRecordingLeavesNoFile() {
    QString file;
    {
      Rig rig(kPattern);
      QVERIFY(ready(rig));
      QVERIFY(recording(rig));
      file = rig.recorder.aufnahmeDatei();
      QVERIFY(QFile::exists(file));
    }
    QVERIFY(!QFile::exists(file));
  }

  // The views' stop reports through `fertig`, with the file's address.
  void theViewsStopReportsTheFile() {
    Rig rig(kPattern);
    QVERIFY(ready(rig));
    QVERIFY(recording(rig));
    QSignalSpy fertig(&rig.recorder, &VideoRecorder::fertig);
    const QString file = rig.recorder.aufnahmeDatei();
    rig.recorder.stoppen();
    QTRY_COMPARE_WITH_TIMEOUT(fertig.count(), 1, 20'000);
    QCOMPARE(fertig.at(0).at(0).toUrl(), QUrl::fromLocalFile(file));
    QVERIFY(QFile::remove(file));
  }

  // A recording goes through the chat's upload: converted to MP4, sent with
  // its poster, the recording deleted; the partner downloads clip and poster.
  void aRecordedClipReachesThePartner() {
    QString file;
    {
      Rig rig(kPattern);
      QVERIFY(ready(rig));
      QVERIFY(recording(rig));
      rig.recorder.stoppen([&](std::optional<QString> done) { file = done.value_or(QString()); });
      QTRY_VERIFY_WITH_TIMEOUT(!file.isEmpty(), 20'000);
    }
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    model->uploadRecordedVideo(QUrl::fromLocalFile(file));
    QVERIFY(QTest::qWaitFor([&] { return !model->isUploading(); }, 60'000));
    QVERIFY2(!model->hasErrorMessage(), qPrintable(model->errorMessage()));
    const auto sent = chat.server().requests().for_action("messenger-external", "upload_init");
    QCOMPARE(sent.size(), std::size_t{1});
    const json init = json::parse(sent.back().body);
    QVERIFY(init.value("filename", "").ends_with(".mp4"));
    QCOMPARE(init.value("mime_type", ""), "video/mp4");
    QVERIFY(init.contains("poster"));
    QVERIFY(!QFile::exists(file));

    // Ben sees a video with a poster, and both download.
    auto ben = chat.signIn(kBenToken);
    auto partner = chat.open(*ben, chat.world.direct_anna_ben);
    QVERIFY(loaded(*partner));
    const auto ids = shownIds(*partner);
    QVERIFY(!ids.empty());
    const QVariantMap row = rowOf(*partner, ids.back());
    const QVariantMap attachment = row.value("attachments").toList().value(0).toMap();
    QCOMPARE(attachment.value("mimeType").toString(), QStringLiteral("video/mp4"));
    const QString thumb = attachment.value("thumbUrl").toString();
    QVERIFY(!thumb.isEmpty());

    AttachmentOpener opener;
    opener.setSession(ben.get());
    QSignalSpy videos(&opener, &AttachmentOpener::showVideo);
    opener.open(attachment);
    QTRY_COMPARE_WITH_TIMEOUT(videos.count(), 1, 10'000);
    const QString downloaded = videos.at(0).at(0).toUrl().toLocalFile();
    const auto facts = tavrin_app::readVideoFacts(downloaded);
    QVERIFY(facts);
    QVERIFY(facts->seconds > 0);
    QVERIFY(QFile::remove(downloaded));
    QDir().rmdir(QFileInfo(downloaded).absolutePath());

    QSignalSpy pictures(&opener, &AttachmentOpener::showImage);
    opener.open({{"fileUrl", thumb}, {"mimeType", "image/jpeg"}, {"originalName", "poster.jpg"}});
    QTRY_COMPARE_WITH_TIMEOUT(pictures.count(), 1, 10'000);
    const QString poster = pictures.at(0).at(0).toUrl().toLocalFile();
    QVERIFY(!QImage(poster).isNull());
    QVERIFY(QFile::remove(poster));
    QDir().rmdir(QFileInfo(poster).absolutePath());
  }

 private:
  static bool hasSound(const QString& file) {
    // The preparation's converter keeps sound when there is some: its MP4 of
    // a silent clip has no audio stream, which the container tells.
    auto pipeline = tavrin_app::parsePipeline(
        QStringLiteral("filesrc location=\"%1\" ! qtdemux name=d d.audio_0 ! fakesink").arg(file));
    if (!pipeline) return false;
    gst_element_set_state(pipeline->get(), GST_STATE_PAUSED);
    const auto settled = gst_element_get_state(pipeline->get(), nullptr, nullptr, 10 * GST_SECOND);
    tavrin_app::shutDown(pipeline->get());
    return settled == GST_STATE_CHANGE_SUCCESS;
  }

  QTemporaryDir files_;
};

QTEST_MAIN(VideoRecordingTest)
#include "video_recording_test.moc"
