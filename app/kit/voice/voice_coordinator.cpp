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
  QJSEngine::setObjectOwnership(coordinator, QJSEngine::CppOwnership);
  return coordinator;
}

void VoicePlaybackCoordinator::setAutoPlayNextEnabled(bool enabled) {
  QSettings().setValue(kAutoPlayKey, enabled);
  if (enabled == autoPlayNext_) return;
  autoPlayNext_ = enabled;
  emit autoPlayNextEnabledChanged();
}

void VoicePlaybackCoordinator::registerPlayer(VoicePlayer* player) {
  if (player) registry_.insert(player->messageId(), player);
}

void VoicePlaybackCoordinator::unregisterPlayer(qint64 messageId, VoicePlayer* player) {
  const auto entry = registry_.constFind(messageId);
  if (entry == registry_.constEnd()) return;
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
  if (idRole < 0 || ownRole < 0 || attachmentsRole < 0) return entries;
  entries.reserve(static_cast<std::size_t>(timeline.rowCount()));
  for (int row = 0; row < timeline.rowCount(); ++row) {
    const QModelIndex index = timeline.index(row, 0);
    bool isVoice = false;
    for (const QVariant& attachment : timeline.data(index, attachmentsRole).toList()) {
      const QVariantMap fields = attachment.toMap();
      const QVariant waveform = fields.value(QStringLiteral("waveform"));
      std::optional<std::vector<std::uint8_t>> bytes;
      if (waveform.isValid() && !waveform.isNull()) {
        bytes.emplace();
        for (const QVariant& sample : waveform.toList()) {
          bytes->push_back(static_cast<std::uint8_t>(sample.toUInt()));
        }
      }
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
  if (!timeline) {
    nextResolver_ = nullptr;
    return;
  }
  QPointer<QAbstractItemModel> chat = timeline;
  nextResolver_ = [this, chat](qint64 finished) -> VoicePlayer* {
    return chat ? nextVoicePlayer(voiceEntries(*chat), finished, *this) : nullptr;
  };
}

void VoicePlaybackCoordinator::makeActive(VoicePlayer* player) {
  if (active_ && active_ != player) active_->pause();
  const bool changed = active_ != player;
  active_ = player;
  registerRemoteCommandsIfNeeded();
  if (changed) emit activePlayerChanged();
}

void VoicePlaybackCoordinator::updateNowPlaying(VoicePlayer* player) {
  if (!mpris_ || !player) return;
  mpris_->show(NowPlaying{player->messageId(), player->duration(), player->elapsed(),
                          player->isPlaying() ? static_cast<double>(player->rate()) : 0.0,
                          player->isPlaying()});
}

void VoicePlaybackCoordinator::finished(VoicePlayer* player) {
  if (!player) return;
  const qint64 messageId = player->messageId();
  if (active_ == player) {
    active_ = nullptr;
    if (mpris_) mpris_->clear();
    emit activePlayerChanged();
  }
  if (!autoPlayNext_ || !nextResolver_) return;
  if (VoicePlayer* next = nextResolver_(messageId)) next->play();
}

void VoicePlaybackCoordinator::registerRemoteCommandsIfNeeded() {
  if (mpris_) return;
  mpris_ = new MprisService(this);
}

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

RemoteCommandStatus VoicePlaybackCoordinator::remoteStop() { return remotePause(); }

RemoteCommandStatus VoicePlaybackCoordinator::remoteTogglePlayPause() {
  return onActive([](VoicePlayer& player) { player.toggle(); });
}

RemoteCommandStatus VoicePlaybackCoordinator::remoteChangePosition(double seconds) {
  if (!active_) return RemoteCommandStatus::noActionableItem;
  if (!active_->isLoaded() || active_->duration() <= 0) return RemoteCommandStatus::commandFailed;
  const double fraction = seconds / active_->duration();
  return onActive([fraction](VoicePlayer& player) { player.seek(fraction); });
}

}  // namespace tavrin_app
