#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "video/video_recorder.hpp"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <utility>

#include "media/private_folder.hpp"
#include "tasks/core_task.hpp"
#include "tasks/serial_lane.hpp"
#include "video/video_frame_entries.hpp"

namespace tavrin_app {

// What the streaming threads need: whom to tell and which pipeline they
// belong to, so that a late message never reaches the next one. The pipeline
// may outlive its recorder (its teardown runs on the lane), hence the guard.
// The latest camera picture not yet shown: a busy main thread gets the newest
// frame once instead of a queue of all of them.
struct LatestFrame {
  std::mutex mutex;
  std::optional<QImage> frame;
};

struct RecorderRelay {
  QPointer<VideoRecorder> owner;
  quint64 generation;
  bool recording;
  // The camera's description, to tell a refused device from a missing one.
  QString camera;
  std::shared_ptr<LatestFrame> latest = std::make_shared<LatestFrame>();

  static void release(gpointer data) { delete static_cast<RecorderRelay*>(data); }
  static GstFlowReturn newSample(GstAppSink* sink, gpointer data);
  static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);
};

// A running pipeline. It is brought to NULL and released on its lane: by
// close() there, or, when the last holder lets go without closing it (a late
// result, a recorder that went away), by a teardown its destructor leaves on
// the lane.
class LivePipeline {
 public:
  LivePipeline(GstElementPtr element, std::shared_ptr<SerialLane> lane)
      : element_(std::move(element)), lane_(std::move(lane)) {}
  LivePipeline(const LivePipeline&) = delete;
  LivePipeline& operator=(const LivePipeline&) = delete;
  ~LivePipeline() {
    if (!element_) return;
    lane_->post([element = std::make_shared<GstElementPtr>(std::move(element_))] {
      shutDown(element->get());
    });
  }

  GstElement* get() const { return element_.get(); }

  // Blocks until the streaming threads are joined; on the lane only.
  void close() {
    shutDown(element_.get());
    element_.reset();
  }

 private:
  GstElementPtr element_;
  std::shared_ptr<SerialLane> lane_;
};

// A finished recording on its way to the main thread: deleted unless the
// recorder hands it over (it may be gone, ended, or the file failed).
struct UnclaimedFile {
  QString path;
  bool claimed = false;
  ~UnclaimedFile() {
    if (!claimed) QFile::remove(path);
  }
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

// The device a "v4l2src device=…" description opens; empty for others.
QByteArray devicePathOf(const QString& camera) {
  static const QRegularExpression device(QStringLiteral("\\bdevice=(/[A-Za-z0-9_./-]+)"));
  const auto match = device.match(camera);
  return match.hasMatch() ? QFile::encodeName(match.captured(1)) : QByteArray();
}

// A device path goes into a launch description: only plain path characters.
bool isPlainDevicePath(const QString& path) {
  static const QRegularExpression plain(QStringLiteral("^/[A-Za-z0-9_./-]+$"));
  return plain.match(path).hasMatch();
}

// x264enc comes with a plugin set a system may lack.
bool hasVideoEncoder() {
  for (const char* name : {"x264enc", "h264parse", "qtmux"}) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory) return false;
    gst_object_unref(factory);
  }
  return true;
}

bool cameraRefused(const QString& camera) {
  const QByteArray path = devicePathOf(camera);
  if (path.isEmpty() || ::access(path.constData(), R_OK | W_OK) == 0) return false;
  return errno == EACCES || errno == EPERM;
}

}  // namespace

QString VideoRecorder::failureText(CaptureFailure failure) {
  switch (failure) {
    case CaptureFailure::refused: return keinZugriffText();
    case CaptureFailure::noCamera: return keineKameraText();
    case CaptureFailure::file:
      return QStringLiteral("Die Aufnahme konnte nicht gespeichert werden.");
    case CaptureFailure::encoder:
      return QStringLiteral("Aufnehmen ist hier nicht möglich: Es fehlt ein Video-Kodierer.");
    case CaptureFailure::unfinished:
      return QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden.");
    case CaptureFailure::other: break;
  }
  return QStringLiteral("Bei der Aufnahme ist ein Fehler aufgetreten.");
}

