// A 24-megapixel photo picked as the profile picture: downscaledJPEG (longer
// side 1024, quality 0.8, scaled while decoding) against the plain way of
// decoding the whole photo, scaling and encoding it, in the same run. Besides
// the time: the peak memory of each way (a child process per way), and the
// longest stall of the main thread while the settings form converts the
// pick, which it does on a worker thread, against converting on the main
// thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "media/picture_decoding.hpp"
#include "ratio_reporter.hpp"
#include "session/session_model.hpp"
#include "settings/settings_form.hpp"
#include "test_photo.hpp"

namespace {

struct Photo {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("foto.jpg"));
  QByteArray bytes;
};

Photo& photo() {
  static Photo instance;
  return instance;
}

void makePhoto() {
  writeTestPhoto(photo().path);
  QFile file(photo().path);
  if (file.open(QIODevice::ReadOnly)) photo().bytes = file.readAll();
}

QByteArray downscaled(const QByteArray& bytes) {
  return tavrin_app::downscaledJPEG(bytes, 1024, 0.8).value_or(QByteArray());
}

// The whole photo decoded, then scaled and encoded.
QByteArray plain(const QByteArray& bytes) {
  const QImage scaled =
      QImage::fromData(bytes).scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  scaled.save(&out, "JPEG", 80);
  return jpeg;
}

template <QByteArray (*Convert)(const QByteArray&)>
void BM_Convert(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray jpeg = Convert(photo().bytes);
    benchmark::DoNotOptimize(jpeg.constData());
    if (jpeg.isEmpty()) state.SkipWithError("no JPEG");
  }
}
BENCHMARK_TEMPLATE(BM_Convert, downscaled)
    ->Name("BM_DownscaledJPEG")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Convert, plain)
    ->Name("BM_FullDecodeScaleEncode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

long childPeakKiB(const char* program, const char* way) {
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, "--convert", way, photo().path.toLocal8Bit().constData(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

int convertOnly(std::string_view way, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 1;
  const QByteArray bytes = file.readAll();
  if (way == "downscaled") return downscaled(bytes).isEmpty() ? 1 : 0;
  if (way == "plain") return plain(bytes).isEmpty() ? 1 : 0;
  return 0;
}

// The longest gap between the ticks of a 1 ms timer on the main thread while
// `start` runs the conversion and `done` reports its end.
template <class Start, class Done>
double longestStallMs(Start start, Done done) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  qint64 longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  ticker.start();
  QEventLoop loop;
  QTimer::singleShot(5, &loop, [&] {
    last = clock.nsecsElapsed();
    start();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(2);
  loop.exec();
  longest = std::max(longest, clock.nsecsElapsed() - last);
  return double(longest) / 1e6;
}

void reportStalls() {
  // The settings form's own path: pick, convert on a worker, then (signed
  // out here) no upload.
  tavrin_app::SessionModel session;
  tavrin_app::SettingsForm form;
  form.setSession(&session);
  bool started = false;
  const double form_ms = longestStallMs(
      [&] {
        form.pickPicture(QUrl::fromLocalFile(photo().path));
        started = true;
      },
      [&] { return started && !form.uploadingAvatar(); });
  bool converted = false;
  const double main_ms = longestStallMs(
      [&] {
        benchmark::DoNotOptimize(downscaled(photo().bytes).constData());
        converted = true;
      },
      [&] { return converted; });
  std::printf(
      "longest main-thread stall: settings form %.1f ms, converting on the main thread %.1f ms\n",
      form_ms, main_ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::string_view(argv[1]) == "--convert")
    return convertOnly(argv[2], QString::fromLocal8Bit(argv[3]));
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  // The session made here must not reach the user's keyring.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-bus");
  makePhoto();
  const long idle = childPeakKiB(argv[0], "none");
  const long small = childPeakKiB(argv[0], "downscaled");
  const long full = childPeakKiB(argv[0], "plain");
  std::printf("peak memory above an idle run: downscaledJPEG %.1f MiB, full decode %.1f MiB\n",
              double(small - idle) / 1024.0, double(full - idle) / 1024.0);
  QGuiApplication application(argc, argv);
  reportStalls();
  benchmark::Initialize(&argc, argv);
  tavrin_bench::RatioReporter reporter("profile picture, downscaledJPEG / full decode",
                                       "BM_DownscaledJPEG", "BM_FullDecodeScaleEncode");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.complete() ? 0 : 1;
}
