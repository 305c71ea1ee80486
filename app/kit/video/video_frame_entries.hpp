#pragma once
// The entries of the video frame module (libtavrin_video_frames.so), which
// the video recorder and the player load when they first show a picture: Qt
// Multimedia brings PulseAudio and a dozen codec libraries along, and
// nothing needs them before a camera or a video is opened. Both sides are
// built together.
#include <QImage>
#include <QObject>

namespace tavrin_app::video_frames {

// Shows a picture (four bytes a pixel, BGRA in memory) on a QVideoSink;
// anything else as the sink is left alone.
using Show = void (*)(QObject* sink, const QImage& picture);

// A sink for a player (a QVideoSink, child of `parent`) whose pictures are
// turned into RGB by the colours they are tagged with and shown on `target`
// (a QVideoSink); none when `target` is none.
using TrueColours = QObject* (*)(QObject* parent, QObject* target);

inline constexpr const char* kModule = "libtavrin_video_frames.so";
inline constexpr const char* kShowSymbol = "tavrin_video_frames_show";
inline constexpr const char* kTrueColoursSymbol = "tavrin_video_frames_true_colours";

// Load the module on first use; false or none when it cannot be loaded.
bool show(QObject* sink, const QImage& picture);
QObject* trueColours(QObject* parent, QObject* target);

}  // namespace tavrin_app::video_frames