// GStreamer's texts are English and say nothing a user can act on: the kind
// of failure picks one of ours. Access is named only where it was refused.
CaptureFailure classifyCaptureError(const GError* error, const QString& camera) {
  if (!error) return CaptureFailure::other;
  if (error->domain == GST_RESOURCE_ERROR) {
    switch (error->code) {
      case GST_RESOURCE_ERROR_NOT_AUTHORIZED: return CaptureFailure::refused;
      case GST_RESOURCE_ERROR_NOT_FOUND:
      case GST_RESOURCE_ERROR_BUSY:
      case GST_RESOURCE_ERROR_OPEN_READ:
      case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
      case GST_RESOURCE_ERROR_READ:
      case GST_RESOURCE_ERROR_SETTINGS:
        return cameraRefused(camera) ? CaptureFailure::refused : CaptureFailure::noCamera;
      case GST_RESOURCE_ERROR_OPEN_WRITE:
      case GST_RESOURCE_ERROR_WRITE:
      case GST_RESOURCE_ERROR_CLOSE:
      case GST_RESOURCE_ERROR_SYNC:
      case GST_RESOURCE_ERROR_NO_SPACE_LEFT: return CaptureFailure::file;
      default: return CaptureFailure::other;
    }
  }
  if ((error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
      (error->domain == GST_STREAM_ERROR && (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND ||
                                             error->code == GST_STREAM_ERROR_ENCODE))) {
    return CaptureFailure::encoder;
  }
  return CaptureFailure::other;
}

// Runs on a streaming thread: end and failure go to the main thread.
GstBusSyncReply RecorderRelay::busMessage(GstBus*, GstMessage* message, gpointer data) {
  const auto type = GST_MESSAGE_TYPE(message);
  if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return GST_BUS_PASS;
  const auto* relay = static_cast<const RecorderRelay*>(data);
  QString text;
  if (type == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    text = VideoRecorder::failureText(classifyCaptureError(error, relay->camera));
    if (error) g_error_free(error);
  }
  const bool failed = type == GST_MESSAGE_ERROR;
  publishToMain(relay->owner, [generation = relay->generation, recording = relay->recording, failed,
                               text](VideoRecorder& owner) {
    owner.pipelineMessage(generation, recording, failed, text);
  });
  return GST_BUS_DROP;
}

// Runs on the streaming thread: the frame is copied and shown on the main
// thread.
GstFlowReturn RecorderRelay::newSample(GstAppSink* sink, gpointer data) {
  const auto* relay = static_cast<const RecorderRelay*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  auto frame = frameOf(sample);
  gst_sample_unref(sample);
  if (!frame) return GST_FLOW_OK;
  bool queued = false;
  {
    std::lock_guard lock(relay->latest->mutex);
    queued = relay->latest->frame.has_value();
    relay->latest->frame = std::move(frame);
  }
  if (queued) return GST_FLOW_OK;
  publishToMain(relay->owner, [generation = relay->generation, recording = relay->recording,
                               latest = relay->latest](VideoRecorder& owner) {
    std::optional<QImage> shown;
    {
      std::lock_guard lock(latest->mutex);
      shown.swap(latest->frame);
    }
    if (shown) owner.showFrame(generation, recording, *shown);
  });
  return GST_FLOW_OK;
}

namespace {

// Builds and starts a pipeline; runs on the lane, since a device opens (and
// may block) on the way to PLAYING. Nothing when it cannot start.
std::shared_ptr<LivePipeline> openPipeline(const std::shared_ptr<SerialLane>& lane,
                                           const QString& description, const RecorderRelay& relay,
                                           const QString& file) {
  auto pipeline = parsePipeline(description);
  if (!pipeline) return nullptr;
  if (GstElement* preview = gst_bin_get_by_name(GST_BIN(pipeline->get()), "preview")) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = RecorderRelay::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(preview), &callbacks, new RecorderRelay(relay),
                               RecorderRelay::release);
    gst_object_unref(preview);
  }
  if (GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline->get()), "file")) {
    g_object_set(sink, "location", QFile::encodeName(file).constData(), nullptr);
    gst_object_unref(sink);
  }
  GstBus* bus = gst_element_get_bus(pipeline->get());
  gst_bus_set_sync_handler(bus, RecorderRelay::busMessage, new RecorderRelay(relay),
                           RecorderRelay::release);
  gst_object_unref(bus);

  // A device that cannot be opened fails here; a live source does not
  // preroll, which is its success.
  if (gst_element_set_state(pipeline->get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    shutDown(pipeline->get());
    return nullptr;
  }
  return std::make_shared<LivePipeline>(std::move(*pipeline), lane);
}

}  // namespace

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

