#pragma once
// Voice tests run the product's own pipelines on a generated tone and a sink
// that discards (no sound devices in CI): the recorder makes the files the
// player and the downloads use.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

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

// A home and cache folder of the test's own, a live tone as the microphone
// and a discarding sink that keeps time as the speakers.
inline void useVoiceTestWorld(const QTemporaryDir& home) {
  tavrin_test::usePrivateHome(home);
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  auto* routes = tavrin_app::AudioRoutes::ofApplication();
  routes->setSource(QStringLiteral("audiotestsrc is-live=true"));
  routes->setSink(QStringLiteral("fakesink sync=true"));
}

// Records `ticks` meter periods of a tone into the private folder.
inline tavrin_app::VoiceRecording recordTone(int ticks) {
  tavrin_app::VoiceRecorder recorder;
  recorder.setSource(toneOfTicks(ticks));
  const auto error = recorder.start();
  if (error) qFatal("recording did not start: %s", qPrintable(error->text));
  if (!QTest::qWaitFor([&] { return recorder.tickCount() >= ticks; }, 10'000)) {
    qFatal("the tone did not reach %d ticks", ticks);
  }
  auto recording = recorder.stop();
  if (!recording) qFatal("no recording");
  return *recording;
}

}  // namespace tavrin_test::voice
