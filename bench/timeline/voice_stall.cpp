// voice_stall [ROUNDS]
// The longest time the main thread was not free while a voice message goes
// its whole way: the first recording (GStreamer starts), one second of a live
// tone, the stop that makes the file whole, playing it to the end, and the
// teardown of recorder and player; then the same again, warm. The goal is
// under one frame (16 ms). Runs the product's pipelines on a generated tone
// and a sink that discards, as the tests do.
//
// Only the views' calls are used (startRecording, stopRecording, play), so
// that the same program measures a recorder that answers at once and one
// that answers later.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../main_thread_stall.hpp"
#include "voice/audio_pipeline.hpp"
#include "voice/voice_player.hpp"
#include "voice/voice_recorder.hpp"

namespace {

using tavrin_bench::turnUntil;

using tavrin_app::VoicePlayer;
using tavrin_app::VoiceRecorder;

// Stops `recorder` and waits for the file, whichever way the recorder
// answers (at once, or later through its signal `stopped`).
QString stopAndTakeFile(VoiceRecorder& recorder) {
  const QMetaObject* meta = recorder.metaObject();
  const QMetaMethod stop = meta->method(meta->indexOfMethod("stopRecording()"));
  if (stop.returnType() == QMetaType::QVariantMap) {
    QVariantMap recording;
    stop.invoke(&recorder, Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, recording));
    return recording.value(QStringLiteral("path")).toString();
  }
  QSignalSpy stopped(&recorder, "2stopped(QVariantMap)");
  stop.invoke(&recorder, Qt::DirectConnection);
  if (!turnUntil([&] { return !stopped.isEmpty(); })) return {};
  return stopped.at(0).at(0).toMap().value(QStringLiteral("path")).toString();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  QTemporaryDir home;
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  auto* routes = tavrin_app::AudioRoutes::ofApplication();
  routes->setSource(QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.4"));
  routes->setSink(QStringLiteral("fakesink sync=true"));

  for (int round = 0; round < rounds; ++round) {
    tavrin_bench::MainThreadStall probe;
    QString file;
    {
      VoiceRecorder recorder;
      if (!recorder.startRecording().isEmpty()) return 1;
      if (!turnUntil([&] { return recorder.tickCount() >= 30; })) return 2;
      file = stopAndTakeFile(recorder);
      if (file.isEmpty()) return 3;
      // The file is the caller's from here (a recorder that keeps it would
      // delete it when it goes).
      if (recorder.metaObject()->indexOfMethod("releaseRecording()") >= 0) {
        QMetaObject::invokeMethod(&recorder, "releaseRecording");
      }
    }
    {
      VoicePlayer player(1, QUrl::fromLocalFile(file));
      player.play();
      if (!turnUntil([&] { return player.isPlaying(); })) return 4;
      if (!turnUntil([&] { return !player.isPlaying(); })) return 5;
    }
    // The teardowns: a moment of the event loop after both went.
    QElapsedTimer settle;
    settle.start();
    turnUntil([&] { return settle.elapsed() > 300; });
    std::printf("round %d (%s): longest main-thread stall %.1f ms\n", round + 1,
                round == 0 ? "first use of GStreamer" : "warm", probe.longestMs());
  }
  return 0;
}
