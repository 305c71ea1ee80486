#include <gst/gst.h>

#include "voice/voice_recorder.hpp"

#include <QFile>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "media/private_folder.hpp"
#include "tasks/core_task.hpp"
#include "tasks/serial_lane.hpp"
#include "voice/voice_format.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

bool sourceRefusedAccess(const GError* error) {
  return error && error->domain == GST_RESOURCE_ERROR &&
         error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED;
}

// One recording as its lane and the streaming threads see it. The pipeline
// is touched on the lane only; the bus tells the lane through the flags.
struct LaneRecording {
  explicit LaneRecording(QString file) : path(std::move(file)) {}

  const QString path;
  GstElementPtr pipeline;
  std::mutex mutex;
  std::condition_variable settled;
  bool ended = false;    // end of stream reached the bus: the file is whole
  bool broke = false;    // an error reached the bus
  bool refused = false;  // the first error said access was refused
};

// What the bus handler needs on the streaming threads: whom to tell, which
// recording it belongs to (a late reading never reaches the next one), and
// the recording's flags (held weakly: the pipeline holds the relay).
struct MeterRelay {
  QPointer<VoiceRecorder> owner;
  quint64 generation;
  std::weak_ptr<LaneRecording> recording;

  static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);
  static void release(gpointer data) { delete static_cast<MeterRelay*>(data); }
};

namespace {

constexpr GstClockTime kMeterInterval = GST_SECOND / 30;
constexpr GstClockTime kStartWait = 2 * GST_SECOND;
constexpr std::chrono::seconds kEndOfStreamWait{3};

std::optional<double> firstChannelRms(const GstStructure* structure) {
  const GValue* value = gst_structure_get_value(structure, "rms");
  if (!value || !G_VALUE_HOLDS_BOXED(value)) return std::nullopt;
  // The level element still reports its channels as a GValueArray.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const auto* channels = static_cast<const GValueArray*>(g_value_get_boxed(value));
  if (!channels || channels->n_values == 0) return std::nullopt;
  const GValue* first = g_value_array_get_nth(const_cast<GValueArray*>(channels), 0);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!first || !G_VALUE_HOLDS_DOUBLE(first)) return std::nullopt;
  return g_value_get_double(first);
}

// A finished file on its way to the main thread: deleted unless the
// recorder takes it (it may be gone by then).
class UnclaimedRecording {
 public:
  explicit UnclaimedRecording(QString path) : path_(std::move(path)) {}
  UnclaimedRecording(const UnclaimedRecording&) = delete;
  UnclaimedRecording& operator=(const UnclaimedRecording&) = delete;
  ~UnclaimedRecording() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  QString take() { return std::exchange(path_, QString()); }

 private:
  QString path_;
};

QString recordingDescription(const QString& source, const QString& encoder) {
  return QStringLiteral(
             "%1 ! audioconvert ! audioresample ! audio/x-raw,rate=22050,channels=1 ! "
             "level name=meter interval=%2 post-messages=true ! audioconvert ! "
             "%3 bitrate=24000 ! mp4mux ! filesink name=file")
      .arg(source)
      .arg(kMeterInterval)
      .arg(encoder);
}

// Lane only: brings the pipeline down and releases it (or keeps it, when it
// would not go down in time).
void closeRecording(LaneRecording& recording) {
  if (!recording.pipeline) return;
  if (!shutDown(recording.pipeline.get())) {
    (void)recording.pipeline.release();
    return;
  }
  recording.pipeline.reset();
}

// Lane only: builds the pipeline and starts the source. Nothing on success.
std::optional<VoiceRecorderError> openRecording(const std::shared_ptr<LaneRecording>& recording,
                                                const QString& source, MeterRelay relay) {
  const VoiceRecorderError failed{VoiceRecorder::startFailedText(), false};
  const QString encoder = aacEncoder();
  if (source.isEmpty() || encoder.isEmpty()) return failed;
  auto pipeline = parsePipeline(recordingDescription(source, encoder));
  if (!pipeline) return failed;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline->get()), "file");
  g_object_set(sink, "location", QFile::encodeName(recording->path).constData(), nullptr);
  gst_object_unref(sink);
  GstBus* bus = gst_element_get_bus(pipeline->get());
  gst_bus_set_sync_handler(bus, MeterRelay::busMessage, new MeterRelay(std::move(relay)),
                           MeterRelay::release);
  gst_object_unref(bus);
  recording->pipeline = std::move(*pipeline);

  // A source that cannot open its device fails here; a live one reports that
  // it will not preroll, which is its success.
  GstElement* element = recording->pipeline.get();
  const GstStateChangeReturn change = gst_element_set_state(element, GST_STATE_PLAYING);
  const GstStateChangeReturn settled =
      change == GST_STATE_CHANGE_FAILURE
          ? change
          : gst_element_get_state(element, nullptr, nullptr, kStartWait);
  bool broke = false;
  bool refused = false;
  {
    std::lock_guard lock(recording->mutex);
    broke = recording->broke;
    refused = recording->refused;
  }
  if (settled == GST_STATE_CHANGE_FAILURE || settled == GST_STATE_CHANGE_ASYNC || broke) {
    closeRecording(*recording);
    // No microphone, a sound server that is down: not a refusal to point
    // the user to the settings for.
    return refused ? VoiceRecorderError{VoiceRecorder::accessDeniedText(), true} : failed;
  }
  return std::nullopt;
}

