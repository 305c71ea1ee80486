#pragma once
// Plays one voice message from a local file, one message at a time across the
// application (the coordinator pauses whoever played before). The speed is set
// with a rate seek through scaletempo, so the voice keeps its pitch; the
// position is published 15 times a second while playing.
//
// Loading, state changes, seeks, position readings and the teardown run on
// the player's lane: the main thread never waits for GStreamer. A play or
// seek before the file is loaded loads it and takes effect once it is;
// `isLoaded` and `duration` follow.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "voice/audio_pipeline.hpp"

namespace tavrin_app {

class VoicePlayer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // A bubble whose list row is reused for another message re-keys its player.
  Q_PROPERTY(qint64 messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
  Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
  Q_PROPERTY(float rate READ rate WRITE setRate NOTIFY rateChanged)
  Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY rateChanged)
  Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
  Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY durationChanged)

 public:
  explicit VoicePlayer(QObject* parent = nullptr);
  VoicePlayer(qint64 messageId, const QUrl& url, QObject* parent = nullptr);
  ~VoicePlayer() override;

  qint64 messageId() const { return messageId_; }
  void setMessageId(qint64 id);
  QUrl url() const { return url_; }
  // Pauses, drops the loaded audio and starts over at 0 with the new file;
  // the speed stays.
  void setUrl(const QUrl& url);
  bool isPlaying() const { return isPlaying_; }
  double progress() const { return progress_; }
  double elapsed() const { return elapsed_; }
  float rate() const { return rate_; }
  void setRate(float rate);
  QString rateLabel() const;
  // Seconds of the loaded audio; 0 while nothing is loaded.
  double duration() const { return duration_; }
  bool isLoaded() const { return load_ == Load::loaded; }
  // Loading, and to play once loaded.
  bool isStarting() const { return load_ == Load::loading && wantsPlay_; }

  // The launch description of the sink; the routes' sink when empty.
  void setSink(const QString& description) { sink_ = description; }

  // A file that cannot be played leaves everything as it was.
  Q_INVOKABLE void play();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void seek(double fraction);
  Q_INVOKABLE void cycleRate();

 signals:
  void messageIdChanged();
  void urlChanged();
  void isPlayingChanged();
  void progressChanged();
  void elapsedChanged();
  void rateChanged();
  void durationChanged();
  // play() found no file to play (a message whose audio is not fetched yet).
  void playWithoutFile();

 private:
  friend struct PlaybackRelay;
  enum class Load { unloaded, loading, loaded };

  bool ensureLoaded();
  void loaded(quint64 generation, std::optional<double> duration);
  void startPlaying();
  void unload();
  void tickNow();
  void positionRead(quint64 generation, std::optional<double> seconds);
  void ended(quint64 generation);
  void broke(quint64 generation);
  void seekTo(double seconds);
  void applyFraction(double fraction);
  void setPosition(double progress, double elapsed);
  template <class Step>
  void onLane(Step step);

  qint64 messageId_ = 0;
  QUrl url_;
  QString sink_;
  std::shared_ptr<SerialLane> lane_;
  std::shared_ptr<GstElementPtr> pipeline_;
  Load load_ = Load::unloaded;
  bool wantsPlay_ = false;
  std::optional<double> pendingFraction_;
  bool reading_ = false;
  quint64 generation_ = 0;
  bool isPlaying_ = false;
  double progress_ = 0;
  double elapsed_ = 0;
  double duration_ = 0;
  float rate_ = 1.0F;
  QTimer ticker_;
};

}  // namespace tavrin_app
