#include "media/picture_decoding.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

namespace tavrin_app {
namespace {

// Bytes of a picture given to the JPEG encoder: about a twentieth of the
// bitmap at the usual factors, so the bound only stops nonsense.
constexpr int kJpegAllocationLimitMb = 256;

}  // namespace

QImage decodePicture(QIODevice& device, const DecodeLimits& limits) {
  QImageReader reader(&device);
  reader.setAllocationLimit(limits.allocationLimitMb);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (full.isValid() &&
      (full.width() > limits.maxSize.width() || full.height() > limits.maxSize.height())) {
    // Formats that can (JPEG) decode straight into the smaller size.
    reader.setScaledSize(full.scaled(limits.maxSize, Qt::KeepAspectRatio));
  }
  QImage picture = reader.read();
  if (picture.isNull()) return {};
  if (picture.width() > limits.maxSize.width() || picture.height() > limits.maxSize.height()) {
    picture = picture.scaled(limits.maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return picture;
}

QImage decodePictureBytes(const QByteArray& bytes, const DecodeLimits& limits) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  return decodePicture(buffer, limits);
}

QImage decodePictureFile(const QString& path, const DecodeLimits& limits) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return decodePicture(file, limits);
}

std::optional<QByteArray> downscaledJPEG(const QByteArray& data, double maxDim, double quality) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kJpegAllocationLimitMb);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (!full.isValid() || maxDim <= 0) return std::nullopt;
  if (qint64(full.width()) * full.height() > DecodeLimits{}.maxSourcePixels) return std::nullopt;
  const double scale = std::min(maxDim / std::max(full.width(), full.height()), 1.0);
  const QSize target(std::max(1, static_cast<int>(std::lround(full.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(full.height() * scale))));
  if (target != full) reader.setScaledSize(target);
  const QImage decoded = reader.read();
  if (decoded.isNull()) return std::nullopt;
  // Readers that ignore the scaled size, and a turn by the orientation tag,
  // leave the size to settle here.
  QSize drawn = decoded.size();
  if (std::max(drawn.width(), drawn.height()) > maxDim) {
    const int side = static_cast<int>(std::floor(maxDim));
    drawn = drawn.scaled(side, side, Qt::KeepAspectRatio);
  }
  // A fresh bitmap carries none of the source's texts, profiles or positions;
  // transparency turns white, as JPEG has none.
  QImage clean(drawn, QImage::Format_RGB32);
  clean.fill(Qt::white);
  {
    QPainter painter(&clean);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), drawn), decoded);
  }
  QByteArray jpeg;
  QBuffer out(&jpeg);
  if (!out.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
  if (!writer.write(clean)) return std::nullopt;
  return jpeg;
}

}  // namespace tavrin_app
