/*
 * Ties one message row to a player and runs its download, texts and seeking. A change of session,
 * message id, attachment or local file goes through rekey(), which swaps the player, resets the
 * row's state and registers it again if the row is shown. Downloads and length reads answer later,
 * so they carry the ticket_ value they started with and are dropped once rekey() or a newer
 * fetchThenPlay() has raised it. The player may outlive the row or be shared with another one, so
 * its signals are linked and unlinked as the row moves.
 */
#include "voice/voice_bubble_model.hpp"

#include <QPointer>

#include "session/session_model.hpp"
#include "voice/voice_cache.hpp"
#include "voice/voice_coordinator.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {

namespace {

// Takes the waveform either as raw bytes or as a list of numbers. List samples keep their low 8
// bits, so 255 stays 255 while 300 becomes 44.
QByteArray waveformBytes(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  const QVariantList samples = value.toList();
  // Refused whole by the bars anyway; not worth copying.
  if (samples.size() > kMaxWaveformBytes) return {};
  QByteArray bytes;
  for (const QVariant& sample : samples) {
    bytes.append(static_cast<char>(static_cast<unsigned char>(sample.toUInt())));
  }
  return bytes;
}

}  // namespace

// Takes a player at once, because timeText(), playTap() and others use player_ without a null
// check.
VoiceBubbleModel::VoiceBubbleModel(QObject* parent) : QObject(parent) { rekey(); }

VoiceBubbleModel::~VoiceBubbleModel() {
  // Unregistering comes first, as it still needs player_ to name the entry. The release then gives
  // up this row's share; a player that is still playing lives on with the coordinator.
  unregister();
  if (auto* coordinator = VoicePlaybackCoordinator::shared(); coordinator && player_) {
    coordinator->releaseBubblePlayer(player_);
  }
}

void VoiceBubbleModel::setSession(SessionModel* session) {
  if (session == session_) return;
  session_ = session;
  rekey();
  emit sessionChanged();
}

void VoiceBubbleModel::setMessageId(qint64 id) {
  if (id == messageId_) return;
  messageId_ = id;
  // Keyed again before the signal, so that handlers already see the player of the new message.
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

// The waveform is not part of what identifies the audio, so the player stays and only the view is
// told.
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
  // A message scrolled out of view keeps playing: only its registration
  // for auto-play goes.
  if (building_) {
    // componentComplete() registers and fetches.
  } else if (shown_) {
    registerIfShown();
    fetchLengthIfShown();
  } else {
    unregister();
  }
  emit shownChanged();
}

// A local file decides the source: with one set, the attachment's waveform is ignored.
QList<qreal> VoiceBubbleModel::levels() const {
  return waveformLevels(isLocal() ? localWaveform_
                                  : waveformBytes(attachment_.value(QStringLiteral("waveform"))));
}

QString VoiceBubbleModel::timeText() const {
  // The elapsed time wins as soon as there is any, so a message paused at 3 s still shows 3 s.
  // Otherwise the total is shown: for a server message the player's own duration, then the sent
  // one, then the length read from the file. With 0, 0 and 7 that gives 7 s; with nothing known,
  // 0.
  if (player_->isPlaying() || player_->elapsed() > 0)
    return formatVoiceDuration(player_->elapsed());
  if (isLocal()) return formatVoiceDuration(localDuration_);
  const double sent = attachment_.value(QStringLiteral("duration")).toDouble();
  const double total = player_->duration() > 0 ? player_->duration()
                       : sent > 0              ? sent
                                               : fileLength_.value_or(0);
  return formatVoiceDuration(total);
}

// What the audio is, so that a player is never reused for other audio under
// the same message id (two servers, a secure and a server chat).
QString VoiceBubbleModel::audioIdentity() const {
  // The session's address stands in for the server: attachment 5 in two sessions gives two
  // identities and so two players.
  if (isLocal()) return localUrl_.toString();
  return QStringLiteral("%1#%2#%3")
      .arg(quintptr(session_.data()))
      .arg(attachment_.value(QStringLiteral("id")).toLongLong())
      .arg(attachment_.value(QStringLiteral("fileUrl")).toString());
}

void VoiceBubbleModel::componentComplete() {
  // Cleared before rekey(), which would otherwise return early and leave the constructor's player
  // in place.
  building_ = false;
  rekey();
}

void VoiceBubbleModel::rekey() {
  // A bubble made by QML takes its player once, when it is complete.
  if (building_ && player_) return;
  // Answers still under way for the former content carry an older number and fall through.
  ++ticket_;
  // Must run before player_ changes, since the coordinator is told which player leaves the
  // registry.
  unregister();
  auto* coordinator = VoicePlaybackCoordinator::shared();
  // The present player is handed over so that the coordinator can keep, re-key or release it.
  // Without a coordinator the row goes on with a player of its own.
  VoicePlayer* player = coordinator
                            ? coordinator->playerForBubble(messageId_, audioIdentity(), player_)
                            : (player_ ? player_.data() : new VoicePlayer(this));
  usePlayer(player);
  // A player that already has its file (the message played before in this
  // run) plays at once.
  if (isLocal() && player_->url() != localUrl_) player_->setUrl(localUrl_);
  // Ends a loading state left by the former message; its download may still finish for the cache,
  // but not for this row.
  setState(false, !player_->url().isEmpty());
  fileLength_.reset();
  askedLength_ = false;
  setErrorText({});
  registerIfShown();
  fetchLengthIfShown();
  emit timeTextChanged();
}

