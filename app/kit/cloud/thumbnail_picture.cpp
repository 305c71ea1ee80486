/*
 * Paints one image into the item's rectangle, scaled to fill it and clipped to rounded corners.
 * The setters ignore unchanged values; otherwise they signal the change and ask for a repaint,
 * which leads to paint().
 */
#include "cloud/thumbnail_picture.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tavrin_app {

ThumbnailPicture::ThumbnailPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void ThumbnailPicture::setPicture(const QVariant& picture) {
  QImage next = picture.canConvert<QImage>() ? picture.value<QImage>() : QImage();
  // Copies of a QImage share their cacheKey, so the same picture set again is noticed without
  // comparing pixels.
  if (next.cacheKey() == picture_.cacheKey() && next.isNull() == picture_.isNull()) return;
  picture_ = std::move(next);
  emit pictureChanged();
  update();
}

void ThumbnailPicture::setRadius(qreal radius) {
  if (qFuzzyCompare(radius_, radius)) return;
  radius_ = radius;
  emit radiusChanged();
  update();
}

void ThumbnailPicture::paint(QPainter* painter) {
  // An empty item would make scale 0 and the divisions below meaningless.
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  const QRectF target(0, 0, width(), height());
  // Scaled to fill: the middle of the picture, as large as the item allows.
  const qreal scale =
      std::max(target.width() / picture_.width(), target.height() / picture_.height());
  // The part of the picture that fits, in its own pixels. For 176x88 in a 44x44 item, scale is
  // max(0.25, 0.5) = 0.5, shown is 88x88 and source starts at x 44, y 0.
  const QSizeF shown(target.width() / scale, target.height() / scale);
  const QRectF source((picture_.width() - shown.width()) / 2,
                      (picture_.height() - shown.height()) / 2, shown.width(), shown.height());
  QPainterPath clip;
  clip.addRoundedRect(target, radius_, radius_);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setClipPath(clip);
  painter->drawImage(target, picture_, source);
}

}  // namespace tavrin_app
