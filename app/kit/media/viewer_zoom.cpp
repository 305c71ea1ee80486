/*
 * Turns pinch, drag, double click and wheel input into one zoom, offset and animation flag. Every
 * gesture ends in set(), which clamps the zoom and emits a single signal only when something
 * differs.
 */
#include "media/viewer_zoom.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin_app {

void ViewerZoom::set(qreal zoom, QPointF offset, bool animated) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (qFuzzyCompare(zoom_, zoom) && offset_ == offset && animated_ == animated) return;
  zoom_ = zoom;
  offset_ = offset;
  animated_ = animated;
  emit changed();
}

void ViewerZoom::pinchChanged(qreal factor) { set(factor, offset_, false); }

void ViewerZoom::pinchEnded() {
  if (zoom_ < kSnapBelow) set(kMinZoom, {}, true);
}

void ViewerZoom::dragChanged(QPointF translation) {
  if (zoom_ > kMinZoom) set(zoom_, translation, false);
}

void ViewerZoom::dragEnded() {
  if (zoom_ <= kMinZoom) set(zoom_, {}, true);
}

void ViewerZoom::doubleClicked() { set(zoom_ > kMinZoom ? kMinZoom : kDoubleClickZoom, {}, true); }

void ViewerZoom::wheel(qreal angleDelta) {
  // Two notches forward from 1 give 1.25 * 1.25 = 1.5625; a negative delta divides by the same
  // factor.
  const qreal zoom =
      std::clamp(zoom_ * std::pow(kWheelStep, angleDelta / 120.0), kMinZoom, kMaxZoom);
  // Back at the start the picture recentres, as after a pinch.
  set(zoom, zoom < kSnapBelow ? QPointF() : offset_, false);
  // A result such as 1.03 would otherwise leave the picture slightly enlarged.
  if (zoom < kSnapBelow) set(kMinZoom, {}, false);
}

void ViewerZoom::reset() { set(kMinZoom, {}, false); }

}  // namespace tavrin_app
