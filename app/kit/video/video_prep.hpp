#pragma once
// Getting a picked or recorded video ready for upload with FFmpeg's
// libraries: shrinking down a ladder of picture sizes until it fits a byte
// limit, converting to MP4 (H.264 + AAC, metadata stripped), and describing
// it to the server (poster frame, duration, displayed size).
//
// Every output is a new file of the private folder; a step that fails or
// does not fit deletes its file before the next one starts, so only a
// returned file remains, and it belongs to the caller. Blocking: call from a
// worker thread.
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "xbind/app_types.hpp"

namespace tavrin_app {

class PrivateFolder;

// The ladder, largest first: 1280×720, 960×540, 640×480 (the box the picture
// is fitted into, aspect kept).
const std::vector<QSize>& shrinkLadder();

// Re-encodes `source` into the box (aspect kept, never enlarged; no box: the
// source's size) as MP4; the new file, or nothing.
std::optional<QString> encodeMp4(const QString& source, std::optional<QSize> box,
                                 PrivateFolder& folder);

// The first step of `ladder` whose file is at most `limit` bytes (the core's
// upload limit when not given).
std::optional<QString> shrinkVideoForUpload(const QString& source, std::optional<qint64> limit,
                                            PrivateFolder& folder,
                                            const std::vector<QSize>& ladder = shrinkLadder());
// The source as MP4 in its own size, whatever the result weighs.
std::optional<QString> convertToMp4(const QString& source, PrivateFolder& folder);

// What the container says about the first video stream.
struct VideoFacts {
  double seconds = 0;  // 0 when unknown
  QSize stored;        // as encoded
  int rotation = 0;    // clockwise degrees of the display matrix, 0/90/180/270
};
std::optional<VideoFacts> readVideoFacts(const QString& path);

// The time the poster frame is taken at: 1 s for clips longer than 2 s, else
// half the length (0 for none).
double posterTime(double seconds);
// The record for the upload: poster (JPEG ≤ 256 KiB, ≤ 640×640), duration in
// whole seconds (halves away from zero; present when the length is above 0),
// the displayed width and height. Nothing without a video stream.
std::optional<binding::FfiUploadMedia> uploadMediaFromFacts(const VideoFacts& facts,
                                                            const QImage& poster);
std::optional<binding::FfiUploadMedia> videoUploadMedia(const QString& path);
// The upright frame near `seconds`, fitted into 640×640; null on failure.
QImage posterFrame(const QString& path, double seconds, int rotation);
// JPEG at the qualities 80, 60, 40, 25 until one is at most 262,144 bytes.
std::optional<QByteArray> posterJpeg(const QImage& frame);

}  // namespace tavrin_app
