// The video recorder on generated picture and sound (the product's pipeline
// with a test pattern in place of the camera), and a recorded clip through the
// chat's upload to the partner, who downloads it with its poster.
#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoSink>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

#include "chat_test_support.hpp"
#include "media/attachment_opener.hpp"
#include "media/private_folder.hpp"
#include "registered_test.hpp"
#include "video/video_prep.hpp"
#include "video/video_recorder.hpp"
#include "video_clips.hpp"
#include "xbind/app_proxies.hpp"

Q_DECLARE_METATYPE(tavrin_app::CaptureFailure)

namespace video_recording_test {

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
// The camera is looked up on a worker thread, which may outlive the rig.
struct Rig {
  explicit Rig(std::optional<QString> camera, QString microphone = kTone)
      : Rig([camera] { return camera; }, std::move(microphone)) {}
  Rig(std::function<std::optional<QString>()> find, QString microphone)
      : recorder(VideoRecorder::Sources{[asked = asked, find = std::move(find)] {
                                          ++*asked;
                                          return find();
                                        },
                                        std::move(microphone)},
                 clock, nullptr) {
    recorder.setVideoSink(&sink);
  }

  // Frames shown so far (preview or recording).
  int frames() const { return frameSpy.count(); }
  int cameraAsked() const { return *asked; }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(kNoon));
  std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
  QVideoSink sink;
  QSignalSpy frameSpy{&sink, &QVideoSink::videoFrameChanged};
  VideoRecorder recorder;
};

// A camera lookup that waits until the test lets it go. A lookup on the
// main thread would hold vorbereiten() up: after a minute it gives up, so
// such a fault fails the test instead of hanging it.
struct HeldLookup {
  std::optional<QString> operator()() {
    entered = true;
    gate.wait_for(std::chrono::minutes(1));
    finished = true;
    return camera;
  }
  void letGo() {
    if (!released.exchange(true)) release.set_value();
  }

  QString camera;
  std::atomic<bool> released = false;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> entered = false;
  std::atomic<bool> finished = false;
};

// A camera device that blocks on open, as a slow v4l2 device does: a named
// pipe, which a reader opens only once a writer comes. The test is the
// writer; whether any reader still holds the pipe tells whether a pipeline
// let go of the device.
class PipeCamera {
 public:
  explicit PipeCamera(const QString& path) : path_(QFile::encodeName(path)) {
    made_ = ::mkfifo(path_.constData(), 0600) == 0;
  }
  // A reader left waiting (a failed test) would hold the pool for ever.
  ~PipeCamera() {
    detach();
    held();
    rescue_.set_value();
    if (rescuer_.joinable()) rescuer_.join();
  }

  bool made() const { return made_; }
  // The queue keeps the parser from asking whether the source can seek,
  // which opens (and closes) the pipe once more.
  QString description() const {
    return QStringLiteral(
               "filesrc location=\"%1\" ! queue ! rawvideoparse width=16 height=16 format=bgra "
               "framerate=10/1")
        .arg(QFile::decodeName(path_));
  }