// Lane only: ends the recording with an end of stream, so that the muxer
// writes its index; true when the file is whole. A recording that did not
// end in time or broke is no file: it is deleted.
bool finishRecording(LaneRecording& recording) {
  bool whole = false;
  if (GstElement* element = recording.pipeline.get()) {
    bool ended = false;
    {
      std::lock_guard lock(recording.mutex);
      ended = recording.ended;
    }
    if (!ended) gst_element_send_event(element, gst_event_new_eos());
    std::unique_lock lock(recording.mutex);
    recording.settled.wait_for(lock, kEndOfStreamWait,
                               [&recording] { return recording.ended || recording.broke; });
    whole = recording.ended && !recording.broke;
  }
  closeRecording(recording);
  if (!whole) QFile::remove(recording.path);
  return whole;
}

QByteArray waveformOf(const std::vector<float>& levels) {
  const auto bytes = binding::audioReducePeaks(levels, VoiceRecorder::kWaveformBars);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// Runs on a streaming thread. Nobody reads the bus: every message ends here.
GstBusSyncReply MeterRelay::busMessage(GstBus*, GstMessage* message, gpointer data) {
  const auto* relay = static_cast<const MeterRelay*>(data);
  const auto mark = [relay](bool LaneRecording::*flag) {
    if (auto recording = relay->recording.lock()) {
      std::lock_guard lock(recording->mutex);
      recording.get()->*flag = true;
      recording->settled.notify_all();
    }
  };
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT: {
      const GstStructure* structure = gst_message_get_structure(message);
      if (!structure || !gst_structure_has_name(structure, "level")) break;
      if (const auto rms = firstChannelRms(structure)) {
        publishToMain(relay->owner,
                      [generation = relay->generation, decibels = *rms](VoiceRecorder& owner) {
                        owner.tick(generation, decibels);
                      });
      }
      break;
    }
    case GST_MESSAGE_EOS: mark(&LaneRecording::ended); break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      if (auto recording = relay->recording.lock(); recording && sourceRefusedAccess(error)) {
        std::lock_guard lock(recording->mutex);
        if (!recording->broke) recording->refused = true;
      }
      if (error) g_error_free(error);
      mark(&LaneRecording::broke);
      publishToMain(relay->owner, [generation = relay->generation](VoiceRecorder& owner) {
        owner.pipelineFailed(generation);
      });
      break;
    }
    default: break;
  }
  return GST_BUS_DROP;
}

VoiceRecorder::VoiceRecorder(QObject* parent) : VoiceRecorder(systemClock(), parent) {}

VoiceRecorder::VoiceRecorder(std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), lane_(newPipelineLane()) {}

// Nothing here waits: a running recording goes down on the lane and its
// file with it; a recording still kept is the recorder's to delete.
VoiceRecorder::~VoiceRecorder() {
  discardRunning();
  if (kept_) QFile::remove(*kept_);
}

QString VoiceRecorder::startFailedText() {
  return QStringLiteral("Aufnahme konnte nicht gestartet werden.");
}

QString VoiceRecorder::accessDeniedText() {
  return QStringLiteral(
      "Ohne Mikrofonzugriff geht keine Sprachnachricht. Zugriff in den Systemeinstellungen "
      "erlauben.");
}

QString VoiceRecorder::sourceDescription() const {
  if (!source_.isEmpty()) return source_;
  AudioRoutes* routes = AudioRoutes::ofApplication();
  return routes ? routes->source() : QString();
}

std::optional<VoiceRecorderError> VoiceRecorder::start() {
  if (isRecording_) return std::nullopt;
  const VoiceRecorderError failed{startFailedText(), false};
  PrivateFolder* folder = PrivateFolder::ofApplication();
  if (!folder || !folder->isUsable()) return failed;
  auto file = folder->createTemporaryFile(QStringLiteral(".m4a"));
  if (!file) return failed;

  auto recording = std::make_shared<LaneRecording>(file->path);
  const quint64 generation = ++generation_;
  MeterRelay relay{QPointer<VoiceRecorder>(this), generation, recording};
  lane_->post([recording, relay, source = sourceDescription()] {
    auto error = openRecording(recording, source, relay);
    if (error) QFile::remove(recording->path);
    publishToMain(relay.owner, [generation = relay.generation,
                                error = std::move(error)](VoiceRecorder& owner) mutable {
      owner.opened(generation, std::move(error));
    });
  });

  running_ = std::move(recording);
  opened_ = false;
  startedAt_.reset();
  elapsed_ = 0;
  allLevels_.clear();
  liveLevels_.clear();
  isRecording_ = true;
  emit elapsedChanged();
  emit liveLevelsChanged();
  emit isRecordingChanged();
  return std::nullopt;
}

