#include <gst/gst.h>

#include "voice/audio_pipeline.hpp"

#include <QCoreApplication>
#include <QThreadPool>

#include "tasks/serial_lane.hpp"

namespace tavrin_app {

void GstObjectUnref::operator()(GstElement* element) const { gst_object_unref(element); }

bool ensureGStreamer() {
  static const bool started = [] {
    GError* error = nullptr;
    const bool ok = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }();
  return started;
}

std::optional<GstElementPtr> parsePipeline(const QString& description, QString* reason) {
  if (!ensureGStreamer()) return std::nullopt;
  GError* error = nullptr;
  // Strict: a missing element is a failure, not a silently shorter pipeline.
  GstElement* element = gst_parse_launch_full(description.toUtf8().constData(), nullptr,
                                              GST_PARSE_FLAG_FATAL_ERRORS, &error);
  if (error) {
    if (reason) *reason = QString::fromUtf8(error->message);
    g_error_free(error);
    if (element) gst_object_unref(element);
    return std::nullopt;
  }
  if (!element) return std::nullopt;
  return owned(element);
}

QString aacEncoder() {
  if (!ensureGStreamer()) return {};
  for (const char* name : {"voaacenc", "avenc_aac"}) {
    if (GstElementFactory* factory = gst_element_factory_find(name)) {
      gst_object_unref(factory);
      return QString::fromLatin1(name);
    }
  }
  return {};
}

GstElementPtr owned(GstElement* element) {
  if (element && g_object_is_floating(element)) gst_object_ref_sink(element);
  return GstElementPtr(element);
}

std::shared_ptr<SerialLane> newPipelineLane() {
  return std::make_shared<SerialLane>(*QThreadPool::globalInstance());
}

bool shutDown(GstElement* pipeline) {
  if (!pipeline) return true;
  gst_element_set_state(pipeline, GST_STATE_NULL);
  GstState state = GST_STATE_VOID_PENDING;
  const auto limit =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kPipelineTeardownLimit).count();
  gst_element_get_state(pipeline, &state, nullptr, static_cast<GstClockTime>(limit));
  if (state != GST_STATE_NULL) return false;
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  return true;
}

void shutDownOn(SerialLane& lane, GstElementPtr pipeline) {
  if (!pipeline) return;
  lane.post([pipeline = std::make_shared<GstElementPtr>(std::move(pipeline))] {
    if (!shutDown(pipeline->get())) (void)pipeline->release();
  });
}

AudioRoutes::AudioRoutes(QObject* parent) : QObject(parent) {}

AudioRoutes* AudioRoutes::ofApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (auto* routes = app->findChild<AudioRoutes*>(QString(), Qt::FindDirectChildrenOnly)) {
    return routes;
  }
  return new AudioRoutes(app);
}

}  // namespace tavrin_app

#if defined(__SANITIZE_ADDRESS__)
// GLib's quark table outgrows its first block once GStreamer registers its
// names; the first block is kept on purpose (readers take no lock). GLib is
// built without frame pointers, so the checker sees only its allocator and
// cannot tell that block from others: GLib's own allocations are not counted.
// The SRT library of a GStreamer plugin keeps a block from its loading, and
// the sound server's client library blocks of its context when Qt Multimedia
// lists the audio devices. GLib's formatted texts come from the C library's
// vasprintf, whose caller the checker cannot see for the same reason. Qt
// Multimedia's video output keeps the format of a frame it was still showing
// when the player went away.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libsrt-gnutls.so\nleak:libpulse.so\n"
         "leak:__vasprintf_internal\nleak:libQt6Multimedia.so\n";
}

// The checker's own record of dynamic thread-local blocks goes wrong for the
// plugins loaded at run time (a block from 0x92c2 to 0x100000a3c4 on the main
// thread), and its check at exit then crashes reading it. Those blocks come
// from malloc and stay reachable through the thread's own table, so nothing
// is lost by not recording them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
