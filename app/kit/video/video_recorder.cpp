#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "video/video_recorder.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cstring>
#include <utility>

#include "media/private_folder.hpp"
#include "video/video_frame_entries.hpp"

namespace tavrin_app {

// What the streaming threads need: whom to tell and which pipeline they
// belong to, so that a late message never reaches the next one.
struct RecorderRelay {
  VideoRecorder* owner;
  quint64 generation;
  bool recording;

  static void release(gpointer data) { delete static_cast<RecorderRelay*>(data); }
  static GstFlowReturn newSample(GstAppSink* sink, gpointer data);
  static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);
};

namespace {

// The live picture: small, four bytes a pixel, the latest frame only.
const QString kPreviewBranch = QStringLiteral(
    "videoscale ! videoconvert ! video/x-raw,format=BGRA,width=640,pixel-aspect-ratio=1/1 ! "
    "appsink name=preview max-buffers=1 drop=true sync=false");

std::optional<QImage> frameOf(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer || gst_caps_get_size(caps) == 0) return std::nullopt;
  const GstStructure* structure = gst_caps_get_structure(caps, 0);
  int width = 0;
  int height = 0;
  if (!gst_structure_get_int(structure, "width", &width) ||
      !gst_structure_get_int(structure, "height", &height) || width <= 0 || height <= 0) {
    return std::nullopt;
  }
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return std::nullopt;
  const qsizetype stride = qsizetype(width) * 4;
  std::optional<QImage> result;
  if (map.size >= gsize(stride) * gsize(height)) {
    // ARGB32 is BGRA in memory on this (little-endian) machine.
    QImage frame(width, height, QImage::Format_ARGB32);
    if (!frame.isNull()) {
      for (int row = 0; row < height; ++row) {
        std::memcpy(frame.scanLine(row), map.data + row * stride, std::size_t(stride));
      }
      result = std::move(frame);
    }
  }
  gst_buffer_unmap(buffer, &map);
  return result;
}

// A device path goes into a launch description: only plain path characters.
bool isPlainDevicePath(const QString& path) {
  static const QRegularExpression plain(QStringLiteral("^/[A-Za-z0-9_./-]+$"));
  return plain.match(path).hasMatch();
}

}  // namespace

// Runs on a streaming thread: end and failure go to the main thread.
GstBusSyncReply RecorderRelay::busMessage(GstBus*, GstMessage* message, gpointer data) {
  const auto type = GST_MESSAGE_TYPE(message);
  if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return GST_BUS_PASS;
  const RecorderRelay relay = *static_cast<const RecorderRelay*>(data);
  QString text;
  if (type == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    text = error ? QString::fromUtf8(error->message) : QString();
    if (error) g_error_free(error);
  }
  const bool failed = type == GST_MESSAGE_ERROR;
  QMetaObject::invokeMethod(
      relay.owner,
      [relay, failed, text] {
        relay.owner->pipelineMessage(relay.generation, relay.recording, failed, text);
      },
      Qt::QueuedConnection);
  return GST_BUS_DROP;
}

