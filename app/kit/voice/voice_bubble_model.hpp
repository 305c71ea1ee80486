#pragma once
// What a voice bubble does, for the views: its player, the download on the
// first play (server messages), the time and speed texts, seeking only once
// the audio is there, and its registration with the playback coordinator while
// it is shown. The player is the coordinator's: a list row that is reused for
// another message takes that message's player and leaves the one before
// playing, and a row that shows a playing message again shows it playing.
//
// A server message whose length the server did not send is fetched once its
// bubble is shown, and its length read from the file.
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

#include "voice/voice_player.hpp"

namespace tavrin_app {

class SessionModel;

class VoiceBubbleModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(qint64 messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
  // A server message's attachment (id, filename, fileUrl, waveform, duration)
  // as the timeline gives it.
  Q_PROPERTY(QVariantMap attachment READ attachment WRITE setAttachment NOTIFY attachmentChanged)
  // A local message: its file, waveform bytes and length.
  Q_PROPERTY(QUrl localUrl READ localUrl WRITE setLocalUrl NOTIFY attachmentChanged)
  Q_PROPERTY(
      QByteArray localWaveform READ localWaveform WRITE setLocalWaveform NOTIFY attachmentChanged)
  Q_PROPERTY(
      double localDuration READ localDuration WRITE setLocalDuration NOTIFY attachmentChanged)
  // The view is on screen: its player is registered under the message id.
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(tavrin_app::VoicePlayer* player READ player NOTIFY playerChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(QList<qreal> levels READ levels NOTIFY attachmentChanged)
  Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
  // Why the audio could not be fetched; empty while nothing failed.
  Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

 public:
  explicit VoiceBubbleModel(QObject* parent = nullptr);
  ~VoiceBubbleModel() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  qint64 messageId() const { return messageId_; }
  void setMessageId(qint64 id);
  QVariantMap attachment() const { return attachment_; }
  void setAttachment(const QVariantMap& attachment);
  QUrl localUrl() const { return localUrl_; }
  void setLocalUrl(const QUrl& url);
  QByteArray localWaveform() const { return localWaveform_; }
  void setLocalWaveform(const QByteArray& waveform);
  double localDuration() const { return localDuration_; }
  void setLocalDuration(double seconds);
  bool shown() const { return shown_; }
  void setShown(bool shown);
  VoicePlayer* player() const { return player_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  QList<qreal> levels() const;
  QString timeText() const;
  QString errorText() const { return errorText_; }

  // Made by QML: the player is taken once every property is set.
  void classBegin() override { building_ = true; }
  void componentComplete() override;

  // Pauses when playing, plays when the audio is there, else fetches, then
  // plays.
  Q_INVOKABLE void playTap();
  // A tap or drag on the waveform at `x` of `width`.
  Q_INVOKABLE void seekAt(double x, double width);

 signals:
  void sessionChanged();
  void messageIdChanged();
  void attachmentChanged();
  void shownChanged();
  void stateChanged();
  void timeTextChanged();
  void errorTextChanged();
  void playerChanged();

 private:
  bool isLocal() const { return !localUrl_.isEmpty(); }
  QString audioIdentity() const;
  void rekey();
  void usePlayer(VoicePlayer* player);
  void fetchThenPlay();
  void fetchLengthIfShown();
  void adoptCachedFile();
  void setState(bool loading, bool loaded);
  void setErrorText(const QString& text);
  void registerIfShown();
  void unregister();

  QPointer<SessionModel> session_;
  qint64 messageId_ = 0;
  QVariantMap attachment_;
  QUrl localUrl_;
  QByteArray localWaveform_;
  double localDuration_ = 0;
  bool shown_ = false;
  bool building_ = false;
  QPointer<VoicePlayer> player_;
  QList<QMetaObject::Connection> playerLinks_;
  std::optional<double> fileLength_;
  bool askedLength_ = false;
  QString errorText_;
  bool loading_ = false;
  bool loaded_ = false;
  quint64 ticket_ = 0;
  qint64 registeredId_ = 0;
  bool registered_ = false;
};

}  // namespace tavrin_app
