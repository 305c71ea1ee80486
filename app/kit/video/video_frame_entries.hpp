#pragma once
// The entry of the video frame module (libtavrin_video_frames.so), which the
// video recorder loads when it first shows a picture: Qt Multimedia brings
// PulseAudio and a dozen codec libraries along, and nothing needs them
// before a camera is opened. Both sides are built together.
#include <QImage>
#include <QObject>

namespace tavrin_app::video_frames {

// Shows a picture (four bytes a pixel, BGRA in memory) on a QVideoSink;
// anything else as the sink is left alone.
using Show = void (*)(QObject* sink, const QImage& picture);

inline constexpr const char* kModule = "libtavrin_video_frames.so";
inline constexpr const char* kShowSymbol = "tavrin_video_frames_show";

// Loads the module on first use; false when it cannot be loaded.
bool show(QObject* sink, const QImage& picture);

}  // namespace tavrin_app::video_frames
