#pragma once
// Voice tests run the product's own pipelines on a generated tone and a sink
// that discards (no sound devices in CI): the recorder makes the files the
// player and the downloads use.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>

#include "private_home.hpp"
#include "voice/audio_pipeline.hpp"
#include "voice/voice_recorder.hpp"

namespace tavrin_test::voice {

// A finite tone of `ticks` meter periods (734 samples at 22050 Hz: the meter counts whole samples),
// made as fast as the machine can.
inline QString toneOfTicks(int ticks, const QString& wave = QStringLiteral("sine"),
                           double volume = 0.5) {
  return QStringLiteral("audiotestsrc wave=%1 volume=%2 num-buffers=%3 samplesperbuffer=734")
      .arg(wave)
      .arg(volume)
      .arg(ticks);
}

// A home (with its cache folder) of the test's own, a live tone as the
// microphone and a discarding sink that keeps time as the speakers.
inline void useVoiceTestWorld(const QTemporaryDir& home) {
  tavrin_test::usePrivateHome(home);
  auto* routes = tavrin_app::AudioRoutes::ofApplication();
  routes->setSource(QStringLiteral("audiotestsrc is-live=true"));
  routes->setSink(QStringLiteral("fakesink sync=true"));
}

// Stops `recorder` and waits for what it hands over (nothing, when the
// recording did not end whole).
inline std::optional<tavrin_app::VoiceRecording> stopAndWait(tavrin_app::VoiceRecorder& recorder) {
  std::optional<std::optional<tavrin_app::VoiceRecording>> outcome;
  recorder.stop([&outcome](std::optional<tavrin_app::VoiceRecording> recording) {
    outcome = std::move(recording);
  });
  if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20'000)) qFatal("the stop never ended");
  return *outcome;
}

// Records `ticks` meter periods of a tone into the private folder; the
// caller owns the file.
inline tavrin_app::VoiceRecording recordTone(int ticks) {
  tavrin_app::VoiceRecorder recorder;
  recorder.setSource(toneOfTicks(ticks));
  const auto error = recorder.start();
  if (error) qFatal("recording did not start: %s", qPrintable(error->text));
  if (!QTest::qWaitFor([&] { return recorder.tickCount() >= ticks; }, 10'000)) {
    qFatal("the tone did not reach %d ticks", ticks);
  }
  auto recording = stopAndWait(recorder);
  if (!recording) qFatal("no recording");
  recorder.releaseRecording();
  return *recording;
}

// The files directly in `folder` and its subfolders whose name ends in
// `suffix`.
inline QStringList filesEndingIn(const QString& folder, const QString& suffix) {
  QStringList found;
  QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (path.endsWith(suffix)) found << path;
  }
  found.sort();
  return found;
}

// Counts the turns of the main thread's event loop while it lives: a step
// that blocks the main thread shows as no turns at all.
class LoopTurns {
 public:
  LoopTurns() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++turns_; });
    timer_.start(0);
  }
  int turns() const { return turns_; }

 private:
  QTimer timer_;
  int turns_ = 0;
};

}  // namespace tavrin_test::voice