  // Opens the device for a reader that would otherwise wait for ever: a
  // minute from now, unless the test came first. Whether it had to says
  // that something waited on the main thread.
  void armRescue() {
    rescuer_ = std::thread([this, cancelled = rescue_.get_future()] {
      if (cancelled.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return;
      rescued_ = true;
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  bool rescued() const { return rescued_; }

  // Lets a waiting reader through; with frames, each 16 x 16 pixels.
  bool attach(int frames = 0) {
    writer_ = ::open(path_.constData(), O_RDWR | O_NONBLOCK);
    const QByteArray frame(16 * 16 * 4, char(0x80));
    for (int i = 0; i < frames && writer_ >= 0; ++i) {
      if (::write(writer_, frame.constData(), std::size_t(frame.size())) != frame.size()) {
        return false;
      }
    }
    return writer_ >= 0;
  }
  // The reader sees the end of the stream.
  void detach() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

  // A reader holds the pipe, or waits to open it: opening it for writing
  // without waiting works only then (and lets a waiting reader through, to
  // the end of the stream).
  bool held() const {
    const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

 private:
  QByteArray path_;
  bool made_ = false;
  int writer_ = -1;
  std::promise<void> rescue_;
  std::thread rescuer_;
  std::atomic<bool> rescued_ = false;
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

class VideoRecordingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    qputenv("XDG_CACHE_HOME", files_.filePath("cache").toUtf8());
    gst_init(nullptr, nullptr);
  }

  void cleanup() {
    // Every test leaves the private folder as it found it: empty (files of a
    // recorder that went away go with its pipeline, in the background).
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(PrivateFolder::ofApplication()->instancePath()),
                              QStringList(), 20'000);
  }

  void preparingTellsWhatTheCameraGives_data() {
    QTest::addColumn<std::optional<QString>>("camera");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("shows");
    QTest::newRow("no camera") << std::optional<QString>() << VideoRecorder::keineKameraText()
                               << false;
    // Access is named only where it was refused.
    QTest::newRow("a device that does not open")
        << std::optional<QString>(QStringLiteral("v4l2src device=/dev/tavrin-keine-kamera"))
        << VideoRecorder::keineKameraText() << false;
    // It may fail before its pipeline reaches the recorder, or after.
    QTest::newRow("a camera that fails once running")
        << std::optional<QString>(kPattern + QStringLiteral(" ! identity error-after=1"))
        << VideoRecorder::failureText(tavrin_app::CaptureFailure::other) << false;
    QTest::newRow("a camera") << std::optional<QString>(kPattern) << QString() << true;
  }
  void preparingTellsWhatTheCameraGives() {
    QFETCH(std::optional<QString>, camera);
    QFETCH(QString, error);
    QFETCH(bool, shows);
    Rig rig(camera);
    rig.recorder.vorbereiten();
    if (shows) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.bereit() && rig.frames() > 0, 20'000);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.hatFehler(), 20'000);
    }
    QCOMPARE(rig.recorder.fehler(), error);
    QCOMPARE(rig.recorder.hatFehler(), !error.isEmpty());
    QCOMPARE(rig.recorder.bereit(), shows);
    // Once per recorder: a second call asks for nothing.
    rig.recorder.vorbereiten();
    QCOMPARE(rig.cameraAsked(), 1);
    // Without pictures nothing records.
    if (!shows) {
      rig.recorder.starten();
      QVERIFY(!rig.recorder.laeuft());
    }
  }

  // GStreamer's errors become one of our German texts by their kind.
  void errorsAreToldByTheirKind_data() {
    QTest::addColumn<quint32>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<tavrin_app::CaptureFailure>("failure");
    using tavrin_app::CaptureFailure;
    QTest::newRow("refused") << quint32(GST_RESOURCE_ERROR)
                             << int(GST_RESOURCE_ERROR_NOT_AUTHORIZED) << CaptureFailure::refused;
    QTest::newRow("no device") << quint32(GST_RESOURCE_ERROR) << int(GST_RESOURCE_ERROR_NOT_FOUND)
                               << CaptureFailure::noCamera;
    QTest::newRow("device busy") << quint32(GST_RESOURCE_ERROR) << int(GST_RESOURCE_ERROR_BUSY)
                                 << CaptureFailure::noCamera;
    QTest::newRow("file not writable")
        << quint32(GST_RESOURCE_ERROR) << int(GST_RESOURCE_ERROR_OPEN_WRITE)
        << CaptureFailure::file;
    QTest::newRow("disk full") << quint32(GST_RESOURCE_ERROR)
                               << int(GST_RESOURCE_ERROR_NO_SPACE_LEFT) << CaptureFailure::file;
    QTest::newRow("plugin missing")
        << quint32(GST_CORE_ERROR) << int(GST_CORE_ERROR_MISSING_PLUGIN) << CaptureFailure::encoder;
    QTest::newRow("no encoder") << quint32(GST_STREAM_ERROR)
                                << int(GST_STREAM_ERROR_CODEC_NOT_FOUND) << CaptureFailure::encoder;
    QTest::newRow("anything else")
        << quint32(GST_CORE_ERROR) << int(GST_CORE_ERROR_FAILED) << CaptureFailure::other;
  }
  void errorsAreToldByTheirKind() {
    QFETCH(quint32, domain);
    QFETCH(int, code);
    QFETCH(tavrin_app::CaptureFailure, failure);
    GError* error = g_error_new_literal(domain, code, "English text");
    const auto classified = tavrin_app::classifyCaptureError(error, kPattern);
    g_error_free(error);
    QCOMPARE(classified, failure);
    QVERIFY(!VideoRecorder::failureText(failure).contains(QLatin1String("English")));
  }

  // A busy main thread gets the newest camera picture once, not a queue of
  // every frame it missed.
  void aBusyMainThreadGetsTheLatestFrameOnly() {
    Rig rig(kPattern);
    QVERIFY(ready(rig));
    QTRY_VERIFY_WITH_TIMEOUT(rig.frames() > 2, 20'000);
    QCoreApplication::sendPostedEvents();
    const int before = rig.frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // about 15 frames
    QCoreApplication::sendPostedEvents();
    QVERIFY2(rig.frames() - before <= 2, qPrintable(QString::number(rig.frames() - before)));
    rig.recorder.beenden();
  }

  // A source that never ends its stream (a microphone that stopped
  // delivering): the muxer never writes its index. The stop fails in time
  // with our text, nothing is handed over, and the file goes.
  void aStopThatNeverEndsFailsInTime() {
    QTemporaryDir folder;
    PipeCamera microphone(folder.filePath(QStringLiteral("mikrofon")));
    QVERIFY(microphone.made());
    QVERIFY(microphone.attach(60));  // a little sound, then silence for ever
    const auto unblock = qScopeGuard([&] { microphone.detach(); });
    Rig rig(kPattern, QStringLiteral("filesrc location=\"%1\" ! queue ! rawaudioparse "
                                     "format=pcm pcm-format=s16le sample-rate=48000 num-channels=1")
                          .arg(folder.filePath(QStringLiteral("mikrofon"))));
    QVERIFY(ready(rig));
    QVERIFY(recording(rig));
    const QString file = rig.recorder.aufnahmeDatei();
    std::optional<std::optional<QString>> handedOver;
    rig.recorder.stoppen([&](std::optional<QString> done) { handedOver = done; });
    QTest::qWait(200);
    QVERIFY(rig.recorder.laeuft());
    rig.clock->advance(VideoRecorder::kEndOfStreamLimit);
    QVERIFY(handedOver.has_value());
    QVERIFY(!*handedOver);
    QVERIFY(!rig.recorder.laeuft());
    QCOMPARE(rig.recorder.fehler(),
             VideoRecorder::failureText(tavrin_app::CaptureFailure::unfinished));
    // The pipeline lets go of the file once its source gives up.
    microphone.detach();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), 20'000);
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
    QCOMPARE(rig.cameraAsked(), 1);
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
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), 20'000);
  }

  // The camera lookup (a device list that may take seconds) runs while the
  // main thread goes on; the sheet shows neither picture nor error meanwhile.
  void lookingForTheCameraLeavesTheMainThreadFree() {
    auto lookup = std::make_shared<HeldLookup>();
    lookup->camera = kPattern;
    // Also when the test fails: the pool waits for its jobs at exit.
    const auto letGo = qScopeGuard([lookup] { lookup->letGo(); });
    Rig rig([lookup] { return (*lookup)(); }, kTone);
    rig.recorder.vorbereiten();
    QVERIFY(!lookup->finished);
    QTRY_VERIFY_WITH_TIMEOUT(lookup->entered, 20'000);
    QVERIFY(!lookup->finished);
    QVERIFY(!rig.recorder.bereit());
    QVERIFY(!rig.recorder.hatFehler());
    lookup->letGo();
    QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.bereit() && rig.frames() > 0, 20'000);
  }

  // A camera that blocks on its way to PLAYING blocks no call of the main
  // thread; ended or destroyed before the camera opened, the recorder takes
  // no late picture and the pipeline still lets go of the device.
  void aCameraSlowToOpenBlocksNothing_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("kept") << "kept";
    QTest::newRow("ended at once") << "ended";
    QTest::newRow("destroyed at once") << "destroyed";
  }
  void aCameraSlowToOpenBlocksNothing() {
    QFETCH(QString, then);
    QTemporaryDir folder;
    PipeCamera camera(folder.filePath(QStringLiteral("kamera")));
    QVERIFY(camera.made());
    auto rig = std::make_unique<Rig>(camera.description(), kTone);
    QSignalSpy bereit(&rig->recorder, &VideoRecorder::bereitChanged);
    camera.armRescue();
    rig->recorder.vorbereiten();
    if (then == "ended") rig->recorder.beenden();
    if (then == "destroyed") rig.reset();
    // Nothing could open the device yet: these calls did not wait for it.
    QVERIFY(!camera.rescued());

    if (then == "kept") {
      QVERIFY(camera.attach(20));
      QTRY_VERIFY_WITH_TIMEOUT(rig->recorder.bereit(), 20'000);
      rig->recorder.beenden();
    } else {
      // The pipeline reached the device (and goes on to PLAYING) only now.
      QTRY_VERIFY_WITH_TIMEOUT(camera.held(), 20'000);
    }
    camera.detach();
    QTRY_VERIFY_WITH_TIMEOUT(!camera.held(), 20'000);
    if (then == "ended") {
      QCOMPARE(bereit.count(), 0);
      QVERIFY(!rig->recorder.hatFehler());
    }
  }

  // A stop or an end that comes while the recording's pipeline is still
  // starting reaches it once it runs.
  void endingWhileTheRecordingStarts_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("stopped") << "stopped";
    QTest::newRow("ended") << "ended";
    QTest::newRow("destroyed") << "destroyed";
  }
  void endingWhileTheRecordingStarts() {
    QFETCH(QString, how);
    auto rig = std::make_unique<Rig>(kPattern);
    QVERIFY(ready(*rig));
    rig->recorder.starten();
    QVERIFY(rig->recorder.laeuft());
    const QString file = rig->recorder.aufnahmeDatei();
    std::optional<std::optional<QString>> handedOver;
    if (how == "stopped") {
      rig->recorder.stoppen([&](std::optional<QString> done) { handedOver = done; });
      QTRY_VERIFY_WITH_TIMEOUT(handedOver.has_value(), 20'000);
      QVERIFY(!rig->recorder.laeuft());
      // Stopped before any frame reached it, the muxer may refuse: then
      // nothing is handed over and the file goes.
      if (*handedOver) {
        QCOMPARE(**handedOver, file);
        QVERIFY(QFile::remove(file));
      }
      return;
    }
    if (how == "ended") {
      rig->recorder.beenden();
      QTRY_VERIFY_WITH_TIMEOUT(!rig->recorder.laeuft(), 20'000);
      QVERIFY(!rig->recorder.bereit());
    } else {
      rig.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), 20'000);
  }

  // A recording whose upload failed stays for a retry (no second take
  // needed); sent or dismissed, or its chat closed, it goes.
  void aFailedRecordingIsKeptForARetry_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("sent again") << "retry";
    QTest::newRow("error dismissed") << "dismiss";
    QTest::newRow("chat closed") << "close";
  }
  void aFailedRecordingIsKeptForARetry() {
    QFETCH(QString, then);
    auto created = PrivateFolder::ofApplication()->createTemporaryFile(QStringLiteral(".mov"));
    QVERIFY(created);
    const QString file = created->path;
    created->fd = tavrin_app::UniqueFd();
    QFile::remove(file);
    QVERIFY(video_clips::makeClip(file, 160, 120, 15));
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    chat.refuse("upload_init");
    model->uploadRecordedVideo(QUrl::fromLocalFile(file));
    QVERIFY(QTest::qWaitFor([&] { return !model->isUploading(); }, 60'000));
    QVERIFY(model->hasErrorMessage());
    QVERIFY(model->canRetryVideo());
    QVERIFY(QFile::exists(file));

    if (then == "retry") {
      model->retryRecordedVideo();
      QVERIFY(!model->canRetryVideo());
      QVERIFY(QTest::qWaitFor([&] { return !model->isUploading(); }, 60'000));
      QVERIFY2(!model->hasErrorMessage(), qPrintable(model->errorMessage()));
      QCOMPARE(chat.requests("upload_finalize"), std::size_t{1});
    } else if (then == "dismiss") {
      model->clearErrorMessage();
      QVERIFY(!model->canRetryVideo());
    } else {
      model.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), 20'000);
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

}  // namespace

TAVRIN_TEST_MAIN(VideoRecordingTest)

}  // namespace video_recording_test

#include "video_recording_test.moc"
