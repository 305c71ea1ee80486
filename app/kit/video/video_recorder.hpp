#pragma once
// Records one video message from a camera and a microphone with GStreamer:
// H.264 and AAC in a QuickTime file (".mov") of the private folder, a live
// picture for the capture sheet through a QVideoSink, and a counter that adds
// 0.2 s at each tick of a 0.2 s timer.
//
// One recorder serves one presentation of the sheet: vorbereiten() opens the
// camera for the picture, starten() records, stoppen() ends the recording and
// hands the finished file over once the muxer has written it, beenden() ends
// everything. A recording nobody receives (ended by beenden(), or failed) is
// deleted; a handed-over file belongs to the receiver.
//
// Where picture and sound come from is a launch description: the camera
// route's (the first video device) and the audio routes' source by default;
// tests hand in generated ones, so the product's pipeline runs without
// devices.
//
// Opening and closing a camera can block for seconds (the device list, v4l2
// open and close), so looking for the camera, starting pipelines and taking
// them down run on a lane of the global pool, one after the other; results
// come back to the main thread, where a result of an earlier generation or of
// an ended recorder is dropped and its pipeline taken down on the lane. A
// recorder that goes away leaves that teardown behind without waiting.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tasks/model_clock.hpp"
#include "voice/audio_pipeline.hpp"

class QImage;
struct _GError;

namespace tavrin_app {

class LivePipeline;
class SerialLane;
struct UnclaimedFile;

// Where the camera picture comes from: a launch description, or nothing when
// the machine has no camera.
class CameraRoute : public QObject {
  Q_OBJECT

 public:
  explicit CameraRoute(QObject* parent = nullptr);

  // The route of this process (made on first use, kept by the application
  // object).
  static CameraRoute* ofApplication();

  // The chosen description, else the first video device the system lists.
  // The lookup may block: the returned function runs on any thread and reads
  // the choice when it is called.
  std::function<std::optional<QString>()> finder() const;
  void setCamera(std::optional<QString> description);
  void useSystemCamera();

 private:
  struct Choice {
    std::mutex mutex;
    std::optional<std::optional<QString>> chosen;
  };
  std::shared_ptr<Choice> choice_ = std::make_shared<Choice>();
};

// The first video capture device as a "v4l2src" description; nothing when the
// system lists none.
std::optional<QString> findSystemCamera();

// What went wrong, as far as a user can act on it.
enum class CaptureFailure { refused, noCamera, file, encoder, unfinished, other };
// A pipeline's error; `camera` is the camera's description (a refused device
// is told from a missing one by trying its path).
CaptureFailure classifyCaptureError(const _GError* error, const QString& camera);

class VideoRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool laeuft READ laeuft NOTIFY laeuftChanged)
  Q_PROPERTY(double sekunden READ sekunden NOTIFY sekundenChanged)
  Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged)
  Q_PROPERTY(bool hatFehler READ hatFehler NOTIFY fehlerChanged)
  // The camera delivers pictures: a recording can start.
  Q_PROPERTY(bool bereit READ bereit NOTIFY bereitChanged)
  // A QVideoSink (a VideoOutput's `videoSink`) that shows the live picture;
  // kept as a plain object so that only the recorder needs Qt Multimedia.
  Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

 public:
  using Completion = std::function<void(std::optional<QString> file)>;

  struct Sources {
    // Nothing: no camera. Called on a worker thread.
    std::function<std::optional<QString>()> camera;
    // Empty: no sound.
    QString microphone;
  };

  static constexpr std::chrono::milliseconds kTick{200};
  // How long a stopped recording may take to write its index; a source that
  // never ends its stream would leave the sheet stopping for ever.
  static constexpr std::chrono::seconds kEndOfStreamLimit{5};

  // The camera route's and the audio routes' sources, the system clock.
  explicit VideoRecorder(QObject* parent = nullptr);
  VideoRecorder(Sources sources, std::shared_ptr<ModelClock> clock, QObject* parent);
  ~VideoRecorder() override;

  bool laeuft() const { return laeuft_; }
  double sekunden() const { return sekunden_; }
  QString fehler() const { return fehler_.value_or(QString()); }
  bool hatFehler() const { return fehler_.has_value(); }
  bool bereit() const { return bereit_; }
  QObject* videoSink() const { return sink_; }
  void setVideoSink(QObject* sink);
  // The file being written, empty when none is.
  QString aufnahmeDatei() const { return file_; }

  // Opens the camera for the live picture, in the background; once per
  // recorder. `fehler` or `bereit` tell the outcome.
  Q_INVOKABLE void vorbereiten();
  // Starts recording when none runs and the camera delivers pictures; the
  // pipeline starts in the background, `laeuft` turns true at once.
  Q_INVOKABLE void starten();
  // Ends the recording; `done` gets the file once it is written, or nothing
  // at once when no recording runs. Only the last completion given is called.
  void stoppen(Completion done);
  // The same for the views: `fertig` reports the file (an empty address for
  // none).
  Q_INVOKABLE void stoppen();
  // Ends the picture and any recording; a kept completion is dropped and the
  // recording deleted once it is closed.
  Q_INVOKABLE void beenden();

  static QString keineKameraText();
  static QString keinZugriffText();
  static QString failureText(CaptureFailure failure);

 signals:
  void laeuftChanged();
  void sekundenChanged();
  void fehlerChanged();
  void bereitChanged();
  void videoSinkChanged();
  void fertig(const QUrl& file);

 private:
  friend struct RecorderRelay;
  using Pipeline = std::shared_ptr<LivePipeline>;

  void openPreview(std::function<std::optional<QString>()> findCamera);
  void previewOpened(quint64 generation, std::optional<QString> camera, Pipeline pipeline);
  void forgetEarlyEnd(quint64 generation);
  void recordingOpened(quint64 generation, Pipeline pipeline, CaptureFailure failure);
  void armEndOfStreamLimit();
  void endOfStreamMissed();
  void recordingClosed(std::shared_ptr<UnclaimedFile> file, std::optional<QString> error);
  QString recordingDescription(bool withSound) const;
  void showFrame(quint64 generation, bool recording, const QImage& frame);
  void pipelineMessage(quint64 generation, bool recording, bool failed, const QString& text);
  void finishRecording(std::optional<QString> error);
  void scheduleTick();
  void sendEndOfStream();
  void closePipeline(Pipeline& pipeline);
  void setLaeuft(bool laeuft);
  void setBereit(bool bereit);
  void setFehler(const QString& text);

  Sources sources_;
  std::shared_ptr<ModelClock> clock_;
  std::shared_ptr<SerialLane> lane_;
  std::optional<QString> camera_;
  QPointer<QObject> sink_;
  Pipeline preview_;
  Pipeline recording_;
  quint64 previewGeneration_ = 0;
  quint64 recordingGeneration_ = 0;
  quint64 tickGeneration_ = 0;
  quint64 stopGeneration_ = 0;
  QString file_;
  std::optional<Completion> kept_;
  // The end (an error text or none) of a recording pipeline that ended before
  // it reached the recorder.
  std::optional<std::optional<QString>> earlyEnd_;
  bool prepared_ = false;
  bool ended_ = false;
  bool stopping_ = false;
  bool laeuft_ = false;
  bool bereit_ = false;
  double sekunden_ = 0;
  std::optional<QString> fehler_;
};

}  // namespace tavrin_app
