/*
 * Keeps one voice message active at a time, hands out the players behind the bubbles, mirrors the
 * active one to the desktop and starts the next message when one ends. bubblePlayers_ counts the
 * bubbles using each player and bubblePlayerOf_ finds a player by message and audio; the two must
 * change together. registry_ is separate and holds what is registered by message id, which is what
 * auto-play can reach. A player without bubbles stays until it stops or the chat changes.
 * makeActive() creates the desktop service, and updateNowPlaying() does nothing until that exists.
 */
#include "voice/voice_coordinator.hpp"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QJSEngine>
#include <QSettings>
#include <algorithm>

#include "voice/mpris_service.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace {
constexpr auto kAutoPlayKey = "voiceAutoPlayNext";
}

// Walks on from the finished message and takes the first voice message from someone else that has
// a registered player. After 5, with 6 one's own, 7 a text and 8 an unregistered voice message,
// the answer is 9 if that qualifies. A finished id not in the list gives null.
VoicePlayer* nextVoicePlayer(const std::vector<VoiceListEntry>& messages, qint64 finished,
                             const VoicePlaybackCoordinator& coordinator) {
  const auto at = std::find_if(messages.begin(), messages.end(), [finished](const auto& entry) {
    return entry.messageId == finished;
  });
  if (at == messages.end()) return nullptr;
  for (auto later = std::next(at); later != messages.end(); ++later) {
    if (later->fromMe || !later->isVoice) continue;
    if (VoicePlayer* player = coordinator.playerFor(later->messageId)) return player;
  }
  return nullptr;
}

VoicePlaybackCoordinator::VoicePlaybackCoordinator(QObject* parent)
    : QObject(parent), autoPlayNext_(QSettings().value(kAutoPlayKey, true).toBool()) {}

VoicePlaybackCoordinator::~VoicePlaybackCoordinator() = default;

// The application owns the one instance and is also where it is looked up, so it is made on first
// use and goes with the application. Callers get null when there is no application.
VoicePlaybackCoordinator* VoicePlaybackCoordinator::shared() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (auto* coordinator =
          app->findChild<VoicePlaybackCoordinator*>(QString(), Qt::FindDirectChildrenOnly)) {
    return coordinator;
  }
  return new VoicePlaybackCoordinator(app);
}

VoicePlaybackCoordinator* VoicePlaybackCoordinator::create(QQmlEngine*, QJSEngine*) {
  VoicePlaybackCoordinator* coordinator = shared();
  // Without this the QML engine could take the shared object as its own and delete it while C++
  // still uses it.
  QJSEngine::setObjectOwnership(coordinator, QJSEngine::CppOwnership);
  return coordinator;
}

void VoicePlaybackCoordinator::setAutoPlayNextEnabled(bool enabled) {
  // Stored before the comparison, so that choosing the value already in force, such as the
  // default, is written down too.
  QSettings().setValue(kAutoPlayKey, enabled);
  if (enabled == autoPlayNext_) return;
  autoPlayNext_ = enabled;
  emit autoPlayNextEnabledChanged();
}

void VoicePlaybackCoordinator::registerPlayer(VoicePlayer* player) {
  // Keyed by the player's id at this moment; a second player with the same id replaces the first.
  if (player) registry_.insert(player->messageId(), player);
}

void VoicePlaybackCoordinator::unregisterPlayer(qint64 messageId, VoicePlayer* player) {
  const auto entry = registry_.constFind(messageId);
  if (entry == registry_.constEnd()) return;
  // An entry now held by a different player stays. A null `player` removes whatever is registered
  // under the id.
  if (player && *entry && *entry != player) return;
  registry_.erase(entry);
}

VoicePlayer* VoicePlaybackCoordinator::playerFor(qint64 messageId) const {
  return registry_.value(messageId);
}

namespace {

// The chat's rows as the next-message lookup sees them.
std::vector<VoiceListEntry> voiceEntries(const QAbstractItemModel& timeline) {
  const QHash<int, QByteArray> roles = timeline.roleNames();
  const int idRole = roles.key("id", -1);
  const int ownRole = roles.key("isOwn", -1);
  const int attachmentsRole = roles.key("attachments", -1);
  std::vector<VoiceListEntry> entries;
  // A model without these roles gives an empty list, so nothing follows the finished message.
  if (idRole < 0 || ownRole < 0 || attachmentsRole < 0) return entries;
  entries.reserve(static_cast<std::size_t>(timeline.rowCount()));
  for (int row = 0; row < timeline.rowCount(); ++row) {
    const QModelIndex index = timeline.index(row, 0);
    bool isVoice = false;
    for (const QVariant& attachment : timeline.data(index, attachmentsRole).toList()) {
      const QVariantMap fields = attachment.toMap();
      const QVariant waveform = fields.value(QStringLiteral("waveform"));
      // A missing waveform and an empty one stay distinct for attachmentKind(): no value against
      // an empty list.
      std::optional<std::vector<std::uint8_t>> bytes;
      if (waveform.isValid() && !waveform.isNull()) {
        bytes.emplace();
        for (const QVariant& sample : waveform.toList()) {
          bytes->push_back(static_cast<std::uint8_t>(sample.toUInt()));
        }
      }
      // One voice attachment is enough to make the row a voice message.
      isVoice = isVoice || binding::attachmentKind(
                               fields.value(QStringLiteral("mimeType")).toString().toStdString(),
                               bytes) == binding::FfiAttachmentKind::voice;
    }
    entries.push_back({timeline.data(index, idRole).toLongLong(),
                       timeline.data(index, ownRole).toBool(), isVoice});
  }
  return entries;
}

}  // namespace

