#pragma once
// Records one voice message at a time into an AAC file (MP4 container) in the
// private folder: the routes' source, converted to 22050 Hz mono, metered 30
// times a second, encoded at 24 kbit/s. Each meter reading is a tick: it adds
// a level to the live strip (the latest 64) and to the whole recording, from
// which stop() reduces the waveform (at most 64 bytes).
#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "tasks/model_clock.hpp"
#include "voice/audio_pipeline.hpp"

namespace tavrin_app {

struct VoiceRecording {
  QString path;
  QByteArray waveform;
  double duration = 0;
};

// A failure of start(): the domain "VoiceRecorder", code 1. `sourceRefused`
// tells a source that would not start (no microphone, access refused) from
// the application's own failures.
struct VoiceRecorderError {
  QString text;
  bool sourceRefused = false;
};

class VoiceRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
  Q_PROPERTY(QList<qreal> liveLevels READ liveLevels NOTIFY liveLevelsChanged)

 public:
  static constexpr int kLiveLevels = 64;
  static constexpr int kWaveformBars = 64;

  explicit VoiceRecorder(QObject* parent = nullptr);
  VoiceRecorder(std::shared_ptr<ModelClock> clock, QObject* parent);
  ~VoiceRecorder() override;

  bool isRecording() const { return isRecording_; }
  double elapsed() const { return elapsed_; }
  QList<qreal> liveLevels() const { return liveLevels_; }
  int tickCount() const { return static_cast<int>(allLevels_.size()); }

  // Linux asks nobody: a source that cannot start reports itself in start().
  Q_INVOKABLE static bool requestPermission() { return true; }

  // Nothing while a recording runs already.
  std::optional<VoiceRecorderError> start();
  std::optional<VoiceRecording> stop();
  // Ends any recording and deletes its file.
  Q_INVOKABLE void cancel();

  // The launch description of the source; the routes' source when empty.
  void setSource(const QString& description) { source_ = description; }

  // For the views: "" on success, else the text to show.
  Q_INVOKABLE QString startRecording();
  // For the views: {path, waveform, duration}, or an empty map.
  Q_INVOKABLE QVariantMap stopRecording();

  static QString startFailedText();
  static QString accessDeniedText();

 signals:
  void isRecordingChanged();
  void elapsedChanged();
  void liveLevelsChanged();

 private:
  void tick(quint64 generation, double decibels);
  void reset();
  void releasePipeline();
  QString pipelineDescription() const;

  std::shared_ptr<ModelClock> clock_;
  QString source_;
  GstElementPtr pipeline_;
  QString path_;
  ModelClock::TimePoint startedAt_{};
  quint64 generation_ = 0;
  bool isRecording_ = false;
  double elapsed_ = 0;
  QList<qreal> liveLevels_;
  std::vector<float> allLevels_;
};

}  // namespace tavrin_app