// The former player may go on playing for another message. Its links are cut first, or its ticks
// would keep refreshing this row's time and its playWithoutFile would fetch this row's file.
void VoiceBubbleModel::usePlayer(VoicePlayer* player) {
  if (player == player_) return;
  for (const auto& link : std::as_const(playerLinks_)) disconnect(link);
  playerLinks_.clear();
  player_ = player;
  for (auto signal : {&VoicePlayer::isPlayingChanged, &VoicePlayer::elapsedChanged,
                      &VoicePlayer::durationChanged}) {
    playerLinks_ << connect(player_, signal, this, &VoiceBubbleModel::timeTextChanged);
  }
  // Started from outside (auto-play of the next message) before its file
  // was fetched: fetch it, then play.
  playerLinks_ << connect(player_, &VoicePlayer::playWithoutFile, this, [this] {
    if (!isLocal() && !loading_) fetchThenPlay();
  });
  emit playerChanged();
}

// A tap during a download does nothing, so one tap starts one fetch.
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
  // The position becomes a fraction of the width: x 50 of 200 seeks to 0.25. The floor of 1 avoids
  // a division by zero before the view has a size.
  player_->seek(x / std::max(width, 1.0));
}

void VoiceBubbleModel::fetchThenPlay() {
  VoiceCache* cache = VoiceCache::ofSession(session_);
  if (!cache) return;
  // Takes a new ticket, so a length answer still under way can no longer touch the row while this
  // fetch runs.
  const quint64 ticket = ++ticket_;
  setState(true, false);
  const VoiceAttachment attachment{attachment_.value(QStringLiteral("id")).toLongLong(),
                                   attachment_.value(QStringLiteral("filename")).toString(),
                                   attachment_.value(QStringLiteral("fileUrl")).toString()};
  setErrorText({});
  cache->fetch(attachment, sessionAccess(session_), this,
               [this, ticket](const VoiceFetchOutcome& outcome) {
                 if (ticket != ticket_) return;  // the row moved on meanwhile
                 // After a failure neither flag is set, so the next tap tries again.
                 if (const auto* error = std::get_if<VoiceCacheError>(&outcome)) {
                   setState(false, false);
                   setErrorText(error->text);
                   return;
                 }
                 // The file is set and the state is loaded before play(), so handlers of the
                 // playback signals find a row that can already seek.
                 player_->setUrl(QUrl::fromLocalFile(std::get<QString>(outcome)));
                 setState(false, true);
                 player_->play();
               });
}

// Without a length from the server, the bubble shows the file's once the
// cache has it; the file is then ready for the first tap as well.
void VoiceBubbleModel::fetchLengthIfShown() {
  // Asks once per keying and just for a shown server message whose duration is missing or 0;
  // rekey() clears askedLength_ for the next message.
  if (!shown_ || isLocal() || askedLength_ || attachment_.isEmpty() ||
      attachment_.value(QStringLiteral("duration")).toDouble() > 0) {
    return;
  }
  VoiceCache* cache = VoiceCache::ofSession(session_);
  if (!cache) return;
  askedLength_ = true;
  const quint64 ticket = ticket_;
  const VoiceAttachment attachment{attachment_.value(QStringLiteral("id")).toLongLong(),
                                   attachment_.value(QStringLiteral("filename")).toString(),
                                   attachment_.value(QStringLiteral("fileUrl")).toString()};
  cache->fetchLength(attachment, sessionAccess(session_), this,
                     [this, ticket](std::optional<double> seconds) {
                       // Without a length the time text stays as it was, and no file is adopted
                       // here.
                       if (ticket != ticket_ || !seconds) return;
                       fileLength_ = seconds;
                       emit timeTextChanged();
                       adoptCachedFile();
                     });
}

// The cache holds the file already: the first tap plays at once.
void VoiceBubbleModel::adoptCachedFile() {
  VoiceCache* cache = VoiceCache::ofSession(session_);
  // Leaves a running download and a file already set alone; replacing the latter could disturb
  // playback.
  if (!cache || loading_ || !player_->url().isEmpty()) return;
  const auto path = cache->cached(sessionAccess(session_).origin,
                                  attachment_.value(QStringLiteral("id")).toLongLong());
  if (!path) return;
  player_->setUrl(QUrl::fromLocalFile(*path));
  setState(false, true);
}

void VoiceBubbleModel::setErrorText(const QString& text) {
  if (text == errorText_) return;
  errorText_ = text;
  emit errorTextChanged();
}

void VoiceBubbleModel::setState(bool loading, bool loaded) {
  // Both flags share one signal, so they are set together before it goes out and no handler sees a
  // half-changed pair.
  if (loading == loading_ && loaded == loaded_) return;
  loading_ = loading;
  loaded_ = loaded;
  emit stateChanged();
}

void VoiceBubbleModel::registerIfShown() {
  // Id 0 means no message id, and nothing could look such a player up.
  if (!shown_ || messageId_ == 0) return;
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) {
    coordinator->registerPlayer(player_);
    registered_ = true;
    // Remembered separately because messageId_ already holds the new id when rekey() unregisters
    // the old one.
    registeredId_ = messageId_;
  }
}

void VoiceBubbleModel::unregister() {
  if (!registered_) return;
  registered_ = false;
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) {
    // Passing the player protects another row that has registered the same id since: the
    // coordinator keeps an entry that belongs to a different player.
    coordinator->unregisterPlayer(registeredId_, player_);
  }
}

}  // namespace tavrin_app
