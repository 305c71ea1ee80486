/*
 * Shows the current voice message to the desktop as an MPRIS player on the session bus and passes
 * the desktop's commands back. Outwards, a new or cleared record, or a change of the active
 * player, leads to one announcement built from that record and the coordinator's player. Inwards,
 * the player adaptor turns calls into requests to the coordinator and changes no state here
 * itself. Times are seconds inside and microseconds on the bus.
 */
#include "voice/mpris_service.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include "voice/voice_coordinator.hpp"

namespace tavrin_app {

namespace {

constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
constexpr double kMicroseconds = 1e6;

// A minus sign is not allowed in a D-Bus object path, so negative ids all become 0: -7 gives
// ".../m0", 42 gives ".../m42".
QString trackPath(qint64 messageId) {
  return QStringLiteral("/org/tavrin/voice/m%1").arg(messageId < 0 ? 0 : messageId);
}

}  // namespace

MprisService::MprisService(VoicePlaybackCoordinator* coordinator)
    : QObject(coordinator), coordinator_(coordinator) {
  // ExportAdaptors finds adaptors among the object's children, so both must exist before the
  // object is registered; the parent also deletes them.
  new MprisRootAdaptor(this);
  player_ = new MprisPlayerAdaptor(this);
  connect(coordinator, &VoicePlaybackCoordinator::activePlayerChanged, this,
          &MprisService::announce);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The object comes before the name, so that a client seeing the name appear already finds
  // something to ask.
  bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors);
  // A second running instance takes a name of its own, as MPRIS asks.
  for (const QString& name :
       {serviceName(),
        serviceName() + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
    if (bus.registerService(name)) {
      registeredName_ = name;
      break;
    }
  }
}

MprisService::~MprisService() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Empty when neither name could be had; then there is nothing to give back.
  if (!registeredName_.isEmpty()) bus.unregisterService(registeredName_);
  bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

void MprisService::show(const NowPlaying& record) {
  record_ = record;
  announce();
}

void MprisService::clear() {
  record_.reset();
  announce();
}

// Reports a jump, which clients cannot derive from the rate: 2.5 s goes out as 2500000, a negative
// position as 0.
void MprisService::seeked(double seconds) {
  emit player_->Seeked(static_cast<qlonglong>(std::max(seconds, 0.0) * kMicroseconds));
}

bool MprisService::canPlay() const { return coordinator_->activePlayer() != nullptr; }

bool MprisService::canSeek() const {
  const VoicePlayer* player = coordinator_->activePlayer();
  return player && player->isLoaded() && player->duration() > 0;
}

QString MprisService::playbackStatus() const {
  if (!record_) return QStringLiteral("Stopped");
  return record_->playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisService::metadata() const {
  if (!record_) return {};
  return {
      {QStringLiteral("mpris:trackid"),
       QVariant::fromValue(QDBusObjectPath(trackPath(record_->messageId)))},
      {QStringLiteral("xesam:title"), QStringLiteral("Sprachnachricht")},
      {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("TAVRIN Messenger")}},
      {QStringLiteral("mpris:length"), static_cast<qlonglong>(record_->duration * kMicroseconds)}};
}

qlonglong MprisService::positionMicroseconds() const {
  return record_ ? static_cast<qlonglong>(record_->elapsed * kMicroseconds) : 0;
}

// Without a name of our own nothing is sent. Position is left out, as MPRIS has clients count it
// on themselves and correct it by Seeked. The last argument, the list of invalidated properties,
// is empty because the new values are sent along.
void MprisService::announce() {
  if (registeredName_.isEmpty()) return;
  const QVariantMap changed{{QStringLiteral("PlaybackStatus"), playbackStatus()},
                            {QStringLiteral("Metadata"), metadata()},
                            {QStringLiteral("Rate"), rate()},
                            {QStringLiteral("CanPlay"), canPlay()},
                            {QStringLiteral("CanPause"), canPlay()},
                            {QStringLiteral("CanSeek"), canSeek()}};
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service) {}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {
  // Seeked is emitted on this adaptor directly, so no signal of the service needs relaying.
  setAutoRelaySignals(false);
}

void MprisPlayerAdaptor::Play() { service_->coordinator()->remotePlay(); }
void MprisPlayerAdaptor::Pause() { service_->coordinator()->remotePause(); }
void MprisPlayerAdaptor::PlayPause() { service_->coordinator()->remoteTogglePlayPause(); }
void MprisPlayerAdaptor::Stop() { service_->coordinator()->remoteStop(); }

// The offset is relative and may be negative: at 3 s, -5000000 gives -2 s, which becomes 0.
// Without a record it counts from 0.
void MprisPlayerAdaptor::Seek(qlonglong offsetMicroseconds) {
  const double target =
      static_cast<double>(service_->positionMicroseconds() + offsetMicroseconds) / kMicroseconds;
  service_->coordinator()->remoteChangePosition(std::max(target, 0.0));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId,
                                     qlonglong positionMicroseconds) {
  // MPRIS: a position for a track that no longer plays, or outside it, is
  // ignored.
  if (trackId.path() != service_->metadata()
                            .value(QStringLiteral("mpris:trackid"))
                            .value<QDBusObjectPath>()
                            .path() ||
      positionMicroseconds < 0) {
    // Without a record the metadata is empty and so is its path, which no valid track id equals.
    return;
  }
  service_->coordinator()->remoteChangePosition(static_cast<double>(positionMicroseconds) /
                                                kMicroseconds);
}

}  // namespace tavrin_app
