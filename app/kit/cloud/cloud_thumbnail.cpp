#include "cloud/cloud_thumbnail.hpp"

#include <QByteArray>

#include "media/picture_decoding.hpp"

namespace tavrin_app::cloud_thumbnail {

std::optional<QImage> decode(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxBytes) return std::nullopt;
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                        static_cast<qsizetype>(bytes->size()));
  // Twice the largest size a card shows, for sharp pictures on HiDPI screens.
  return decodePictureBytes(
      data, {.maxSize = QSize(176, 176), .allocationLimitMb = 32, .maxSourcePixels = 40'000'000});
}

}  // namespace tavrin_app::cloud_thumbnail
