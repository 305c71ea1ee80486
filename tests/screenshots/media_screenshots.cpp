// Saves pictures of the media views, offscreen, into the folder given as the
// argument: server pictures while loading, after a failure and loaded; the
// image viewer over a picture and over a white one; the partner sheet; video bubbles, the player
// on a generated clip and the capture sheet recording a test pattern.
// Pictures come from the stand-in server with its demo data. Fails when a picture was not written
// or shows a single colour only.
#include <gst/gst.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "screenshots/picture_check.hpp"
#include "screenshots/screenshot_runs.hpp"
#include "server/demo_data.hpp"
#include "server/file_store.hpp"
#include "server/stand_in_server.hpp"
#include "shell/closed_network.hpp"
#include "video/video_recorder.hpp"
#include "view_models/signed_in_session.hpp"
#include "voice/audio_pipeline.hpp"

namespace media_screenshots {
namespace {

using tavrin_test::waitFor;

// One picture to take: a complete QML document, the window size to show it in and the name to save
// it under.
struct Shot {
  // Names the picture in the output folder and, with ".qml" added, the temporary source file. Two
  // shots with the same name would overwrite each other.
  const char* file;
  // The view resizes the root object to this, so the QML texts give their root no size.
  QSize size;
  const char* qml;
};

// `session` and `pictureFile` are context properties.
const Shot kShots[] = {
    {"media-placeholders.png", {720, 300}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "white"
    Row {
        x: 20; y: 20; spacing: 20
        AuthAsyncImage { session: sessionModel; path: "/files/langsam.png" }
        AuthAsyncImage { session: sessionModel; path: "/files/fehlt.png" }
        AuthAsyncImage { session: sessionModel; path: "/files/thumbs/b7f2c1e0_thumb.jpg"; maxWidth: 260; maxHeight: 260 }
    }
})"},
    {"image-viewer.png", {720, 520}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "#e8e8ea"
    Text { x: 20; y: 20; text: "Chat dahinter"; font.pixelSize: 20 }
    ImageViewer { anchors.fill: parent; source: pictureFile }
})"},
    {"image-viewer-white.png", {720, 520}, R"(
import QtQuick
import Tavrin.Views
ImageViewer { source: whitePictureFile }
)"},
    {"partner-sheet.png", {360, 400}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "#d8d8dc"
    PartnerInfoView {
        anchors.centerIn: parent
        session: sessionModel
        conversation: ({ title: "Ben Keller", kind: "direct", partnerAvatar: "/files/ben.png" })
    }
})"},
    {"partner-sheet-initials.png", {360, 400}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "#d8d8dc"
    PartnerInfoView {
        anchors.centerIn: parent
        session: sessionModel
        conversation: ({ title: "Wanderfreunde", kind: "group" })
    }
})"},
    {"video-bubbles.png", {640, 380}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "white"
    MessageBubble {
        x: 10; y: 10; width: 380
        session: sessionModel
        message: ({ id: 1, isOwn: false, body: "", createdAt: "2024-05-08T12:00:00Z",
                    attachments: [{ mimeType: "video/mp4", fileUrl: "/files/9e0f11aa.mp4",
                                    thumbUrl: "/files/thumbs/9e0f11aa_poster.jpg",
                                    originalName: "Wasserfall.mp4", duration: 18 }] })
    }
    Column {
        x: 400; y: 10; spacing: 12
        VideoBubble { duration: 3725 }
        VideoBubble { }
    }
})"},
    {"video-player.png", {640, 440}, R"(
import QtQuick
import Tavrin.Views
VideoPlayerSheet { source: clipFile }
)"},
    {"video-capture.png", {560, 400}, R"(
import QtQuick
import Tavrin.Views
Rectangle {
    color: "white"
    VideoCaptureSheet {
        id: sheet
        width: 560
        // Records as soon as the camera shows pictures.
        Connections {
            target: sheet.rekorder
            function onBereitChanged() { if (sheet.rekorder.bereit) sheet.rekorder.starten() }
        }
    }
})"},
};

// A 3 s clip with a moving test picture, as a camera gives it.
bool makeClip(const QString& path) {
  // The source stops by itself after 90 frames, at 30 per second, and that end of stream is what
  // lets qtmux complete the file. "m." links the encoder to the muxer named at the start, and the
  // quotes keep a path with blanks in one piece.
  auto pipeline = tavrin_app::parsePipeline(
      QStringLiteral("qtmux name=m ! filesink location=\"%1\" videotestsrc num-buffers=90 "
                     "pattern=smpte ! video/x-raw,width=640,height=360,framerate=30/1 ! "
                     "videoconvert ! x264enc ! m.")
          .arg(path));
  if (!pipeline) return false;
  // Playing goes on in GStreamer's own threads; whether it worked is learned from the bus.
  gst_element_set_state(pipeline->get(), GST_STATE_PLAYING);
  // The caller owns this reference, hence the unref further down.
  GstBus* bus = gst_element_get_bus(pipeline->get());
  // Blocks until the clip is finished, an error arrives or 60 seconds have passed. The last case
  // returns null, which is why the message is tested before each use.
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  // Has to be read before the message is released. An error and a timeout both count as not done.
  const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  // Reached after success, error and timeout alike, so a started pipeline is not left running.
  tavrin_app::shutDown(pipeline->get());
  return done;
}

}  // namespace

