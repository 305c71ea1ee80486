#pragma once
// The one place that knows which voice message plays: at most one active
// player, the players of the bubbles on screen by message id (for playing the
// next message when one ends), the desktop's media commands and now-playing
// record (MPRIS), and the setting "voiceAutoPlayNext".
//
// Playback belongs here, not to a list row: the bubbles take their players
// from the coordinator, so a message keeps playing while its row scrolls
// away or is reused for another message, and a row that shows it again gets
// the same player back. A player no bubble shows is dropped once it stops,
// and when the chat on screen changes.
#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

#include "voice/voice_player.hpp"

class QAbstractItemModel;
class QJSEngine;
class QQmlEngine;

namespace tavrin_app {

class MprisService;

// What a media command found: it acted, there was nothing to act on, or the
// active player cannot take it (no loaded audio to seek in).
enum class RemoteCommandStatus { success = 0, noActionableItem = 110, commandFailed = 200 };

// One message of a chat as the next-message lookup sees it.
struct VoiceListEntry {
  qint64 messageId = 0;
  bool fromMe = false;
  bool isVoice = false;
};

class VoicePlaybackCoordinator;

// The player that follows `finished` in `messages`: among the later messages
// from others with a voice attachment, the first whose bubble is registered
// with a live player; none when `finished` is not in the list.
VoicePlayer* nextVoicePlayer(const std::vector<VoiceListEntry>& messages, qint64 finished,
                             const VoicePlaybackCoordinator& coordinator);

class VoicePlaybackCoordinator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool autoPlayNextEnabled READ autoPlayNextEnabled WRITE setAutoPlayNextEnabled NOTIFY
                 autoPlayNextEnabledChanged)
  Q_PROPERTY(tavrin_app::VoicePlayer* activePlayer READ activePlayer NOTIFY activePlayerChanged)

 public:
  using NextResolver = std::function<VoicePlayer*(qint64 messageId)>;

  // No default: QML must take the shared instance through create().
  explicit VoicePlaybackCoordinator(QObject* parent);
  ~VoicePlaybackCoordinator() override;

  // The coordinator of this process, kept by the application object.
  static VoicePlaybackCoordinator* shared();
  static VoicePlaybackCoordinator* create(QQmlEngine*, QJSEngine*);

  bool autoPlayNextEnabled() const { return autoPlayNext_; }
  // Every assignment is stored, also an unchanged value.
  void setAutoPlayNextEnabled(bool enabled);
  VoicePlayer* activePlayer() const { return active_; }
  void setNextResolver(NextResolver resolver) { nextResolver_ = std::move(resolver); }
  bool hasNextResolver() const { return static_cast<bool>(nextResolver_); }

  // Files `player` under its message id, replacing an earlier entry.
  Q_INVOKABLE void registerPlayer(tavrin_app::VoicePlayer* player);
  // Removes the entry of `messageId`; with `player` given, only when the entry
  // is that player (or one that is gone), so that a row that moved on never
  // removes the registration of the row that shows the message now.
  Q_INVOKABLE void unregisterPlayer(qint64 messageId, tavrin_app::VoicePlayer* player = nullptr);
  Q_INVOKABLE tavrin_app::VoicePlayer* playerFor(qint64 messageId) const;

  // The player for a bubble of `messageId` whose audio is `identity` (the
  // server's attachment, or the local file): the one that plays it already,
  // else `current` (the bubble's player so far) when nobody else needs it,
  // else a new one. The bubble gives it back with releaseBubblePlayer.
  VoicePlayer* playerForBubble(qint64 messageId, const QString& identity, VoicePlayer* current);
  void releaseBubblePlayer(VoicePlayer* player);
  // The chat on screen: the next-message lookup reads its rows ("id",
  // "isOwn", "attachments"); null when the chat leaves the screen.
  Q_INVOKABLE void followChat(QAbstractItemModel* timeline);

  // For players: `player` starts (the one before is paused), publishes its
  // position, ends.
  void makeActive(VoicePlayer* player);
  void updateNowPlaying(VoicePlayer* player);
  void finished(VoicePlayer* player);

  // The desktop's media commands; they act on the active player.
  RemoteCommandStatus remotePlay();
  RemoteCommandStatus remotePause();
  RemoteCommandStatus remoteStop();
  RemoteCommandStatus remoteTogglePlayPause();
  RemoteCommandStatus remoteChangePosition(double seconds);

  // The now-playing service, once the first player started (else null).
  MprisService* mpris() const { return mpris_; }

 signals:
  void autoPlayNextEnabledChanged();
  void activePlayerChanged();

 private:
  struct BubblePlayer {
    int users = 0;
    QString identity;
  };

  void registerRemoteCommandsIfNeeded();
  template <class Action>
  RemoteCommandStatus onActive(Action action);
  void watch(VoicePlayer* player);
  void playerDestroyed(QObject* player);
  void dropIfIdle(VoicePlayer* player);
  void dropUnshownPlayers();
  void showNothing();

  bool autoPlayNext_ = true;
  NextResolver nextResolver_;
  QPointer<VoicePlayer> active_;
  // The player whose record the desktop shows (compared only, never used).
  const QObject* shown_ = nullptr;
  QHash<qint64, QPointer<VoicePlayer>> registry_;
  QHash<VoicePlayer*, BubblePlayer> bubblePlayers_;
  using BubbleKey = std::pair<qint64, QString>;
  QHash<BubbleKey, VoicePlayer*> bubblePlayerOf_;
  MprisService* mpris_ = nullptr;
};

}  // namespace tavrin_app
