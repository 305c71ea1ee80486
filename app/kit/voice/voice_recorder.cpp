#include <gst/gst.h>

#include "voice/voice_recorder.hpp"

#include <QFile>
#include <QUrl>
#include <chrono>

#include "media/private_folder.hpp"
#include "voice/voice_format.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace {

// What the bus handler needs on the streaming thread: whom to tell and which
// recording it belongs to, so that a late reading never reaches the next one.
struct MeterRelay {
  VoiceRecorder* owner;
  quint64 generation;
};

constexpr GstClockTime kMeterInterval = GST_SECOND / 30;
constexpr GstClockTime kStopWait = 3 * GST_SECOND;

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

}  // namespace

VoiceRecorder::VoiceRecorder(QObject* parent) : VoiceRecorder(systemClock(), parent) {}

VoiceRecorder::VoiceRecorder(std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

VoiceRecorder::~VoiceRecorder() { releasePipeline(); }

QString VoiceRecorder::startFailedText() {
  return QStringLiteral("Aufnahme konnte nicht gestartet werden.");
}

QString VoiceRecorder::accessDeniedText() {
  return QStringLiteral(
      "Ohne Mikrofonzugriff geht keine Sprachnachricht. Zugriff in den Systemeinstellungen "
      "erlauben.");
}

QString VoiceRecorder::pipelineDescription() const {
  QString source = source_;
  if (source.isEmpty()) {
    if (AudioRoutes* routes = AudioRoutes::ofApplication()) source = routes->source();
  }
  const QString encoder = aacEncoder();
  if (source.isEmpty() || encoder.isEmpty()) return {};
  return QStringLiteral(
             "%1 ! audioconvert ! audioresample ! audio/x-raw,rate=22050,channels=1 ! "
             "level name=meter interval=%2 post-messages=true ! audioconvert ! "
             "%3 bitrate=24000 ! mp4mux ! filesink name=file")
      .arg(source)
      .arg(kMeterInterval)
      .arg(encoder);
}

std::optional<VoiceRecorderError> VoiceRecorder::start() {
  if (isRecording_) return std::nullopt;
  const VoiceRecorderError failed{startFailedText(), false};
  if (!ensureGStreamer()) return failed;
  const QString description = pipelineDescription();
  if (description.isEmpty()) return failed;
  PrivateFolder* folder = PrivateFolder::ofApplication();
  if (!folder || !folder->isUsable()) return failed;
  auto file = folder->createTemporaryFile(QStringLiteral(".m4a"));
  if (!file) return failed;
  const QString path = file->path;
  auto discard = [&path] { QFile::remove(path); };

  auto pipeline = parsePipeline(description);
  if (!pipeline) {
    discard();
    return failed;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline->get()), "file");
  g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
  gst_object_unref(sink);

  const quint64 generation = ++generation_;
  GstBus* bus = gst_element_get_bus(pipeline->get());
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return GST_BUS_PASS;
        const GstStructure* structure = gst_message_get_structure(message);
        if (!structure || !gst_structure_has_name(structure, "level")) return GST_BUS_PASS;
        const auto* relay = static_cast<const MeterRelay*>(data);
        if (const auto rms = firstChannelRms(structure)) {
          VoiceRecorder* owner = relay->owner;
          const quint64 relayed = relay->generation;
          const double decibels = *rms;
          QMetaObject::invokeMethod(
              owner, [owner, relayed, decibels] { owner->tick(relayed, decibels); },
              Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
      },
      new MeterRelay{this, generation},
      [](gpointer data) { delete static_cast<MeterRelay*>(data); });
  gst_object_unref(bus);

  // A source that cannot open its device fails here; a live one reports that
  // it will not preroll, which is its success.
  const GstStateChangeReturn change = gst_element_set_state(pipeline->get(), GST_STATE_PLAYING);
  const GstStateChangeReturn settled =
      change == GST_STATE_CHANGE_FAILURE
          ? change
          : gst_element_get_state(pipeline->get(), nullptr, nullptr, 2 * GST_SECOND);
  if (settled == GST_STATE_CHANGE_FAILURE) {
    shutDown(pipeline->get());
    discard();
    return VoiceRecorderError{accessDeniedText(), true};
  }

  pipeline_ = std::move(*pipeline);
  path_ = path;
  startedAt_ = clock_->now();
  elapsed_ = 0;
  allLevels_.clear();
  liveLevels_.clear();
  isRecording_ = true;
  emit elapsedChanged();
  emit liveLevelsChanged();
  emit isRecordingChanged();
  return std::nullopt;
}

void VoiceRecorder::tick(quint64 generation, double decibels) {
  if (!isRecording_ || generation != generation_) return;
  const float level = levelFromDecibels(decibels);
  allLevels_.push_back(level);
  liveLevels_.append(level);
  while (liveLevels_.size() > kLiveLevels) liveLevels_.removeFirst();
  elapsed_ = std::chrono::duration<double>(clock_->now() - startedAt_).count();
  emit liveLevelsChanged();
  emit elapsedChanged();
}

std::optional<VoiceRecording> VoiceRecorder::stop() {
  if (!isRecording_ || !pipeline_) return std::nullopt;
  // The muxer writes its index on end of stream; the file is whole only then.
  gst_element_send_event(pipeline_.get(), gst_event_new_eos());
  GstBus* bus = gst_element_get_bus(pipeline_.get());
  if (GstMessage* message = gst_bus_timed_pop_filtered(
          bus, kStopWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  releasePipeline();

  VoiceRecording recording{path_, {}, elapsed_};
  const std::vector<float> levels = std::move(allLevels_);
  reset();
  const auto bytes = binding::audioReducePeaks(levels, kWaveformBars);
  recording.waveform =
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return recording;
}

void VoiceRecorder::cancel() {
  const bool hadFile = pipeline_ != nullptr;
  releasePipeline();
  if (hadFile) QFile::remove(path_);
  reset();
}

void VoiceRecorder::releasePipeline() {
  if (!pipeline_) return;
  shutDown(pipeline_.get());
  pipeline_.reset();
}

void VoiceRecorder::reset() {
  // Readings still on their way belong to the recording that just ended.
  ++generation_;
  path_.clear();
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

QVariantMap VoiceRecorder::stopRecording() {
  const auto recording = stop();
  if (!recording) return {};
  return {{QStringLiteral("path"), recording->path},
          {QStringLiteral("url"), QUrl::fromLocalFile(recording->path)},
          {QStringLiteral("waveform"), recording->waveform},
          {QStringLiteral("duration"), recording->duration}};
}

}  // namespace tavrin_app