// Returns 2 for a wrong call, 1 when the preparation or at least one picture failed, and 0
// otherwise. The server, files and test sources are set up once, before the loop, and shared by
// all shots.
int run(int argc, char* argv[]) {
  QTemporaryDir home;
  // Set before the application object exists, so that settings and cache go to the temporary
  // folder from the start, not to the user's own. The folder is removed when home goes out of
  // scope.
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: screenshots media <folder>\n", stderr);
    return 2;
  }
  // Qt Quick Controls takes its style when it is first loaded, so this has to come before any QML.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // Creates the folder itself with any missing parents, and also succeeds when it is already
  // there.
  if (!folder.mkpath(QStringLiteral("."))) return 1;

  // Declared before the session, so it is destroyed after it and outlasts its use.
  tavrin_test::StandInServer server;
  tavrin_test::seed_demo_data(server.state());
  tavrin_test::store_file(server.state(), "ben.png", "image/png",
                          tavrin_test::png_picture(200, 200));
  // Much longer than the 1.5 s wait before a picture is taken, so this image is still loading in
  // the placeholder shot.
  server.script_path("/files/langsam.png", {.delay = std::chrono::seconds(5)});
  tavrin_test::support::SignedInSession session(server.base_url(), tavrin_test::kDemoTokenAnna);

  const QString pictureFile = home.filePath(QStringLiteral("bild.png"));
  {
    // The inner block closes the file, and so writes out its buffer, before a view reads it.
    QFile file(pictureFile);
    const std::string bytes = tavrin_test::png_picture(1200, 900);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) < 0)
      return 1;
  }

  const QString whitePictureFile = home.filePath(QStringLiteral("weiss.png"));
  {
    QImage white(1200, 900, QImage::Format_RGB32);
    white.fill(Qt::white);
    if (!white.save(whitePictureFile)) return 1;
  }

  const QString clipFile = home.filePath(QStringLiteral("clip.mov"));
  if (!makeClip(clipFile)) return 1;
  // Live sources deliver in real time, as a camera and a microphone do. Both routes are set before
  // the capture sheet is created.
  tavrin_app::CameraRoute::ofApplication()->setCamera(
      QStringLiteral("videotestsrc is-live=true pattern=ball"));
  tavrin_app::AudioRoutes::ofApplication()->setSource(
      QStringLiteral("audiotestsrc is-live=true wave=sine"));

  int failed = 0;
  for (const Shot& shot : kShots) {
    // A fresh view per shot brings its own engine and context, so nothing carries over from the
    // last one and the properties have to be set again.
    QQuickView view;
    tavrin_app::closeEngineNetwork(*view.engine());
    // Lets the QML files on disk find Tavrin.Views among the built-in resources.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // A context property does not take ownership; the session lives outside the loop and outlasts
    // each view. All four names have to be set before setSource, because the bindings read them
    // while loading.
    view.rootContext()->setContextProperty(QStringLiteral("sessionModel"),
                                           static_cast<tavrin_app::SessionModel*>(&session));
    view.rootContext()->setContextProperty(QStringLiteral("pictureFile"),
                                           QUrl::fromLocalFile(pictureFile));
    view.rootContext()->setContextProperty(QStringLiteral("whitePictureFile"),
                                           QUrl::fromLocalFile(whitePictureFile));
    view.rootContext()->setContextProperty(QStringLiteral("clipFile"),
                                           QUrl::fromLocalFile(clipFile));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    const QString qmlPath = home.filePath(QString::fromLatin1(shot.file) + QStringLiteral(".qml"));
    QFile qml(qmlPath);
    if (!qml.open(QIODevice::WriteOnly)) return 1;
    qml.write(shot.qml);
    // Without closing first, part of the text could still be in the buffer when the engine reads
    // the file.
    qml.close();
    view.setSource(QUrl::fromLocalFile(qmlPath));
    bool written = false;
    // A QML error leaves the view in another status; the shot then counts as failed and the loop
    // goes on.
    if (view.status() == QQuickView::Ready) {
      view.resize(shot.size);
      view.show();
      // Time for pictures to load and for the player and recorder to start. Raising it to 5 s or
      // more would let the delayed image arrive and spoil the loading placeholder.
      waitFor(1500);
      const QString path = folder.filePath(QString::fromLatin1(shot.file));
      const QImage image = view.grabWindow();
      // A picture without content is not saved, so a file of that name left from an earlier run
      // stays in the folder; the printed line tells which case it is.
      written = tavrin_test::hasContent(image) && image.save(path, "PNG");
    }
    std::printf("%s %s\n", written ? "written" : "FAILED ", qPrintable(folder.filePath(shot.file)));
    if (!written) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
}  // namespace media_screenshots
