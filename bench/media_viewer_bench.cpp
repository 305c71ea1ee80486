// Opening a 24-megapixel JPEG in the image viewer: the time until the first
// frame can show the picture (decode, then draw it fitted into a 1280 × 800
// window) and the peak memory, with the viewer's bounded decoding (reduced
// while it is decoded) against a full decode of the same file in the same
// run. Memory is measured in a child process per way of decoding.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <string_view>

#include "media/local_picture.hpp"
#include "media/picture_decoding.hpp"
#include "ratio_reporter.hpp"
#include "test_photo.hpp"

namespace {

const QSize kWindow(1280, 800);

struct Photo {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("foto.jpg"));
};

Photo& photo() {
  static Photo instance;
  return instance;
}

void makePhoto() { writeTestPhoto(photo().path); }

QImage boundedDecode() {
  return tavrin_app::decodePictureFile(photo().path, tavrin_app::LocalPicture::viewerLimits());
}

QImage fullDecode() { return QImage(photo().path); }

// The first frame: the picture drawn fitted into the window, as the viewer
// paints it.
void drawFrame(const QImage& picture, QImage& frame) {
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(kWindow), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(QPointF((kWindow.width() - fitted.width()) / 2,
                                   (kWindow.height() - fitted.height()) / 2),
                           fitted),
                    picture);
}

template <QImage (*Decode)()>
void BM_FirstFrame(benchmark::State& state) {
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const QImage picture = Decode();
    drawFrame(picture, frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK_TEMPLATE(BM_FirstFrame, boundedDecode)
    ->Name("BM_ViewerBoundedDecode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_FirstFrame, fullDecode)
    ->Name("BM_FullDecode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peak resident memory of this program started again to open the photo
// one way only (a fresh process: Qt's worker threads would not survive a
// plain fork).
long childPeakKiB(const char* program, const char* way) {
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, "--open", way, photo().path.toLocal8Bit().constData(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

void reportPeakMemory(const char* program) {
  const long idle = childPeakKiB(program, "none");
  const long bounded = childPeakKiB(program, "bounded");
  const long full = childPeakKiB(program, "full");
  std::printf("peak memory above an idle run: bounded decode %.1f MiB, full decode %.1f MiB\n",
              double(bounded - idle) / 1024.0, double(full - idle) / 1024.0);
  std::fflush(stdout);
}

// The child's part: open the photo at `path` one way and draw the frame.
int openOnly(const QString& way, const QString& path) {
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  QImage picture(1, 1, QImage::Format_RGB32);
  if (way == QLatin1String("bounded")) {
    picture = tavrin_app::decodePictureFile(path, tavrin_app::LocalPicture::viewerLimits());
  } else if (way == QLatin1String("full")) {
    picture = QImage(path);
  }
  drawFrame(picture, frame);
  return picture.isNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::string_view(argv[1]) == "--open") {
    return openOnly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  makePhoto();
  reportPeakMemory(argv[0]);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  tavrin_bench::RatioReporter reporter("first frame, bounded / full decode",
                                       "BM_ViewerBoundedDecode", "BM_FullDecode");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.complete() ? 0 : 1;
}