void VoiceRecorder::opened(quint64 generation, std::optional<VoiceRecorderError> error) {
  // Stopped or cancelled meanwhile: the lane has dealt with it since.
  if (generation != generation_ || !isRecording_) return;
  if (!error) {
    opened_ = true;
    // The first start loads GStreamer: the clock runs from when the source
    // does.
    if (!startedAt_) startedAt_ = clock_->now();
    return;
  }
  running_.reset();  // the lane has taken it down and deleted its file
  reset();
  emit failed(error->text);
}

void VoiceRecorder::tick(quint64 generation, double decibels) {
  if (!isRecording_ || generation != generation_) return;
  if (!startedAt_) startedAt_ = clock_->now();
  const float level = levelFromDecibels(decibels);
  allLevels_.push_back(level);
  liveLevels_.append(level);
  while (liveLevels_.size() > kLiveLevels) liveLevels_.removeFirst();
  elapsed_ = std::chrono::duration<double>(clock_->now() - *startedAt_).count();
  emit liveLevelsChanged();
  emit elapsedChanged();
}

// The source failed while recording (device gone, disk full): the
// recording ends at once. Before the source has opened, the start reports.
void VoiceRecorder::pipelineFailed(quint64 generation) {
  if (generation != generation_ || !isRecording_ || !opened_) return;
  discardRunning();
  reset();
  emit failed(startFailedText());
}

void VoiceRecorder::stop(Completion done) {
  if (!isRecording_ || !running_) {
    done(std::nullopt);
    return;
  }
  auto recording = std::exchange(running_, nullptr);
  const double duration = elapsed_;
  std::vector<float> levels = std::move(allLevels_);
  reset();
  lane_->post([recording = std::move(recording), owner = QPointer<VoiceRecorder>(this), duration,
               levels = std::move(levels), done = std::move(done)]() mutable {
    const bool whole = finishRecording(*recording);
    auto file = std::make_shared<UnclaimedRecording>(whole ? recording->path : QString());
    publishToMain(owner, [file, whole, duration, levels = std::move(levels),
                          done = std::move(done)](VoiceRecorder& recorder) {
      std::optional<VoiceRecording> result;
      if (whole) result = VoiceRecording{file->take(), waveformOf(levels), duration};
      recorder.finished(std::move(result), done);
    });
  });
}

void VoiceRecorder::finished(std::optional<VoiceRecording> recording, const Completion& done) {
  if (recording) {
    // A newer recording replaces one the caller never took.
    if (kept_ && *kept_ != recording->path) QFile::remove(*kept_);
    kept_ = recording->path;
  }
  const QPointer<VoiceRecorder> alive(this);
  const bool whole = recording.has_value();
  done(std::move(recording));
  if (alive && !whole) emit failed(startFailedText());
}

void VoiceRecorder::cancel() {
  discardRunning();
  reset();
}

void VoiceRecorder::discardRunning() {
  auto recording = std::exchange(running_, nullptr);
  if (!recording) return;
  lane_->post([recording = std::move(recording)] {
    closeRecording(*recording);
    QFile::remove(recording->path);
  });
}

void VoiceRecorder::releaseRecording() { kept_.reset(); }

void VoiceRecorder::discardRecording() {
  if (kept_) QFile::remove(*kept_);
  kept_.reset();
}

void VoiceRecorder::reset() {
  // Readings still on their way belong to the recording that just ended.
  ++generation_;
  opened_ = false;
  const bool wasRecording = isRecording_;
  isRecording_ = false;
  elapsed_ = 0;
  liveLevels_.clear();
  allLevels_.clear();
  if (wasRecording) emit isRecordingChanged();
  emit elapsedChanged();
  emit liveLevelsChanged();
}

QString VoiceRecorder::startRecording() {
  const auto error = start();
  return error ? error->text : QString();
}

void VoiceRecorder::stopRecording() {
  stop([this](std::optional<VoiceRecording> recording) {
    if (!recording) {
      emit stopped({});
      return;
    }
    emit stopped({{QStringLiteral("path"), recording->path},
                  {QStringLiteral("url"), QUrl::fromLocalFile(recording->path)},
                  {QStringLiteral("waveform"), recording->waveform},
                  {QStringLiteral("duration"), recording->duration}});
  });
}

}  // namespace tavrin_app
