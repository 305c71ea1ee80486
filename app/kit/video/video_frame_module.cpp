// The video frame module's entries (see video_frame_entries.hpp).
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "video/video_frame_entries.hpp"

namespace {

// AV_PIX_FMT_NONE is the signal to converted() to pass a picture on untouched. A format added here
// must have the same plane order in Qt and in swscale, because the planes are handed over by
// index.
AVPixelFormat pixelFormatOf(QVideoFrameFormat::PixelFormat format) {
  switch (format) {
    case QVideoFrameFormat::Format_YUV420P: return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P: return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_NV12: return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21: return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_YUYV: return AV_PIX_FMT_YUYV422;
    case QVideoFrameFormat::Format_UYVY: return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_P010: return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_YUV420P10: return AV_PIX_FMT_YUV420P10LE;
    default: return AV_PIX_FMT_NONE;
  }
}

// The matrix a frame's numbers stand in; a frame that does not say is taken
// as players take it: BT.709 above 576 lines, BT.601 up to that.
int matrixOf(const QVideoFrameFormat& format) {
  // An untagged 1280x720 picture is read as BT.709, an untagged 720x576 one as BT.601. Tags
  // without a case of their own also go by the height.
  switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709: return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT601: return SWS_CS_ITU601;
    case QVideoFrameFormat::ColorSpace_BT2020: return SWS_CS_BT2020;
    default: return format.frameHeight() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

struct ScaleCloser {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Turns the player's pictures into RGB by the matrix and range they are
// tagged with, and hands them to the sink that shows them: Qt 6.4's own
// drawing of YUV pictures gets both wrong (red shows orange).
class TrueColours {
 public:
  explicit TrueColours(QVideoSink* target) : target_(target) {}

  void take(const QVideoFrame& picture) {
    // The pointer clears itself when the showing sink is destroyed.
    if (!target_) return;
    target_->setVideoFrame(converted(picture));
  }

 private:
  // Each way out that fails returns the picture as it came, so playback goes on with Qt's own
  // drawing instead of stopping.
  QVideoFrame converted(QVideoFrame picture) {
    const QVideoFrameFormat format = picture.surfaceFormat();
    const AVPixelFormat source = pixelFormatOf(format.pixelFormat());
    // RGB already, or a kind this does not know: shown as it comes.
    if (source == AV_PIX_FMT_NONE || !picture.isValid()) return picture;
    const QSize size = picture.size();
    // The planes can be read only while the frame is mapped; each path after this one has to unmap
    // it again.
    if (!picture.map(QVideoFrame::ReadOnly)) return picture;
    QVideoFrame out(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    if (!out.map(QVideoFrame::WriteOnly)) {
      picture.unmap();
      return picture;
    }
    SwsContext* context = contextFor(size, source, format);
    if (context) {
      const uint8_t* planes[4] = {};
      int strides[4] = {};
      // swscale takes arrays of four planes. YUV420P fills three of them, NV12 two and YUYV one;
      // the rest stay null.
      for (int p = 0; p < picture.planeCount() && p < 4; ++p) {
        planes[p] = picture.bits(p);
        strides[p] = picture.bytesPerLine(p);
      }
      uint8_t* target[4] = {out.bits(0), nullptr, nullptr, nullptr};
      int targetStrides[4] = {out.bytesPerLine(0), 0, 0, 0};
      // Source and target have the same size, so this changes the colours and the pixel layout,
      // not the dimensions.
      sws_scale(context, planes, strides, 0, size.height(), target, targetStrides);
    }
    out.unmap();
    picture.unmap();
    // Checked only after both frames are unmapped, so a missing context leaves neither of them
    // mapped.
    if (!context) return picture;
    // The new frame starts without times or orientation; without these lines a turned or mirrored
    // video would lose its turn.
    out.setStartTime(picture.startTime());
    out.setEndTime(picture.endTime());
    out.setRotationAngle(picture.rotationAngle());
    out.setMirrored(picture.mirrored());
    return out;
  }

  // Building a context costs far more than using one, so it is kept until the size, pixel format,
  // matrix or range changes.
  SwsContext* contextFor(QSize size, AVPixelFormat source, const QVideoFrameFormat& format) {
    const int matrix = matrixOf(format);
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    if (context_ && size == size_ && source == source_ && matrix == matrix_ && full == full_) {
      return context_.get();
    }
    context_.reset(sws_getContext(size.width(), size.height(), source, size.width(), size.height(),
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // After a failure context_ is null, so the next picture tries again whatever the remembered
    // values say.
    if (!context_) return nullptr;
    const int* coefficients = sws_getCoefficients(matrix);
    // Brightness, contrast and saturation as they are (16.16 fixed point).
    sws_setColorspaceDetails(context_.get(), coefficients, full ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    size_ = size;
    source_ = source;
    matrix_ = matrix;
    full_ = full;
    return context_.get();
  }

  QPointer<QVideoSink> target_;
  std::unique_ptr<SwsContext, ScaleCloser> context_;
  QSize size_;
  AVPixelFormat source_ = AV_PIX_FMT_NONE;
  int matrix_ = 0;
  bool full_ = false;
};

}  // namespace

// extern "C" keeps the name unmangled and the visibility keeps it exported; dlsym finds it by
// exactly this string.
extern "C" __attribute__((visibility("default"))) void tavrin_video_frames_show(
    QObject* sink, const QImage& picture) {
  auto* videoSink = qobject_cast<QVideoSink*>(sink);
  if (videoSink == nullptr || picture.isNull()) return;
  QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRA8888));
  if (!frame.map(QVideoFrame::WriteOnly)) return;
  // The two images may pad their rows differently. Copying the shorter row length, row by row,
  // stays inside both buffers.
  const auto bytes =
      std::size_t(std::min<qsizetype>(picture.bytesPerLine(), frame.bytesPerLine(0)));
  for (int row = 0; row < picture.height(); ++row) {
    std::memcpy(frame.bits(0) + row * frame.bytesPerLine(0), picture.constScanLine(row), bytes);
  }
  frame.unmap();
  videoSink->setVideoFrame(frame);
}

// The returned sink belongs to `parent`. The converter belongs to the connection's lambda, so it
// lives until either sink is destroyed and the connection goes with it.
extern "C" __attribute__((visibility("default"))) QObject* tavrin_video_frames_true_colours(
    QObject* parent, QObject* target) {
  auto* shown = qobject_cast<QVideoSink*>(target);
  if (shown == nullptr) return nullptr;
  auto* input = new QVideoSink(parent);
  auto colours = std::make_shared<TrueColours>(shown);
  // Converted where the sink that shows them lives (the main thread).
  QObject::connect(input, &QVideoSink::videoFrameChanged, shown,
                   [colours](const QVideoFrame& picture) { colours->take(picture); });
  return input;
}

// dlsym yields an untyped pointer, so a changed signature would go unnoticed at run time; these
// checks stop the build instead.
static_assert(std::is_same_v<decltype(&tavrin_video_frames_show), tavrin_app::video_frames::Show>);
static_assert(std::is_same_v<decltype(&tavrin_video_frames_true_colours),
                             tavrin_app::video_frames::TrueColours>);