std::function<std::optional<QString>()> CameraRoute::finder() const {
  return [choice = choice_]() -> std::optional<QString> {
    {
      std::lock_guard lock(choice->mutex);
      if (choice->chosen) return *choice->chosen;
    }
    return findSystemCamera();
  };
}

void CameraRoute::setCamera(std::optional<QString> description) {
  std::lock_guard lock(choice_->mutex);
  choice_->chosen = std::move(description);
}

void CameraRoute::useSystemCamera() {
  std::lock_guard lock(choice_->mutex);
  choice_->chosen.reset();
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

namespace {

VideoRecorder::Sources applicationSources() {
  CameraRoute* route = CameraRoute::ofApplication();
  AudioRoutes* audio = AudioRoutes::ofApplication();
  return {route ? route->finder() : std::function<std::optional<QString>()>(),
          audio ? audio->source() : QString()};
}

}  // namespace

VideoRecorder::VideoRecorder(QObject* parent)
    : VideoRecorder(applicationSources(), systemClock(), parent) {}

VideoRecorder::VideoRecorder(Sources sources, std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      clock_(std::move(clock)),
      lane_(std::make_shared<SerialLane>(*QThreadPool::globalInstance())) {}

// Nothing here waits for the lane: its jobs own what they use, results for
// this recorder are dropped, and an unfinished recording is deleted once its
// pipeline has let go of it.
VideoRecorder::~VideoRecorder() {
  closePipeline(preview_);
  if (file_.isEmpty()) return;
  lane_->post([recording = std::exchange(recording_, nullptr), file = file_] {
    if (recording) recording->close();
    QFile::remove(file);
  });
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
  if (prepared_ || ended_) return;
  prepared_ = true;
  openPreview(sources_.camera);
}

void VideoRecorder::openPreview(std::function<std::optional<QString>()> findCamera) {
  setBereit(false);
  lane_->post([lane = lane_, findCamera = std::move(findCamera),
               recorder = QPointer<VideoRecorder>(this), generation = ++previewGeneration_] {
    std::optional<QString> camera = findCamera ? findCamera() : std::nullopt;
    const RecorderRelay relay{recorder, generation, false, camera.value_or(QString())};
    Pipeline pipeline =
        camera ? openPipeline(lane, *camera + QStringLiteral(" ! ") + kPreviewBranch, relay, {})
               : nullptr;
    publishToMain(recorder, [generation, camera = std::move(camera),
                             pipeline = std::move(pipeline)](VideoRecorder& owner) mutable {
      owner.previewOpened(generation, std::move(camera), std::move(pipeline));
    });
  });
}

void VideoRecorder::previewOpened(quint64 generation, std::optional<QString> camera,
                                  Pipeline pipeline) {
  // A late picture (ended, or a recording took the camera): the pipeline
  // goes down on the lane with the last reference.
  if (generation != previewGeneration_ || ended_) return;
  camera_ = std::move(camera);
  if (!camera_) {
    setFehler(keineKameraText());
  } else if (!pipeline) {
    setFehler(
        failureText(cameraRefused(*camera_) ? CaptureFailure::refused : CaptureFailure::noCamera));
  } else {
    preview_ = std::move(pipeline);
  }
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
  if (laeuft_ || !bereit() || ended_) return;
  PrivateFolder* folder = PrivateFolder::ofApplication();
  auto created = folder && folder->isUsable() ? folder->createTemporaryFile(QStringLiteral(".mov"))
                                              : std::nullopt;
  if (!created) return;
  file_ = created->path;
  created->fd = UniqueFd();

  // The camera opens once: the lane closes the picture's pipeline before the
  // recording's opens the device.
  closePipeline(preview_);
  setBereit(false);
  const RecorderRelay relay{QPointer<VideoRecorder>(this), ++recordingGeneration_, true, *camera_};
  lane_->post([lane = lane_, relay, file = file_, withSound = recordingDescription(true),
               silent = recordingDescription(false)] {
    Pipeline pipeline;
    CaptureFailure failure = CaptureFailure::other;
    if (!hasVideoEncoder()) {
      failure = CaptureFailure::encoder;
    } else {
      pipeline = openPipeline(lane, withSound, relay, file);
      // The microphone is optional: without it the video has no sound, and
      // the failed attempt's error is not the recording's.
      if (!pipeline) {
        publishToMain(relay.owner, [generation = relay.generation](VideoRecorder& owner) {
          owner.forgetEarlyEnd(generation);
        });
        pipeline = openPipeline(lane, silent, relay, file);
      }
      if (!pipeline && cameraRefused(relay.camera)) failure = CaptureFailure::refused;
    }
    publishToMain(relay.owner, [generation = relay.generation, pipeline = std::move(pipeline),
                                failure](VideoRecorder& owner) mutable {
      owner.recordingOpened(generation, std::move(pipeline), failure);
    });
  });
  stopping_ = false;
  earlyEnd_.reset();
  sekunden_ = 0;
  emit sekundenChanged();
  setLaeuft(true);
  scheduleTick();
}

void VideoRecorder::forgetEarlyEnd(quint64 generation) {
  if (generation == recordingGeneration_) earlyEnd_.reset();
}

void VideoRecorder::recordingOpened(quint64 generation, Pipeline pipeline, CaptureFailure failure) {
  if (generation != recordingGeneration_ || !laeuft_) return;
  if (!pipeline) {
    // Nothing was written: the recording never began. An error the pipeline
    // reported on its way says more than the failed start.
    const QString text = earlyEnd_ && *earlyEnd_ ? **earlyEnd_ : failureText(failure);
    earlyEnd_.reset();
    QFile::remove(std::exchange(file_, QString()));
    stopping_ = false;
    ++tickGeneration_;
    ++stopGeneration_;
    std::optional<Completion> done = std::exchange(kept_, std::nullopt);
    setLaeuft(false);
    setFehler(text);
    if (done) (*done)(std::nullopt);
    return;
  }
  recording_ = std::move(pipeline);
  if (earlyEnd_) {
    finishRecording(*std::exchange(earlyEnd_, std::nullopt));
  } else if (stopping_) {
    // A stop or an end while the pipeline was starting.
    sendEndOfStream();
  }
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
  if (!stopping_) {
    sendEndOfStream();
    armEndOfStreamLimit();
  }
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
  ++previewGeneration_;
  kept_.reset();
  closePipeline(preview_);
  setBereit(false);
  if (laeuft_ && !stopping_) {
    sendEndOfStream();
    armEndOfStreamLimit();
  }
  if (laeuft_) stopping_ = true;
}

void VideoRecorder::armEndOfStreamLimit() {
  clock_->after(kEndOfStreamLimit, this, [this, generation = ++stopGeneration_] {
    if (generation == stopGeneration_ && laeuft_) endOfStreamMissed();
  });
}

// The muxer never got its end: the file has no index and plays nowhere. It
// goes once its pipeline has let go of it; the caller hears of the failure
// now, not when (or whether) the pipeline comes down.
void VideoRecorder::endOfStreamMissed() {
  ++recordingGeneration_;
  ++tickGeneration_;
  earlyEnd_.reset();
  lane_->post([recording = std::exchange(recording_, nullptr), file = std::exchange(file_, {})] {
    if (recording) recording->close();
    QFile::remove(file);
  });
  stopping_ = false;
  std::optional<Completion> done = std::exchange(kept_, std::nullopt);
  setLaeuft(false);
  setFehler(failureText(CaptureFailure::unfinished));
  if (done) (*done)(std::nullopt);
}

// The muxer writes its index on end of stream; the file is whole only then.
// A pipeline still starting gets it once it is there. Sent on the lane: a
// source blocked in its device holds the lock the event needs.
void VideoRecorder::sendEndOfStream() {
  if (!recording_) return;
  lane_->post(
      [recording = recording_] { gst_element_send_event(recording->get(), gst_event_new_eos()); });
}

void VideoRecorder::pipelineMessage(quint64 generation, bool recording, bool failed,
                                    const QString& text) {
  // A pipeline may fail before the lane's result that brings it here.
  if (recording) {
    if (generation != recordingGeneration_ || !laeuft_) return;
    std::optional<QString> error = failed ? std::optional<QString>(text) : std::nullopt;
    if (recording_) {
      finishRecording(std::move(error));
    } else {
      earlyEnd_ = std::move(error);
    }
    return;
  }
  // The camera went away or refused mid-way; a pipeline still on its way is
  // dropped when it comes.
  if (!failed || generation != previewGeneration_) return;
  ++previewGeneration_;
  closePipeline(preview_);
  setBereit(false);
  setFehler(text);
}

// The file is handed over only once the pipeline is down: the muxer has
// written its index and the file is closed.
void VideoRecorder::finishRecording(std::optional<QString> error) {
  ++tickGeneration_;
  ++stopGeneration_;
  auto file = std::make_shared<UnclaimedFile>();
  file->path = std::exchange(file_, QString());
  lane_->post([recording = std::exchange(recording_, nullptr), owner = QPointer(this),
               file = std::move(file), error = std::move(error)]() mutable {
    recording->close();
    publishToMain(
        owner, [file = std::move(file), error = std::move(error)](VideoRecorder& recorder) mutable {
          recorder.recordingClosed(std::move(file), std::move(error));
        });
  });
}

void VideoRecorder::recordingClosed(std::shared_ptr<UnclaimedFile> file,
                                    std::optional<QString> error) {
  stopping_ = false;
  std::optional<Completion> done = std::exchange(kept_, std::nullopt);
  setLaeuft(false);
  const QPointer<VideoRecorder> alive(this);
  if (error) {
    setFehler(*error);
    if (done) (*done)(std::nullopt);
  } else if (done) {
    // A recording nobody takes (ended without a stop) stays unclaimed.
    file->claimed = true;
    (*done)(file->path);
  }
  // The sheet usually ends the recorder on the completion: no camera opened
  // in vain then.
  if (alive && !ended_ && camera_) openPreview([camera = camera_] { return camera; });
}

void VideoRecorder::showFrame(quint64 generation, bool recording, const QImage& frame) {
  const bool current = recording ? generation == recordingGeneration_ && recording_
                                 : generation == previewGeneration_ && preview_;
  if (!current) return;
  if (!recording) setBereit(true);
  if (sink_) video_frames::show(sink_.data(), frame);
}

void VideoRecorder::closePipeline(Pipeline& pipeline) {
  if (!pipeline) return;
  lane_->post([pipeline = std::exchange(pipeline, nullptr)] { pipeline->close(); });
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
