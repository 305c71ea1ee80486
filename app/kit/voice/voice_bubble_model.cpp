#include "voice/voice_bubble_model.hpp"

#include <QPointer>

#include "session/session_model.hpp"
#include "voice/voice_cache.hpp"
#include "voice/voice_coordinator.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {

namespace {

QByteArray waveformBytes(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  QByteArray bytes;
  for (const QVariant& sample : value.toList()) {
    bytes.append(static_cast<char>(static_cast<unsigned char>(sample.toUInt())));
  }
  return bytes;
}

}  // namespace

VoiceBubbleModel::VoiceBubbleModel(QObject* parent)
    : QObject(parent), player_(new VoicePlayer(this)) {
  for (auto signal : {&VoicePlayer::isPlayingChanged, &VoicePlayer::elapsedChanged,
                      &VoicePlayer::durationChanged}) {
    connect(player_, signal, this, &VoiceBubbleModel::timeTextChanged);
  }
  // Started from outside (auto-play of the next message) before its file
  // was fetched: fetch it, then play.
  connect(player_, &VoicePlayer::playWithoutFile, this, [this] {
    if (!isLocal() && !loading_) fetchThenPlay();
  });
}

VoiceBubbleModel::~VoiceBubbleModel() { unregister(); }

void VoiceBubbleModel::setSession(SessionModel* session) {
  if (session == session_) return;
  session_ = session;
  emit sessionChanged();
}

void VoiceBubbleModel::setMessageId(qint64 id) {
  if (id == messageId_) return;
  messageId_ = id;
  rekey();
  emit messageIdChanged();
}

void VoiceBubbleModel::setAttachment(const QVariantMap& attachment) {
  if (attachment == attachment_) return;
  attachment_ = attachment;
  rekey();
  emit attachmentChanged();
  emit timeTextChanged();
}

void VoiceBubbleModel::setLocalUrl(const QUrl& url) {
  if (url == localUrl_) return;
  localUrl_ = url;
  rekey();
  emit attachmentChanged();
}

void VoiceBubbleModel::setLocalWaveform(const QByteArray& waveform) {
  if (waveform == localWaveform_) return;
  localWaveform_ = waveform;
  emit attachmentChanged();
}

void VoiceBubbleModel::setLocalDuration(double seconds) {
  if (seconds == localDuration_) return;
  localDuration_ = seconds;
  emit attachmentChanged();
  emit timeTextChanged();
}

void VoiceBubbleModel::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown_) {
    registerIfShown();
  } else {
    player_->pause();
    unregister();
  }
  emit shownChanged();
}

QList<qreal> VoiceBubbleModel::levels() const {
  return waveformLevels(isLocal() ? localWaveform_
                                  : waveformBytes(attachment_.value(QStringLiteral("waveform"))));
}

QString VoiceBubbleModel::timeText() const {
  if (player_->isPlaying() || player_->elapsed() > 0)
    return formatVoiceDuration(player_->elapsed());
  if (isLocal()) return formatVoiceDuration(localDuration_);
  const double total = player_->duration() > 0
                           ? player_->duration()
                           : attachment_.value(QStringLiteral("duration")).toDouble();
  return formatVoiceDuration(total);
}

void VoiceBubbleModel::rekey() {
  // Whatever played here belonged to the message this row showed before.
  ++ticket_;
  unregister();
  player_->setUrl(isLocal() ? localUrl_ : QUrl());
  player_->setMessageId(messageId_);
  setState(false, isLocal());
  registerIfShown();
  emit timeTextChanged();
}

void VoiceBubbleModel::playTap() {
  if (player_->isPlaying()) {
    player_->pause();
  } else if (loaded_) {
    player_->play();
  } else if (!loading_) {
    fetchThenPlay();
  }
}

void VoiceBubbleModel::seekAt(double x, double width) {
  if (!loaded_) return;
  player_->seek(x / std::max(width, 1.0));
}

void VoiceBubbleModel::fetchThenPlay() {
  VoiceCache* cache = VoiceCache::ofSession(session_);
  if (!cache) return;
  const quint64 ticket = ++ticket_;
  setState(true, false);
  const VoiceAttachment attachment{attachment_.value(QStringLiteral("id")).toLongLong(),
                                   attachment_.value(QStringLiteral("filename")).toString(),
                                   attachment_.value(QStringLiteral("fileUrl")).toString()};
  cache->fetch(attachment, sessionAccess(session_), this,
               [this, ticket](const VoiceFetchOutcome& outcome) {
                 if (ticket != ticket_) return;  // the row moved on meanwhile
                 const auto* path = std::get_if<QString>(&outcome);
                 if (!path) {
                   setState(false, false);
                   return;
                 }
                 player_->setUrl(QUrl::fromLocalFile(*path));
                 setState(false, true);
                 player_->play();
               });
}

void VoiceBubbleModel::setState(bool loading, bool loaded) {
  if (loading == loading_ && loaded == loaded_) return;
  loading_ = loading;
  loaded_ = loaded;
  emit stateChanged();
}

void VoiceBubbleModel::registerIfShown() {
  if (!shown_ || messageId_ == 0) return;
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) {
    coordinator->registerPlayer(player_);
    registered_ = true;
    registeredId_ = messageId_;
  }
}

void VoiceBubbleModel::unregister() {
  if (!registered_) return;
  registered_ = false;
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) {
    coordinator->unregisterPlayer(registeredId_, player_);
  }
}

}  // namespace tavrin_app
