// Opening a 24-megapixel JPEG in the image viewer: the time until the first
// frame that shows the picture, bounded decoding (the viewer's: reduced while
// it is decoded, off the main thread) against a full decode (a plain Qt Quick
// Image of the same file) in the same run; and the peak memory of each way of
// decoding, measured in a child process of its own.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "media/local_picture.hpp"
#include "media/picture_decoding.hpp"
#include "ratio_reporter.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

struct Photo {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("foto.jpg"));
  QString boundedQml = dir.filePath(QStringLiteral("bounded.qml"));
  QString fullQml = dir.filePath(QStringLiteral("full.qml"));
};

Photo& photo() {
  static Photo instance;
  return instance;
}

void writeText(const QString& path, const char* text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// 6000 × 4000 with gradients and noise, so the JPEG is of a real photo's size.
void makePhoto() {
  QImage picture(6000, 4000, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 6000, 4000);
  sky.setColorAt(0, QColor(30, 90, 200));
  sky.setColorAt(1, QColor(240, 180, 90));
  painter.fillRect(picture.rect(), sky);
  for (int i = 0; i < 4000; ++i) {
    painter.setPen(QColor::fromHsv(i % 360, 200, 220));
    painter.drawLine((i * 37) % 6000, (i * 91) % 4000, (i * 53) % 6000, (i * 17) % 4000);
  }
  painter.end();
  picture.save(photo().path, "JPEG", 90);
  writeText(photo().boundedQml,
            "import QtQuick\nimport Tavrin.Views\n"
            "ImageViewer { source: photoUrl }\n");
  writeText(photo().fullQml,
            "import QtQuick\n"
            "Rectangle { color: \"black\"\n"
            "  property int status: picture.status === Image.Ready ? 1 : 0\n"
            "  Image { id: picture; anchors.fill: parent; asynchronous: true;\n"
            "          fillMode: Image.PreserveAspectFit; source: photoUrl } }\n");
}

// Shows `qml` and returns when a frame has gone out after its root's
// `status` reached `ready`.
void openOnce(const QString& qml, int ready) {
  QQuickView view;
  view.rootContext()->setContextProperty(QStringLiteral("photoUrl"),
                                         QUrl::fromLocalFile(photo().path));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(1280, 800);
  view.setSource(QUrl::fromLocalFile(qml));
  view.show();
  QEventLoop loop;
  bool shown = false;
  QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
    if (shown) loop.quit();
  });
  QQuickItem* root = view.rootObject();
  const auto check = [&] {
    if (!shown && root->property("status").toInt() == ready) {
      shown = true;
      view.update();
    }
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, check);
  poll.start(1);
  loop.exec();
}

void BM_ViewerBoundedDecode(benchmark::State& state) {
  for (auto _ : state)
    openOnce(photo().boundedQml, static_cast<int>(tavrin_app::LocalPicture::Status::Ready));
}
BENCHMARK(BM_ViewerBoundedDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FullDecodeImage(benchmark::State& state) {
  for (auto _ : state) openOnce(photo().fullQml, 1);
}
BENCHMARK(BM_FullDecodeImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peak resident memory of a child that decodes the photo one way.
template <class Decode>
long childPeakKiB(Decode decode) {
  const pid_t child = fork();
  if (child == 0) {
    const QImage picture = decode();
    _exit(picture.isNull() ? 1 : 0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

void reportPeakMemory() {
  const long idle = childPeakKiB([] { return QImage(1, 1, QImage::Format_RGB32); });
  const long bounded = childPeakKiB([] {
    return tavrin_app::decodePictureFile(photo().path, tavrin_app::LocalPicture::viewerLimits());
  });
  const long full = childPeakKiB([] { return QImage(photo().path); });
  std::printf("peak memory above an idle child: bounded decode %.1f MiB, full decode %.1f MiB\n",
              (bounded - idle) / 1024.0, (full - idle) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  makePhoto();
  // Before the GUI exists: forked children must not inherit its threads.
  reportPeakMemory();
  QGuiApplication application(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  benchmark::Initialize(&argc, argv);
  tavrin_bench::RatioReporter reporter("first frame, bounded / full decode",
                                       "BM_ViewerBoundedDecode", "BM_FullDecodeImage");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
