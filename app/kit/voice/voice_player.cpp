/*
 * Plays one local file through a GStreamer pipeline that is built, steered and torn down on a
 * serial lane, while the player's own state stays on the main thread. play() and seek() load on
 * demand: ensureLoaded() posts the opening, loaded() takes the outcome and then carries out a seek
 * or play that was waiting. Steps go to the lane in order and share one pipeline holder. Answers
 * come back through publishToMain() with the generation they were made for. Loading and unloading
 * both raise generation_, so an answer for an earlier loading is dropped.
 */
#include <gst/gst.h>

#include "voice/voice_player.hpp"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "tasks/core_task.hpp"
#include "tasks/serial_lane.hpp"

#include "voice/voice_coordinator.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {

// What the bus handler needs on the streaming threads: whom to tell and which
// loading of the file it belongs to, so that a late end never reaches the
// next one.
struct PlaybackRelay {
  QPointer<VoicePlayer> owner;
  quint64 generation;

  static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);
  // The bus calls this when the handler goes, so the relay lives as long as a streaming thread can
  // reach it.
  static void release(gpointer data) { delete static_cast<PlaybackRelay*>(data); }
};

namespace {

// Integer division: 1000 / 15 gives 66 ms, slightly more than 15 ticks a second.
constexpr int kTickMs = 1000 / 15;
constexpr GstClockTime kLoadWait = 5 * GST_SECOND;
// playbin's flags: audio only, volume in software.
constexpr guint kAudioOnly = 0x02 | 0x10;

double asSeconds(gint64 nanoseconds) { return static_cast<double>(nanoseconds) / GST_SECOND; }

// The flush discards audio already queued, so the new place is heard without delay. A negative
// start counts as 0; 1.5 seconds becomes 1,500,000,000 ns. The rate is part of the seek, so each
// caller has to pass the current one.
bool seekPipeline(GstElement* pipeline, float rate, double secondsFromStart) {
  const auto at = static_cast<gint64>(std::max(secondsFromStart, 0.0) * GST_SECOND);
  return gst_element_seek(pipeline, rate, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

// Lane only: a playbin for `uri`, prerolled (paused at the start, at
// `rate`), and the file's length; nothing when it cannot be played.
std::optional<double> openPlayback(GstElementPtr& into, const QByteArray& uri,
                                   const QString& sinkDescription, float rate,
                                   const PlaybackRelay& relay) {
  if (!ensureGStreamer()) return std::nullopt;
  GstElementPtr playbin = owned(gst_element_factory_make("playbin", nullptr));
  GstElement* tempo = gst_element_factory_make("scaletempo", nullptr);
  GError* error = nullptr;
  GstElement* sink =
      gst_parse_bin_from_description(sinkDescription.toUtf8().constData(), TRUE, &error);
  // The error is only freed; whether the sink exists decides below.
  if (error) g_error_free(error);
  if (!playbin || !tempo || !sink) {
    // Fresh elements carry a floating reference that nobody owns. Sinking it first makes the unref
    // free the element.
    if (tempo) gst_object_unref(gst_object_ref_sink(tempo));
    if (sink) gst_object_unref(gst_object_ref_sink(sink));
    return std::nullopt;
  }
  // From here on playbin owns the filter and the sink, and they go down with it.
  g_object_set(playbin.get(), "uri", uri.constData(), "audio-filter", tempo, "audio-sink", sink,
               "flags", kAudioOnly, nullptr);
  GstBus* bus = gst_element_get_bus(playbin.get());
  // Set before the state change, so that an error during preroll already reaches the handler. It
  // gets a heap copy because `relay` ends with the caller.
  gst_bus_set_sync_handler(bus, PlaybackRelay::busMessage, new PlaybackRelay(relay),
                           PlaybackRelay::release);
  gst_object_unref(bus);

  gst_element_set_state(playbin.get(), GST_STATE_PAUSED);
  // A timeout leaves the change pending and counts as a failure too. Success means the audio is
  // prerolled, which the length query and the seek below rely on.
  if (gst_element_get_state(playbin.get(), nullptr, nullptr, kLoadWait) !=
      GST_STATE_CHANGE_SUCCESS) {
    // An element that would not go down is leaked on purpose, since an element still running must
    // not be destroyed.
    if (!shutDown(playbin.get())) (void)playbin.release();
    return std::nullopt;
  }
  gint64 length = 0;
  const double duration =
      gst_element_query_duration(playbin.get(), GST_FORMAT_TIME, &length) && length > 0
          ? asSeconds(length)
          : 0;
  if (rate != 1.0F) seekPipeline(playbin.get(), rate, 0);
  // Handed over only on success: after a failure the holder stays empty and later lane steps skip
  // it.
  into = std::move(playbin);
  return duration;
}

}  // namespace

// Runs on a streaming thread; nobody reads the bus, every message ends here.
GstBusSyncReply PlaybackRelay::busMessage(GstBus*, GstMessage* message, gpointer data) {
  const auto* relay = static_cast<const PlaybackRelay*>(data);
  const auto type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
    // The generation is copied into the closure, because the relay may be freed before the main
    // thread runs it.
    publishToMain(relay->owner, [generation = relay->generation,
                                 failed = type == GST_MESSAGE_ERROR](VoicePlayer& owner) {
      if (failed) {
        owner.broke(generation);
      } else {
        owner.ended(generation);
      }
    });
  }
  return GST_BUS_DROP;
}

VoicePlayer::VoicePlayer(QObject* parent) : VoicePlayer(0, QUrl(), parent) {}

VoicePlayer::VoicePlayer(qint64 messageId, const QUrl& url, QObject* parent)
    : QObject(parent), messageId_(messageId), url_(url), lane_(newPipelineLane()) {
  ticker_.setInterval(kTickMs);
  connect(&ticker_, &QTimer::timeout, this, &VoicePlayer::tickNow);
}

// The pipeline goes down on the lane; nothing here waits for it.
VoicePlayer::~VoicePlayer() { unload(); }

void VoicePlayer::setMessageId(qint64 id) {
  if (id == messageId_) return;
  messageId_ = id;
  emit messageIdChanged();
}

// pause() has to come first: unload() does not touch isPlaying_, so it alone would leave the
// player marked as playing. The same URL set again still drops the loaded audio.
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

// The step runs on the lane with the loaded pipeline (none once it is gone).
template <class Step>
void VoicePlayer::onLane(Step step) {
  // No holder means nothing was loaded; an empty holder, checked on the lane, means the opening
  // failed or the teardown has run. The step keeps its own share of the holder, so unload() cannot
  // pull it away.
  if (!pipeline_) return;
  lane_->post([pipeline = pipeline_, step = std::move(step)] {
    if (*pipeline) step(pipeline->get());
  });
}

// True means loaded or still loading, so callers must look at load_ before they touch the
// pipeline.
bool VoicePlayer::ensureLoaded() {
  if (load_ != Load::unloaded) return true;
  if (!url_.isLocalFile() || !QFile::exists(url_.toLocalFile())) return false;
  QString sinkDescription = sink_;
  if (sinkDescription.isEmpty()) {
    if (AudioRoutes* routes = AudioRoutes::ofApplication()) sinkDescription = routes->sink();
  }
  load_ = Load::loading;
  pipeline_ = std::make_shared<GstElementPtr>();
  const PlaybackRelay relay{QPointer<VoicePlayer>(this), ++generation_};
  lane_->post([pipeline = pipeline_, relay, uri = url_.toEncoded(), sinkDescription, rate = rate_] {
    auto duration = openPlayback(*pipeline, uri, sinkDescription, rate, relay);
    publishToMain(relay.owner, [generation = relay.generation, duration](VoicePlayer& owner) {
      owner.loaded(generation, duration);
    });
  });
  return true;
}

void VoicePlayer::loaded(quint64 generation, std::optional<double> duration) {
  // Example: loading 1 is under way, setUrl() raises the generation to 2 and the next play() loads
  // as 3. The outcome of 1 arrives late and is ignored.
  if (generation != generation_ || load_ != Load::loading) return;
  if (!duration) {
    // A file that cannot be played leaves everything as it was.
    pipeline_.reset();
    load_ = Load::unloaded;
    wantsPlay_ = false;
    pendingFraction_.reset();
    return;
  }
  load_ = Load::loaded;
  duration_ = *duration;
  emit durationChanged();
  // The seek goes to the lane before the play, so the sound starts at the requested place. It
  // needs duration_, which is set above.
  if (const auto fraction = std::exchange(pendingFraction_, std::nullopt)) applyFraction(*fraction);
  if (std::exchange(wantsPlay_, false)) startPlaying();
}

void VoicePlayer::unload() {
  ++generation_;
  ticker_.stop();
  // positionRead() drops an outdated answer before it clears this flag. Left set, it would block
  // all readings of the next loading.
  reading_ = false;
  wantsPlay_ = false;
  pendingFraction_.reset();
  load_ = Load::unloaded;
  duration_ = 0;
  if (auto pipeline = std::exchange(pipeline_, nullptr)) {
    lane_->post([pipeline] {
      if (*pipeline && !shutDown(pipeline->get())) (void)pipeline->release();
      pipeline->reset();
    });
  }
}

void VoicePlayer::play() {
  if (!ensureLoaded()) {
    // Only an empty URL is announced; a URL whose file is missing fails silently.
    if (url_.isEmpty()) emit playWithoutFile();
    return;
  }
  if (load_ == Load::loading) {
    wantsPlay_ = true;
    return;
  }
  startPlaying();
}

void VoicePlayer::startPlaying() {
  // Made active before the sound starts, so that two messages do not overlap.
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->makeActive(this);
  onLane([](GstElement* pipeline) { gst_element_set_state(pipeline, GST_STATE_PLAYING); });
  if (!isPlaying_) {
    isPlaying_ = true;
    emit isPlayingChanged();
  }
  ticker_.start();
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::pause() {
  // Withdraws a play that waits for the loading. The loading itself goes on and ends paused, which
  // is why no lane step is needed in that state.
  wantsPlay_ = false;
  if (load_ == Load::loaded) {
    onLane([](GstElement* pipeline) { gst_element_set_state(pipeline, GST_STATE_PAUSED); });
  }
  if (isPlaying_) {
    isPlaying_ = false;
    emit isPlayingChanged();
  }
  ticker_.stop();
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::toggle() {
  if (isPlaying_ || isStarting()) {
    pause();
  } else {
    play();
  }
}

void VoicePlayer::seek(double fraction) {
  if (!ensureLoaded()) return;
  // The comparison also turns NaN into 0; 1.7 becomes 1.0.
  const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  if (load_ == Load::loading) {
    pendingFraction_ = clamped;
    return;
  }
  applyFraction(clamped);
}

// With 40 seconds loaded, 0.25 seeks to 10. The position is published at once, as no tick would do
// so while paused.
void VoicePlayer::applyFraction(double fraction) {
  const double target = duration_ * fraction;
  seekTo(target);
  setPosition(fraction, target);
}

void VoicePlayer::cycleRate() { setRate(nextVoiceRate(rate_)); }

void VoicePlayer::setRate(float rate) {
  // Written as a negation so that NaN is turned away as well.
  if (!(rate > 0)) return;  // a rate seek of 0 or less would stop or reverse
  const bool changed = rate != rate_;
  rate_ = rate;
  if (load_ == Load::loaded) seekTo(elapsed_);
  if (changed) emit rateChanged();
}

void VoicePlayer::seekTo(double secondsFromStart) {
  onLane([rate = rate_, secondsFromStart](GstElement* pipeline) {
    seekPipeline(pipeline, rate, secondsFromStart);
  });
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

// One reading at a time: a lane that is busy does not pile them up.
void VoicePlayer::tickNow() {
  if (load_ != Load::loaded || reading_) return;
  reading_ = true;
  lane_->post([pipeline = pipeline_, owner = QPointer<VoicePlayer>(this),
               generation = generation_] {
    std::optional<double> seconds;
    gint64 at = 0;
    // A failed query still sends an answer, without a value, because positionRead() has to clear
    // reading_.
    if (*pipeline && gst_element_query_position(pipeline->get(), GST_FORMAT_TIME, &at) && at >= 0)
      seconds = asSeconds(at);
    publishToMain(owner, [generation, seconds](VoicePlayer& player) {
      player.positionRead(generation, seconds);
    });
  });
}

void VoicePlayer::positionRead(quint64 generation, std::optional<double> seconds) {
  if (generation != generation_) return;
  reading_ = false;
  // An answer that arrives after a pause must not move the position. The check on duration_ also
  // guards the division; with 12 seconds loaded, a reading of 12.03 is clamped to 12 and gives
  // progress 1.
  if (!seconds || !isPlaying_ || duration_ <= 0) return;
  const double at = std::clamp(*seconds, 0.0, duration_);
  setPosition(at / duration_, at);
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

void VoicePlayer::ended(quint64 generation) {
  if (generation != generation_ || load_ != Load::loaded) return;
  if (isPlaying_) {
    isPlaying_ = false;
    emit isPlayingChanged();
  }
  // The last reading usually falls short of the end, so the progress is completed here.
  if (progress_ != 1.0) {
    progress_ = 1.0;
    emit progressChanged();
  }
  ticker_.stop();
  // Back to the start, paused, so that the next play() plays it again.
  onLane([rate = rate_](GstElement* pipeline) {
    // Paused first, so that the start is not heard after the seek. The flush also lifts the
    // end-of-stream state, without which playing again would stay silent.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    seekPipeline(pipeline, rate, 0);
  });
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->finished(this);
}

// The file broke off mid-way (unreadable, the sound device went away): the
// player stops and loads the file anew on the next play.
void VoicePlayer::broke(quint64 generation) {
  // An error during loading passes as well: unload() then raises the generation, and a failed
  // outcome arriving afterwards is ignored by loaded().
  if (generation != generation_) return;
  const bool wasPlaying = isPlaying_;
  // Unloaded before any signal goes out, so a listener that calls play() starts a new loading
  // instead of using the broken pipeline.
  unload();
  if (wasPlaying) {
    isPlaying_ = false;
    emit isPlayingChanged();
  }
  emit durationChanged();
  if (auto* coordinator = VoicePlaybackCoordinator::shared()) coordinator->updateNowPlaying(this);
}

}  // namespace tavrin_app
