#pragma once
// The desktop's now-playing record and media commands over MPRIS2: the
// service "org.mpris.MediaPlayer2.tavrin" (a second instance adds its process
// id) at /org/mpris/MediaPlayer2. Commands go to the coordinator, which acts
// on its active player; with nothing to show the status is "Stopped" and the
// metadata empty.
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tavrin_app {

class VoicePlaybackCoordinator;
class MprisPlayerAdaptor;

struct NowPlaying {
  qint64 messageId = 0;
  double duration = 0;
  double elapsed = 0;
  double rate = 0;
  bool playing = false;
};

class MprisService : public QObject {
  Q_OBJECT

 public:
  explicit MprisService(VoicePlaybackCoordinator* coordinator);
  ~MprisService() override;

  static QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.tavrin"); }
  QString registeredName() const { return registeredName_; }

  void show(const NowPlaying& record);
  void clear();
  // The position jumped (a Seek or SetPosition was applied).
  void seeked(double seconds);

  QString playbackStatus() const;
  QVariantMap metadata() const;
  qlonglong positionMicroseconds() const;
  double rate() const { return record_ ? record_->rate : 0.0; }
  // What the desktop may ask for: nothing without a player to act on, and
  // no seeking in a file that is not loaded.
  bool canPlay() const;
  bool canSeek() const;
  VoicePlaybackCoordinator* coordinator() const { return coordinator_; }

 private:
  void announce();

  VoicePlaybackCoordinator* coordinator_;
  MprisPlayerAdaptor* player_;
  std::optional<NowPlaying> record_;
  QString registeredName_;
};

// org.mpris.MediaPlayer2: who we are; we neither raise nor quit on request.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ no)
  Q_PROPERTY(bool CanRaise READ no)
  Q_PROPERTY(bool HasTrackList READ no)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ none)
  Q_PROPERTY(QStringList SupportedMimeTypes READ none)

 public:
  explicit MprisRootAdaptor(MprisService* service);
  bool no() const { return false; }
  QString identity() const { return QStringLiteral("TAVRIN Messenger"); }
  QString desktopEntry() const { return QStringLiteral("tavrin-messenger"); }
  QStringList none() const { return {}; }

 public slots:
  void Raise() {}
  void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the voice message that plays.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ minimumRate)
  Q_PROPERTY(double MaximumRate READ maximumRate)
  Q_PROPERTY(bool CanGoNext READ no)
  Q_PROPERTY(bool CanGoPrevious READ no)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPlay)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ yes)

 public:
  explicit MprisPlayerAdaptor(MprisService* service);
  QString playbackStatus() const { return service_->playbackStatus(); }
  double rate() const { return service_->rate(); }
  QVariantMap metadata() const { return service_->metadata(); }
  double volume() const { return 1.0; }
  qlonglong position() const { return service_->positionMicroseconds(); }
  double minimumRate() const { return 1.0; }
  double maximumRate() const { return 2.0; }
  bool no() const { return false; }
  bool yes() const { return true; }
  bool canPlay() const { return service_->canPlay(); }
  bool canSeek() const { return service_->canSeek(); }

 public slots:
  void Play();
  void Pause();
  void PlayPause();
  void Stop();
  void Next() {}
  void Previous() {}
  void Seek(qlonglong offsetMicroseconds);
  void SetPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds);
  void OpenUri(const QString&) {}

 signals:
  void Seeked(qlonglong positionMicroseconds);

 private:
  MprisService* service_;
};

}  // namespace tavrin_app
