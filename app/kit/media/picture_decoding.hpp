#pragma once
// Pictures from outside are decoded with a bound: the reader refuses to
// allocate more than `allocationLimitMb` and delivers at most `maxSize`
// (aspect ratio kept, never enlarged), so a decompression bomb or a huge photo
// neither exhausts memory nor stalls the window. Decoding runs off the main
// thread (see decodeInBackground).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <optional>

#include "tasks/core_task.hpp"

class QIODevice;

namespace tavrin_app {

struct DecodeLimits {
  QSize maxSize{4096, 4096};
  int allocationLimitMb = 256;
  // Readers that scale while decoding stream the rows and stay small in
  // memory, but a picture that claims more pixels than any camera makes would
  // still keep a thread busy for minutes: refused before the first row.
  qint64 maxSourcePixels = 250'000'000;
};

// Null when the data is no picture, or a picture beyond the limits.
QImage decodePicture(QIODevice& device, const DecodeLimits& limits);
QImage decodePictureBytes(const QByteArray& bytes, const DecodeLimits& limits);
QImage decodePictureFile(const QString& path, const DecodeLimits& limits);

// The quality avatars are encoded with.
inline constexpr double kAvatarQuality = 0.8;

// Picture bytes of any readable format as a JPEG whose longer side is at most
// `maxDim`, never enlarged, at `quality` (0 to 1). Re-encoding leaves every
// piece of metadata behind. Nothing when any step fails.
std::optional<QByteArray> downscaledJPEG(const QByteArray& data, double maxDim, double quality);

// Decodes on the global pool (decoding is work for the processor, not for the
// network) and hands the picture to `publish(owner, image)` on the main thread
// while `owner` exists.
template <class Owner, class Decode, class Publish>
void decodeInBackground(Owner* owner, Decode decode, Publish publish) {
  runCoreTask(*QThreadPool::globalInstance(), owner, std::move(decode),
              [publish = std::move(publish)](Owner& target, CoreResult<QImage> result) mutable {
                publish(target, result.ok() ? std::move(result.value()) : QImage());
              });
}

}  // namespace tavrin_app
