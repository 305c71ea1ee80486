#pragma once
// Video clips made for a test with GStreamer: QuickTime files with motion
// JPEG pictures, the kind a camera leaves, which the server rule refuses;
// clips of one colour; and the comparison of a colour seen with the one made.
#include <gst/gst.h>
#include <QColor>
#include <QSize>
#include <QString>
#include <cstdlib>

#include "voice/audio_pipeline.hpp"

namespace video_clips {

// Runs a GStreamer description that ends by itself into a file.
inline bool generate(const QString& description) {
  auto pipeline = tavrin_app::parsePipeline(description);
  if (!pipeline) return false;
  GstElement* element = pipeline->get();
  gst_element_set_state(element, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(element);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(element, GST_STATE_NULL);
  return done;
}

// A QuickTime clip with picture and sound: `frames` at 30 per second.
inline bool makeClip(const QString& path, int width, int height, int frames,
                     const char* pattern = "ball") {
  const QString sound = QStringLiteral(
                            " audiotestsrc num-buffers=%1 samplesperbuffer=1470 ! audioconvert ! "
                            "avenc_aac ! m.")
                            .arg(frames);
  return generate(QStringLiteral("qtmux name=m ! filesink location=%1 videotestsrc "
                                 "num-buffers=%2 pattern=%3 ! video/x-raw,width=%4,height=%5,"
                                 "framerate=30/1 ! videoconvert ! jpegenc ! m.")
                      .arg(path)
                      .arg(frames)
                      .arg(QString::fromLatin1(pattern))
                      .arg(width)
                      .arg(height) +
                  sound);
}

// A small QuickTime file of `seconds` whose sound is white noise at a low
// bit rate and a picture every 2 s: converted to MP4 (sound at 128 kbit/s)
// it more than doubles.
inline bool makeNoisyClip(const QString& path, int seconds) {
  return generate(
      QStringLiteral("qtmux name=m ! filesink location=%1 videotestsrc num-buffers=%2 ! "
                     "video/x-raw,width=64,height=48,framerate=1/2 ! videoconvert ! jpegenc ! m. "
                     "audiotestsrc wave=white-noise num-buffers=%3 samplesperbuffer=4800 ! "
                     "audio/x-raw,rate=48000,channels=1 ! audioconvert ! avenc_aac bitrate=16000 "
                     "! m.")
          .arg(path)
          .arg(seconds / 2)
          .arg(seconds * 10));
}

// A single colour (0xRRGGBB) in the way a source stores it: `frames` at 10
// a second.
inline bool makeSolidClip(const QString& path, const QString& kind, QSize size, quint32 rgb,
                          int frames = 10) {
  // A camera's motion JPEG (full range, BT.601), H.264 tagged as told, or
  // H.264 saying nothing of its colours.
  const QString encoding =
      kind == QLatin1String("jpeg")
          ? QStringLiteral("video/x-raw,format=I420,colorimetry=1:4:0:0 ! jpegenc ! qtmux")
      : kind == QLatin1String("untagged")
          ? QStringLiteral("video/x-raw,format=I420 ! x264enc ! h264parse ! qtmux")
          : QStringLiteral("video/x-raw,format=I420,colorimetry=%1 ! x264enc ! h264parse ! qtmux")
                .arg(kind);
  return generate(QStringLiteral("videotestsrc num-buffers=%6 pattern=solid-color "
                                 "foreground-color=0x%1 ! video/x-raw,width=%2,height=%3,"
                                 "framerate=10/1 ! videoconvert ! %4 ! filesink location=%5")
                      .arg(0xff000000U | rgb, 8, 16, QLatin1Char('0'))
                      .arg(size.width())
                      .arg(size.height())
                      .arg(encoding, path)
                      .arg(frames));
}

// Within 12 of the wanted colour (0xRRGGBB) in every channel.
inline bool nearColour(const QColor& got, quint32 want) {
  constexpr int kTolerance = 12;
  const QColor expected(QRgb{want});
  return got.isValid() && std::abs(got.red() - expected.red()) <= kTolerance &&
         std::abs(got.green() - expected.green()) <= kTolerance &&
         std::abs(got.blue() - expected.blue()) <= kTolerance;
}

inline QString describe(const QColor& colour) {
  return colour.isValid()
             ? QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue())
             : QStringLiteral("nothing");
}

}  // namespace video_clips
