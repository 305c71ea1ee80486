#include <gst/gst.h>

#include "voice/voice_player.hpp"

#include <QFile>
#include <algorithm>

#include "voice/voice_coordinator.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {

namespace {

constexpr int kTickMs = 1000 / 15;
constexpr GstClockTime kLoadWait = 5 * GST_SECOND;
// playbin's flags: audio only, volume in software.
constexpr guint kAudioOnly = 0x02 | 0x10;

struct PlaybackRelay {
  VoicePlayer* owner;
  quint64 generation;
};

double asSeconds(gint64 nanoseconds) { return static_cast<double>(nanoseconds) / GST_SECOND; }

}  // namespace

VoicePlayer::VoicePlayer(QObject* parent) : VoicePlayer(0, QUrl(), parent) {}

VoicePlayer::VoicePlayer(qint64 messageId, const QUrl& url, QObject* parent)
    : QObject(parent), messageId_(messageId), url_(url) {
  ticker_.setInterval(kTickMs);
  connect(&ticker_, &QTimer::timeout, this, &VoicePlayer::tickNow);
}

VoicePlayer::~VoicePlayer() { unload(); }

void VoicePlayer::setMessageId(qint64 id) {
  if (id == messageId_) return;
  messageId_ = id;
  emit messageIdChanged();
}

void VoicePlayer::setUrl(const QUrl& url) {
  pause();
  unload();
  const bool changed = url != url_;
  url_ = url;
  setPosition(0, 0);
  emit durationChanged();
  if (changed) emit urlChanged();
}

QString VoicePlayer::rateLabel() const { return voiceRateLabel(rate_); }

bool VoicePlayer::ensureLoaded() {
  if (pipeline_) return true;
  if (!url_.isLocalFile() || !QFile::exists(url_.toLocalFile()) || !ensureGStreamer()) {
    return false;
  }
  QString sinkDescription = sink_;
  if (sinkDescription.isEmpty()) {
    if (AudioRoutes* routes = AudioRoutes::ofApplication()) sinkDescription = routes->sink();
  }
  GstElementPtr playbin = owned(gst_element_factory_make("playbin", nullptr));
  GstElement* tempo = gst_element_factory_make("scaletempo", nullptr);
  GError* error = nullptr;
  GstElement* sink =
      gst_parse_bin_from_description(sinkDescription.toUtf8().constData(), TRUE, &error);
  if (error) g_error_free(error);
  if (!playbin || !tempo || !sink) {
    if (tempo) gst_object_unref(gst_object_ref_sink(tempo));
    if (sink) gst_object_unref(gst_object_ref_sink(sink));
    return false;
  }
  g_object_set(playbin.get(), "uri", url_.toEncoded().constData(), "audio-filter", tempo,
               "audio-sink", sink, "flags", kAudioOnly, nullptr);

  const quint64 generation = ++generation_;
  GstBus* bus = gst_element_get_bus(playbin.get());
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS) return GST_BUS_PASS;
        const auto* relay = static_cast<const PlaybackRelay*>(data);
        VoicePlayer* owner = relay->owner;
        const quint64 relayed = relay->generation;
        QMetaObject::invokeMethod(
            owner, [owner, relayed] { owner->ended(relayed); }, Qt::QueuedConnection);
        return GST_BUS_DROP;
      },
      new PlaybackRelay{this, generation},
      [](gpointer data) { delete static_cast<PlaybackRelay*>(data); });
  gst_object_unref(bus);

  gst_element_set_state(playbin.get(), GST_STATE_PAUSED);
  if (gst_element_get_state(playbin.get(), nullptr, nullptr, kLoadWait) !=
      GST_STATE_CHANGE_SUCCESS) {
    shutDown(playbin.get());
    return false;
  }
  gint64 length = 0;
  duration_ = gst_element_query_duration(playbin.get(), GST_FORMAT_TIME, &length) && length > 0
                  ? asSeconds(length)
                  : 0;
  pipeline_ = std::move(playbin);
  if (rate_ != 1.0F) seekTo(0);
  emit durationChanged();
  return true;
}

void VoicePlayer::unload() {
  ++generation_;
  ticker_.stop();
  if (!pipeline_) return;
  shutDown(pipeline_.get());
  pipeline_.reset();
  duration_ = 0;
}

void VoicePlayer::play() {
  if (!ensureLoaded()) {
    if (url_.isEmpty()) emit playWithoutFile();
    return;
  }
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->makeActive(this);
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  if (!isPlaying_) {
    isPlaying_ = true;
    emit isPlayingChanged();
  }
  ticker_.start();
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::pause() {
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (isPlaying_) {
    isPlaying_ = false;
    emit isPlayingChanged();
  }
  ticker_.stop();
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::toggle() {
  if (isPlaying_) {
    pause();
  } else {
    play();
  }
}

void VoicePlayer::seek(double fraction) {
  if (!ensureLoaded()) return;
  const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  const double target = duration_ * clamped;
  seekTo(target);
  setPosition(clamped, target);
}

void VoicePlayer::cycleRate() { setRate(nextVoiceRate(rate_)); }

void VoicePlayer::setRate(float rate) {
  if (!(rate > 0)) return;  // a rate seek of 0 or less would stop or reverse
  const bool changed = rate != rate_;
  rate_ = rate;
  if (pipeline_) seekTo(position());
  if (changed) emit rateChanged();
}

double VoicePlayer::position() const {
  gint64 at = 0;
  if (!pipeline_ || !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &at) || at < 0) {
    return elapsed_;
  }
  return asSeconds(at);
}

bool VoicePlayer::seekTo(double secondsFromStart) {
  if (!pipeline_) return false;
  const auto at = static_cast<gint64>(std::max(secondsFromStart, 0.0) * GST_SECOND);
  return gst_element_seek(pipeline_.get(), rate_, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

void VoicePlayer::setPosition(double progress, double elapsed) {
  if (progress != progress_) {
    progress_ = progress;
    emit progressChanged();
  }
  if (elapsed != elapsed_) {
    elapsed_ = elapsed;
    emit elapsedChanged();
  }
}

void VoicePlayer::tickNow() {
  if (!pipeline_ || duration_ <= 0) return;
  const double at = std::clamp(position(), 0.0, duration_);
  setPosition(at / duration_, at);
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::ended(quint64 generation) {
  if (generation != generation_ || !pipeline_) return;
  if (isPlaying_) {
    isPlaying_ = false;
    emit isPlayingChanged();
  }
  if (progress_ != 1.0) {
    progress_ = 1.0;
    emit progressChanged();
  }
  ticker_.stop();
  // Back to the start, paused, so that the next play() plays it again.
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  seekTo(0);
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->finished(this);
}

}  // namespace tavrin_app
