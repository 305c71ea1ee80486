// The video frame module's one entry (see video_frame_entries.hpp).
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "video/video_frame_entries.hpp"

extern "C" __attribute__((visibility("default"))) void tavrin_video_frames_show(
    QObject* sink, const QImage& picture) {
  auto* videoSink = qobject_cast<QVideoSink*>(sink);
  if (videoSink == nullptr || picture.isNull()) return;
  QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRA8888));
  if (!frame.map(QVideoFrame::WriteOnly)) return;
  const auto bytes =
      std::size_t(std::min<qsizetype>(picture.bytesPerLine(), frame.bytesPerLine(0)));
  for (int row = 0; row < picture.height(); ++row) {
    std::memcpy(frame.bits(0) + row * frame.bytesPerLine(0), picture.constScanLine(row), bytes);
  }
  frame.unmap();
  videoSink->setVideoFrame(frame);
}

static_assert(std::is_same_v<decltype(&tavrin_video_frames_show), tavrin_app::video_frames::Show>);