// Runs on the streaming thread: the frame is copied and shown on the main
// thread.
GstFlowReturn RecorderRelay::newSample(GstAppSink* sink, gpointer data) {
  const auto* relay = static_cast<const RecorderRelay*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  if (auto frame = frameOf(sample)) {
    VideoRecorder* owner = relay->owner;
    const quint64 generation = relay->generation;
    const bool recording = relay->recording;
    QMetaObject::invokeMethod(
        owner,
        [owner, generation, recording, frame = *frame] {
          owner->showFrame(generation, recording, frame);
        },
        Qt::QueuedConnection);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// ---- where the picture comes from ----

CameraRoute::CameraRoute(QObject* parent) : QObject(parent) {}

CameraRoute* CameraRoute::ofApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (auto* route = app->findChild<CameraRoute*>(QString(), Qt::FindDirectChildrenOnly)) {
    return route;
  }
  return new CameraRoute(app);
}

std::optional<QString> CameraRoute::camera() const {
  if (chosen_) return *chosen_;
  return findSystemCamera();
}

std::optional<QString> findSystemCamera() {
  if (!ensureGStreamer()) return std::nullopt;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  GList* devices = gst_device_monitor_get_devices(monitor);
  std::optional<QString> found;
  for (GList* item = devices; item && !found; item = item->next) {
    GstStructure* properties = gst_device_get_properties(GST_DEVICE(item->data));
    if (!properties) continue;
    for (const char* key : {"api.v4l2.path", "device.path"}) {
      const char* path = gst_structure_get_string(properties, key);
      if (path && isPlainDevicePath(QString::fromUtf8(path))) {
        found = QStringLiteral("v4l2src device=%1").arg(QString::fromUtf8(path));
        break;
      }
    }
    gst_structure_free(properties);
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(monitor);
  return found;
}

// ---- the recorder ----

VideoRecorder::VideoRecorder(QObject* parent)
    : VideoRecorder(Sources{[]() -> std::optional<QString> {
                              CameraRoute* route = CameraRoute::ofApplication();
                              return route ? route->camera() : std::nullopt;
                            },
                            AudioRoutes::ofApplication() ? AudioRoutes::ofApplication()->source()
                                                         : QString()},
                    systemClock(), parent) {}

VideoRecorder::VideoRecorder(Sources sources, std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), clock_(std::move(clock)) {}

VideoRecorder::~VideoRecorder() {
  stopPipeline(preview_);
  const bool unfinished = recording_ != nullptr;
  stopPipeline(recording_);
  if (unfinished) QFile::remove(file_);
}

QString VideoRecorder::keineKameraText() { return QStringLiteral("Keine Kamera gefunden."); }

QString VideoRecorder::keinZugriffText() {
  return QStringLiteral(
      "Kein Zugriff auf die Kamera. Bitte prüfen, ob eine Kamera angeschlossen ist und benutzt "
      "werden darf.");
}

void VideoRecorder::setVideoSink(QObject* sink) {
  if (sink_ == sink) return;
  sink_ = sink;
  emit videoSinkChanged();
}

void VideoRecorder::vorbereiten() {
  if (prepared_) return;
  prepared_ = true;
  camera_ = sources_.camera ? sources_.camera() : std::nullopt;
  if (!camera_) {
    setFehler(keineKameraText());
    return;
  }
  if (!startPreview()) setFehler(keinZugriffText());
}

bool VideoRecorder::startPreview() {
  setBereit(false);
  auto pipeline = startPipeline(*camera_ + QStringLiteral(" ! ") + kPreviewBranch, Role::Preview);
  if (!pipeline) return false;
  preview_ = std::move(*pipeline);
  return true;
}

std::optional<GstElementPtr> VideoRecorder::startPipeline(const QString& description, Role role) {
  auto pipeline = parsePipeline(description);
  if (!pipeline) return std::nullopt;
  const bool recording = role == Role::Recording;
  const quint64 generation = recording ? ++recordingGeneration_ : ++previewGeneration_;

  GstElement* preview = gst_bin_get_by_name(GST_BIN(pipeline->get()), "preview");
  if (preview) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = RecorderRelay::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(preview), &callbacks,
                               new RecorderRelay{this, generation, recording},
                               RecorderRelay::release);
    gst_object_unref(preview);
  }
  if (GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline->get()), "file")) {
    g_object_set(file, "location", QFile::encodeName(file_).constData(), nullptr);
    gst_object_unref(file);
  }
  GstBus* bus = gst_element_get_bus(pipeline->get());
  gst_bus_set_sync_handler(bus, RecorderRelay::busMessage,
                           new RecorderRelay{this, generation, recording}, RecorderRelay::release);
  gst_object_unref(bus);

  // A device that cannot be opened fails here; a live source does not
  // preroll, which is its success.
  if (gst_element_set_state(pipeline->get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    shutDown(pipeline->get());
    return std::nullopt;
  }
  return pipeline;
}

QString VideoRecorder::recordingDescription(bool withSound) const {
  QString description =
      *camera_ + QStringLiteral(
                     " ! videoconvert ! tee name=split "
                     "split. ! queue leaky=downstream max-size-buffers=2 ! %1 "
                     "split. ! queue ! videoconvert ! video/x-raw,format=I420 ! "
                     "x264enc speed-preset=veryfast tune=zerolatency key-int-max=60 ! "
                     "h264parse ! qtmux name=mux ! filesink name=file")
                     .arg(kPreviewBranch);
  const QString encoder = aacEncoder();
  if (withSound && !sources_.microphone.isEmpty() && !encoder.isEmpty()) {
    description += QStringLiteral(" %1 ! audioconvert ! audioresample ! %2 ! queue ! mux.")
                       .arg(sources_.microphone, encoder);
  }
  return description;
}