void VoicePlaybackCoordinator::followChat(QAbstractItemModel* timeline) {
  // What played in the chat that left the screen ends with it.
  dropUnshownPlayers();
  if (!timeline) {
    nextResolver_ = nullptr;
    return;
  }
  QPointer<QAbstractItemModel> chat = timeline;
  // The rows are read when a message ends, not now, so messages that arrived in the meantime
  // count. The QPointer makes the answer null once the model is gone.
  nextResolver_ = [this, chat](qint64 finished) -> VoicePlayer* {
    return chat ? nextVoicePlayer(voiceEntries(*chat), finished, *this) : nullptr;
  };
}

// Three outcomes: the player already serving this message and audio is shared, the bubble's own
// player is re-keyed if nobody else needs it, or a new one is made. Message id 0 is left out of
// bubblePlayerOf_, so such players are not shared.
VoicePlayer* VoicePlaybackCoordinator::playerForBubble(qint64 messageId, const QString& identity,
                                                       VoicePlayer* current) {
  const BubbleKey key{messageId, identity};
  if (VoicePlayer* playing = messageId != 0 ? bubblePlayerOf_.value(key) : nullptr) {
    if (playing == current) return current;
    // The new bubble is counted before the old player is released. A player kept playing with 0
    // users goes to 1, and so survives its own end of playback.
    ++bubblePlayers_[playing].users;
    if (current) releaseBubblePlayer(current);
    return playing;
  }
  const auto own = current ? bubblePlayers_.find(current) : bubblePlayers_.end();
  // A single user means just the asking bubble. A playing or starting player is not re-keyed, as
  // its sound would be cut off when the list row is reused.
  if (own != bubblePlayers_.end() && own->users == 1 && !current->isPlaying() &&
      !current->isStarting()) {
    // Nobody else needs it: the bubble's player moves on with the bubble.
    const BubbleKey before{current->messageId(), own->identity};
    // Removed under the old key while the player still has its old id, and just if the entry
    // really is this player.
    if (bubblePlayerOf_.value(before) == current) bubblePlayerOf_.remove(before);
    own->identity = identity;
    // The old file goes, so that the player cannot play the former message's audio under the new
    // id.
    current->setUrl(QUrl());
    current->setMessageId(messageId);
    if (messageId != 0) bubblePlayerOf_.insert(key, current);
    return current;
  }
  if (current) releaseBubblePlayer(current);
  auto* player = new VoicePlayer(messageId, QUrl(), this);
  bubblePlayers_.insert(player, BubblePlayer{1, identity});
  if (messageId != 0) bubblePlayerOf_.insert(key, player);
  // With no bubble left, the end of playback is what lets the player go.
  connect(player, &VoicePlayer::isPlayingChanged, this, [this, player] { dropIfIdle(player); });
  connect(player, &QObject::destroyed, this, &VoicePlaybackCoordinator::playerDestroyed);
  return player;
}

void VoicePlaybackCoordinator::releaseBubblePlayer(VoicePlayer* player) {
  const auto entry = bubblePlayers_.find(player);
  // A player not handed out here, such as one a bubble made for itself, is ignored.
  if (entry == bubblePlayers_.end()) return;
  --entry->users;
  dropIfIdle(player);
}

// A player no bubble shows lives on only while it plays (or is about to).
void VoicePlaybackCoordinator::dropIfIdle(VoicePlayer* player) {
  const auto entry = bubblePlayers_.find(player);
  if (entry == bubblePlayers_.end() || entry->users > 0 || player->isPlaying() ||
      player->isStarting()) {
    return;
  }
  const BubbleKey key{player->messageId(), entry->identity};
  // Both map entries go before the deferred deletion, so no bubble can be given a player that is
  // about to be deleted.
  if (bubblePlayerOf_.value(key) == player) bubblePlayerOf_.remove(key);
  bubblePlayers_.erase(entry);
  // Possibly inside one of its own signals.
  player->deleteLater();
}

void VoicePlaybackCoordinator::dropUnshownPlayers() {
  // Collected first, because dropIfIdle() erases from the map that would be walked.
  std::vector<VoicePlayer*> unshown;
  for (auto entry = bubblePlayers_.cbegin(); entry != bubblePlayers_.cend(); ++entry) {
    if (entry->users == 0) unshown.push_back(entry.key());
  }
  for (VoicePlayer* player : unshown) {
    player->pause();
    // pause() may already have dropped the player through isPlayingChanged. This call then finds
    // no entry and returns, and the pointer still holds because the deletion is deferred.
    dropIfIdle(player);
  }
}

