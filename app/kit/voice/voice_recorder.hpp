#pragma once
// Records one voice message at a time into an AAC file (MP4 container) in the
// private folder: the routes' source, converted to 22050 Hz mono, metered 30
// times a second, encoded at 24 kbit/s. Each meter reading is a tick: it adds
// a level to the live strip (the latest 64) and to the whole recording, from
// which the stop reduces the waveform (at most 64 bytes).
//
// Opening the source, the end of stream that makes the file whole and the
// teardown run on the recorder's lane; the main thread never waits for them.
// `isRecording` turns true at once on start and false at once on stop; the
// outcome comes back later: a start the source refuses, an error while
// recording and a recording that did not end whole are reported through
// `failed`, their file deleted.
//
// The recorder keeps the last recording it handed over until the caller
// takes it (releaseRecording) or throws it away (discardRecording); a newer
// recording and the recorder's end delete a recording still kept.
#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "tasks/model_clock.hpp"
#include "voice/audio_pipeline.hpp"

struct _GError;

namespace tavrin_app {

struct VoiceRecording {
  QString path;
  QByteArray waveform;
  double duration = 0;
};

// A failure of start(): the domain "VoiceRecorder", code 1. `sourceRefused`
// tells a source that refused access to the microphone from every other
// failure (no microphone, the application's own).
struct VoiceRecorderError {
  QString text;
  bool sourceRefused = false;
};

struct LaneRecording;

// Whether a source's error is a refusal of access (a sandbox or sound server
// that will not hand out the microphone): only then does the user read the
// access text.
bool sourceRefusedAccess(const _GError* error);

class VoiceRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
  Q_PROPERTY(QList<qreal> liveLevels READ liveLevels NOTIFY liveLevelsChanged)

 public:
  static constexpr int kLiveLevels = 64;
  static constexpr int kWaveformBars = 64;

  using Completion = std::function<void(std::optional<VoiceRecording>)>;

  explicit VoiceRecorder(QObject* parent = nullptr);
  VoiceRecorder(std::shared_ptr<ModelClock> clock, QObject* parent);
  ~VoiceRecorder() override;

  bool isRecording() const { return isRecording_; }
  double elapsed() const { return elapsed_; }
  QList<qreal> liveLevels() const { return liveLevels_; }
  int tickCount() const { return static_cast<int>(allLevels_.size()); }

  // Linux asks nobody: a source that cannot start reports itself.
  Q_INVOKABLE static bool requestPermission() { return true; }

  // Nothing while a recording runs already. Only failures found before the
  // source opens come back here; the source's own come through `failed`.
  std::optional<VoiceRecorderError> start();
  // Ends the running recording; `done` gets it once its file is whole, or
  // nothing (at once when nothing records; later, with `failed`, when the
  // recording did not end whole).
  void stop(Completion done);
  // Ends any recording and deletes its file.
  Q_INVOKABLE void cancel();

  // The recording handed over last and not yet taken.
  std::optional<QString> keptRecording() const { return kept_; }
  // The caller takes that recording over (sends it).
  Q_INVOKABLE void releaseRecording();
  // The same, and its file is deleted.
  Q_INVOKABLE void discardRecording();

  // The launch description of the source; the routes' source when empty.
  void setSource(const QString& description) { source_ = description; }

  // For the views: "" when the recording starts, else the text to show.
  Q_INVOKABLE QString startRecording();
  // For the views: `stopped` reports the recording.
  Q_INVOKABLE void stopRecording();

  static QString startFailedText();
  static QString accessDeniedText();

 signals:
  void isRecordingChanged();
  void elapsedChanged();
  void liveLevelsChanged();
  // The outcome of stopRecording(): {path, url, waveform, duration}, or an
  // empty map when there is no recording.
  void stopped(const QVariantMap& recording);
  // A recording ended without a file: the text to show.
  void failed(const QString& text);

 private:
  friend struct MeterRelay;

  void opened(quint64 generation, std::optional<VoiceRecorderError> error);
  void tick(quint64 generation, double decibels);
  void pipelineFailed(quint64 generation);
  void finished(std::optional<VoiceRecording> recording, const Completion& done);
  void discardRunning();
  void reset();
  QString sourceDescription() const;

  std::shared_ptr<ModelClock> clock_;
  std::shared_ptr<SerialLane> lane_;
  QString source_;
  std::shared_ptr<LaneRecording> running_;
  std::optional<QString> kept_;
  std::optional<ModelClock::TimePoint> startedAt_;
  quint64 generation_ = 0;
  bool opened_ = false;
  bool isRecording_ = false;
  double elapsed_ = 0;
  QList<qreal> liveLevels_;
  std::vector<float> allLevels_;
};

}  // namespace tavrin_app
