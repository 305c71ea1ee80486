#pragma once
// What the voice recorder and player share of GStreamer: starting it once,
// pipelines as owned handles, and where sound comes from and goes to. The
// application records from the desktop's default source and plays to its
// default sink; tests hand in a generated tone and a sink that discards, so
// the product's own pipelines run in CI without sound devices.
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// GStreamer's own declaration, so that its headers stay out of Qt's.
typedef struct _GstElement GstElement;

namespace tavrin_app {

class SerialLane;

struct GstObjectUnref {
  void operator()(GstElement* element) const;
};
using GstElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;

// GStreamer is started at most once per process; false when it cannot be.
// The first call scans the plugin registry (seconds on a cold disk): never
// on the main thread.
bool ensureGStreamer();

// A lane for the blocking steps of one pipeline (start, state changes,
// waits, teardown), so that the main thread never waits for GStreamer.
std::shared_ptr<SerialLane> newPipelineLane();

// How long a lane waits for a pipeline to settle, to answer end of stream
// or to go down before it gives up on it.
inline constexpr std::chrono::seconds kPipelineTeardownLimit{5};

// A pipeline from a launch description; nothing (and the parser's reason)
// when an element is missing or the text is malformed.
std::optional<GstElementPtr> parsePipeline(const QString& description, QString* reason = nullptr);

// The AAC encoder this machine has ("voaacenc" or "avenc_aac"); empty when
// none.
QString aacEncoder();

// Takes `element` over, sinking a floating reference.
GstElementPtr owned(GstElement* element);

// Brings `pipeline` to NULL: joins its streaming threads, so no bus handler
// runs afterwards. On a lane only. False when it did not get there within
// the limit: its threads may still run, so the caller must not release it.
bool shutDown(GstElement* pipeline);

// Takes `pipeline` down on `lane` and releases it there, unless it would not
// go down: then it is kept for the rest of the run rather than released
// under its own running threads.
void shutDownOn(SerialLane& lane, GstElementPtr pipeline);

// The launch descriptions of the recording source and the playback sink.
class AudioRoutes : public QObject {
  Q_OBJECT

 public:
  explicit AudioRoutes(QObject* parent = nullptr);

  // The routes of this process (made on first use, kept by the application
  // object).
  static AudioRoutes* ofApplication();

  QString source() const { return source_; }
  QString sink() const { return sink_; }
  void setSource(const QString& description) { source_ = description; }
  void setSink(const QString& description) { sink_ = description; }

 private:
  QString source_ = QStringLiteral("autoaudiosrc");
  QString sink_ = QStringLiteral("autoaudiosink");
};

}  // namespace tavrin_app