void VoicePlaybackCoordinator::watch(VoicePlayer* player) {
  // Runs on each now-playing update, so the unique connection keeps playerDestroyed() from being
  // called several times for one player.
  connect(player, &QObject::destroyed, this, &VoicePlaybackCoordinator::playerDestroyed,
          Qt::UniqueConnection);
}

// The desktop never keeps showing a player that is gone.
void VoicePlaybackCoordinator::playerDestroyed(QObject* player) {
  // Half destroyed already: compared as the object it still is.
  const auto isGone = [player](const VoicePlayer* known) {
    return static_cast<const QObject*>(known) == player;
  };
  for (auto entry = bubblePlayers_.begin(); entry != bubblePlayers_.end();) {
    entry = isGone(entry.key()) ? bubblePlayers_.erase(entry) : std::next(entry);
  }
  for (auto entry = bubblePlayerOf_.begin(); entry != bubblePlayerOf_.end();) {
    entry = isGone(entry.value()) ? bubblePlayerOf_.erase(entry) : std::next(entry);
  }
  if (player == shown_) showNothing();
  // Sent whenever no player is active afterwards, even if the one that went was not the active
  // one.
  if (!active_) emit activePlayerChanged();
}

void VoicePlaybackCoordinator::showNothing() {
  shown_ = nullptr;
  if (mpris_) mpris_->clear();
}

void VoicePlaybackCoordinator::makeActive(VoicePlayer* player) {
  // The former player is paused while it is still the active one, so two messages do not sound
  // together.
  if (active_ && active_ != player) active_->pause();
  const bool changed = active_ != player;
  active_ = player;
  if (player) watch(player);
  // The desktop service appears with the first activation, not at program start.
  registerRemoteCommandsIfNeeded();
  if (changed) emit activePlayerChanged();
}

void VoicePlaybackCoordinator::updateNowPlaying(VoicePlayer* player) {
  if (!mpris_ || !player) return;
  watch(player);
  shown_ = player;
  // The rate is reported as 0 unless the player is playing: one set to 1.5 and paused shows 0.
  mpris_->show(NowPlaying{player->messageId(), player->duration(), player->elapsed(),
                          player->isPlaying() ? static_cast<double>(player->rate()) : 0.0,
                          player->isPlaying()});
}

void VoicePlaybackCoordinator::finished(VoicePlayer* player) {
  if (!player) return;
  // Read before the signal below, whose handlers could give the player another message.
  const qint64 messageId = player->messageId();
  if (active_ == player) {
    // Cleared before the next message starts, so the finished player is no longer there for
    // makeActive() to pause.
    active_ = nullptr;
    showNothing();
    emit activePlayerChanged();
  }
  if (!autoPlayNext_ || !nextResolver_) return;
  if (VoicePlayer* next = nextResolver_(messageId)) next->play();
}

void VoicePlaybackCoordinator::registerRemoteCommandsIfNeeded() {
  if (mpris_) return;
  mpris_ = new MprisService(this);
}

// Success says just that there was a player to act on, not that the action worked. The action
// stays with the player that was active when the command came, even if another takes over before
// it runs, and is skipped if that player is gone.
template <class Action>
RemoteCommandStatus VoicePlaybackCoordinator::onActive(Action action) {
  QPointer<VoicePlayer> player = active_;
  if (!player) return RemoteCommandStatus::noActionableItem;
  // The answer goes back at once; the player acts after it, as a user's tap.
  QMetaObject::invokeMethod(
      this,
      [player, action] {
        if (player) action(*player);
      },
      Qt::QueuedConnection);
  return RemoteCommandStatus::success;
}

RemoteCommandStatus VoicePlaybackCoordinator::remotePlay() {
  return onActive([](VoicePlayer& player) { player.play(); });
}

RemoteCommandStatus VoicePlaybackCoordinator::remotePause() {
  return onActive([](VoicePlayer& player) { player.pause(); });
}

// Stop is a pause here: the player stays active, and a later play command can still reach it.
RemoteCommandStatus VoicePlaybackCoordinator::remoteStop() { return remotePause(); }

RemoteCommandStatus VoicePlaybackCoordinator::remoteTogglePlayPause() {
  return onActive([](VoicePlayer& player) { player.toggle(); });
}

RemoteCommandStatus VoicePlaybackCoordinator::remoteChangePosition(double seconds) {
  if (!active_) return RemoteCommandStatus::noActionableItem;
  // Checked now, since onActive() answers before the seek runs and could not report this failure.
  // It also rules out a division by zero.
  if (!active_->isLoaded() || active_->duration() <= 0) return RemoteCommandStatus::commandFailed;
  // Players seek by fraction: 30 s of 120 s becomes 0.25.
  const double fraction = seconds / active_->duration();
  return onActive([this, fraction](VoicePlayer& player) {
    player.seek(fraction);
    // Reports where the player stands after the seek, which may differ from the position asked
    // for.
    if (mpris_) mpris_->seeked(player.elapsed());
  });
}

}  // namespace tavrin_app