void VideoRecorder::starten() {
  if (laeuft_ || !bereit()) return;
  PrivateFolder* folder = PrivateFolder::ofApplication();
  auto created = folder && folder->isUsable() ? folder->createTemporaryFile(QStringLiteral(".mov"))
                                              : std::nullopt;
  if (!created) return;
  file_ = created->path;
  created->fd = UniqueFd();

  // The camera opens once: the picture moves over to the recording pipeline.
  stopPipeline(preview_);
  setBereit(false);
  auto pipeline = startPipeline(recordingDescription(true), Role::Recording);
  // The microphone is optional: without it the video has no sound.
  if (!pipeline) pipeline = startPipeline(recordingDescription(false), Role::Recording);
  if (!pipeline) {
    QFile::remove(file_);
    file_.clear();
    setBereit(false);
    setFehler(keinZugriffText());
    return;
  }
  recording_ = std::move(*pipeline);
  stopping_ = false;
  sekunden_ = 0;
  emit sekundenChanged();
  setLaeuft(true);
  scheduleTick();
}

void VideoRecorder::scheduleTick() {
  const quint64 generation = ++tickGeneration_;
  clock_->after(kTick, this, [this, generation] {
    if (generation != tickGeneration_) return;
    sekunden_ += 0.2;
    emit sekundenChanged();
    scheduleTick();
  });
}

void VideoRecorder::stoppen(Completion done) {
  if (!laeuft_) {
    done(std::nullopt);
    return;
  }
  kept_ = std::move(done);
  ++tickGeneration_;
  // The muxer writes its index on end of stream; the file is whole only then.
  if (!stopping_) gst_element_send_event(recording_.get(), gst_event_new_eos());
  stopping_ = true;
}

void VideoRecorder::stoppen() {
  stoppen([this](std::optional<QString> file) {
    emit fertig(file ? QUrl::fromLocalFile(*file) : QUrl());
  });
}

void VideoRecorder::beenden() {
  ended_ = true;
  ++tickGeneration_;
  kept_.reset();
  stopPipeline(preview_);
  setBereit(false);
  if (laeuft_ && !stopping_) {
    gst_element_send_event(recording_.get(), gst_event_new_eos());
    stopping_ = true;
  }
}

void VideoRecorder::pipelineMessage(quint64 generation, bool recording, bool failed,
                                    const QString& text) {
  if (recording) {
    if (generation != recordingGeneration_ || !recording_) return;
    finishRecording(failed ? std::optional<QString>(text) : std::nullopt);
    return;
  }
  // The camera went away or refused mid-way.
  if (!failed || generation != previewGeneration_ || !preview_) return;
  stopPipeline(preview_);
  setBereit(false);
  setFehler(keinZugriffText());
}

void VideoRecorder::finishRecording(std::optional<QString> error) {
  stopPipeline(recording_);
  const QString file = std::exchange(file_, QString());
  stopping_ = false;
  ++tickGeneration_;
  std::optional<Completion> done = std::exchange(kept_, std::nullopt);
  setLaeuft(false);
  if (!ended_ && camera_ && !startPreview()) setFehler(keinZugriffText());
  if (error) {
    QFile::remove(file);
    setFehler(*error);
    if (done) (*done)(std::nullopt);
    return;
  }
  // Nobody takes a recording that was ended without a stop.
  if (!done) {
    QFile::remove(file);
    return;
  }
  (*done)(file);
}

void VideoRecorder::showFrame(quint64 generation, bool recording, const QImage& frame) {
  const bool current = recording ? generation == recordingGeneration_ && recording_
                                 : generation == previewGeneration_ && preview_;
  if (!current) return;
  if (!recording) setBereit(true);
  if (sink_) video_frames::show(sink_.data(), frame);
}

void VideoRecorder::stopPipeline(GstElementPtr& pipeline) {
  if (!pipeline) return;
  shutDown(pipeline.get());
  pipeline.reset();
}

void VideoRecorder::setLaeuft(bool laeuft) {
  if (laeuft_ == laeuft) return;
  laeuft_ = laeuft;
  emit laeuftChanged();
}

void VideoRecorder::setBereit(bool bereit) {
  if (bereit_ == bereit) return;
  bereit_ = bereit;
  emit bereitChanged();
}

void VideoRecorder::setFehler(const QString& text) {
  fehler_ = text;
  emit fehlerChanged();
}

}  // namespace tavrin_app
