// Getting a video ready for upload: each step of the shrink ladder on a
// generated 60 s 1080p clip with sound (seconds per step and the real-time
// factor, clip seconds per second of work), and the poster frame with its
// JPEG. The ratio compares the largest step with the smallest. Besides, the
// longest stall of the main thread while a capture (a test picture in place
// of the camera, shown in a video sink) starts, records a second and stops;
// and the player's turning of each picture into RGB, which runs on the main
// thread, at 1080p and 4K beside the time a picture has at 30 and 60 frames
// a second.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "main_thread_stall.hpp"
#include "media/private_folder.hpp"
#include "ratio_reporter.hpp"
#include "tasks/model_clock.hpp"
#include "video/video_frame_entries.hpp"
#include "video/video_prep.hpp"
#include "video/video_recorder.hpp"
#include "voice/audio_pipeline.hpp"

namespace {

using tavrin_bench::turnUntil;

constexpr int kSeconds = 60;

struct Clip {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("lang.mov"));
  std::unique_ptr<tavrin_app::PrivateFolder> folder;
};

Clip& clip() {
  static Clip instance;
  return instance;
}

// 60 s of a moving test picture at 1920 × 1080, 30 frames a second, H.264
// and AAC in a QuickTime file, as a camera would give it.
bool makeClip() {
  const QString description =
      QStringLiteral(
          "qtmux name=m ! filesink location=\"%1\" "
          "videotestsrc num-buffers=%2 pattern=ball ! video/x-raw,width=1920,height=1080,"
          "framerate=30/1 ! videoconvert ! x264enc speed-preset=veryfast bitrate=8000 ! m. "
          "audiotestsrc num-buffers=%3 samplesperbuffer=1470 ! audioconvert ! %4 ! m.")
          .arg(clip().path)
          .arg(kSeconds * 30)
          .arg(kSeconds * 30)
          .arg(tavrin_app::aacEncoder());
  auto pipeline = tavrin_app::parsePipeline(description);
  if (!pipeline) return false;
  gst_element_set_state(pipeline->get(), GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline->get());
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  tavrin_app::shutDown(pipeline->get());
  return done;
}

void BM_ShrinkStep(benchmark::State& state) {
  const QSize box = tavrin_app::shrinkLadder().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(QStringLiteral("%1x%2").arg(box.width()).arg(box.height()).toStdString());
  qint64 bytes = 0;
  for (auto _ : state) {
    const auto file = tavrin_app::encodeMp4(clip().path, box, *clip().folder);
    if (!file) {
      state.SkipWithError("encoding failed");
      return;
    }
    bytes = QFile(*file).size();
    QFile::remove(*file);
  }
  state.counters["realtime_factor"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_ShrinkStep)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Prepares, records a second and stops; the file, or nothing.
std::optional<QString> captureOnce(tavrin_app::VideoRecorder& recorder) {
  recorder.vorbereiten();
  if (!turnUntil([&] { return recorder.bereit(); })) return std::nullopt;
  recorder.starten();
  QElapsedTimer recorded;
  recorded.start();
  if (!turnUntil([&] { return recorded.elapsed() >= 1000; })) return std::nullopt;
  std::optional<QString> file;
  bool stopped = false;
  recorder.stoppen([&](std::optional<QString> done) {
    file = std::move(done);
    stopped = true;
  });
  if (!turnUntil([&] { return stopped; })) return std::nullopt;
  return file;
}

void BM_CaptureStall(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    QVideoSink sink;
    tavrin_app::VideoRecorder recorder(
        {[] { return std::optional<QString>(QStringLiteral("videotestsrc is-live=true")); },
         QStringLiteral("audiotestsrc is-live=true")},
        tavrin_app::systemClock(), nullptr);
    recorder.setVideoSink(&sink);
    tavrin_bench::MainThreadStall stall;
    const auto file = captureOnce(recorder);
    longest = std::max(longest, stall.longestMs());
    recorder.beenden();
    if (!file) {
      state.SkipWithError("the capture did not finish");
      return;
    }
    QFile::remove(*file);
  }
  state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_CaptureStall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PosterFrame(benchmark::State& state) {
  const auto facts = tavrin_app::readVideoFacts(clip().path);
  if (!facts) {
    state.SkipWithError("no video");
    return;
  }
  for (auto _ : state) {
    const QImage frame =
        tavrin_app::posterFrame(clip().path, tavrin_app::posterTime(facts->seconds), 0);
    auto jpeg = tavrin_app::posterJpeg(frame);
    benchmark::DoNotOptimize(jpeg);
  }
}
BENCHMARK(BM_PosterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A YUV 4:2:0 picture of `lines` lines (16:9), tagged BT.709, in grey
// with a gradient so that no plane is uniform.
QVideoFrame yuvPicture(int lines) {
  QVideoFrameFormat format(QSize(lines * 16 / 9, lines), QVideoFrameFormat::Format_YUV420P);
  format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
  format.setColorRange(QVideoFrameFormat::ColorRange_Video);
  QVideoFrame picture(format);
  if (!picture.map(QVideoFrame::WriteOnly)) return {};
  for (int plane = 0; plane < picture.planeCount(); ++plane) {
    uchar* bytes = picture.bits(plane);
    const int size = picture.mappedBytes(plane);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<uchar>(16 + i % 200);
  }
  picture.unmap();
  return picture;
}

void BM_TrueColourPicture(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  QVideoSink shown;
  QObject owner;
  QObject* input = tavrin_app::video_frames::trueColours(&owner, &shown);
  auto* sink = qobject_cast<QVideoSink*>(input);
  if (sink == nullptr) return state.SkipWithError("no video frame module");
  // Two pictures in turn: a sink takes the picture it shows already as no
  // change.
  const QVideoFrame pictures[2] = {yuvPicture(lines), yuvPicture(lines)};
  if (!pictures[0].isValid()) return state.SkipWithError("no picture");
  double seconds = 0;
  int next = 0;
  for (auto _ : state) {
    // Converted and shown within the call, on this (the main) thread.
    const auto start = std::chrono::steady_clock::now();
    sink->setVideoFrame(pictures[next]);
    next = 1 - next;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    seconds += took;
  }
  if (!shown.videoFrame().isValid()) return state.SkipWithError("nothing shown");
  state.counters["main_ms_per_picture"] = seconds * 1000 / static_cast<double>(state.iterations());
  state.counters["picture_interval_ms_30fps"] = 1000.0 / 30;
  state.counters["picture_interval_ms_60fps"] = 1000.0 / 60;
}
BENCHMARK(BM_TrueColourPicture)
    ->Arg(1080)
    ->Arg(2160)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (!tavrin_app::ensureGStreamer()) return 1;
  clip().folder = std::make_unique<tavrin_app::PrivateFolder>(clip().dir.filePath("privat"));
  std::printf("generating a %d s 1080p clip …\n", kSeconds);
  if (!makeClip()) {
    std::fprintf(stderr, "could not generate the clip\n");
    return 1;
  }
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter(
          {{"shrink step 1280x720 / 640x480", "BM_ShrinkStep/0", "BM_ShrinkStep/2"},
           {"RGB picture on the main thread, 4K / 1080p", "BM_TrueColourPicture/2160/manual_time",
            "BM_TrueColourPicture/1080/manual_time"}}));
}
