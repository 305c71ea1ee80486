#pragma once
// Zoom and pan of the image viewer: the zoom stays within 1 to 6, the picture
// moves only while zoomed, a pinch that ends below 1.05 snaps back to 1 and
// recentres, a double click toggles between 1 and 2.5. The views feed it the
// gestures and draw what it publishes; `animated` says whether the last change
// should glide (snap back, double click) or follow the fingers.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

namespace tavrin_app {

class ViewerZoom : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(qreal zoom READ zoom NOTIFY changed)
  Q_PROPERTY(QPointF offset READ offset NOTIFY changed)
  Q_PROPERTY(bool animated READ animated NOTIFY changed)

 public:
  static constexpr qreal kMinZoom = 1.0;
  static constexpr qreal kMaxZoom = 6.0;
  static constexpr qreal kSnapBelow = 1.05;
  static constexpr qreal kDoubleClickZoom = 2.5;
  // One notch of a mouse wheel (120 eighths of a degree) zooms by this factor.
  static constexpr qreal kWheelStep = 1.25;

  using QObject::QObject;

  qreal zoom() const { return zoom_; }
  QPointF offset() const { return offset_; }
  bool animated() const { return animated_; }

  // The pinch's own factor, counted from its start: a new pinch starts again
  // from 1 and does not multiply what the last one left.
  Q_INVOKABLE void pinchChanged(qreal factor);
  Q_INVOKABLE void pinchEnded();
  // The drag's translation from its start; it replaces the offset.
  Q_INVOKABLE void dragChanged(QPointF translation);
  Q_INVOKABLE void dragEnded();
  Q_INVOKABLE void doubleClicked();
  // `angleDelta` in eighths of a degree, as wheel events give it.
  Q_INVOKABLE void wheel(qreal angleDelta);
  Q_INVOKABLE void reset();

 signals:
  void changed();

 private:
  void set(qreal zoom, QPointF offset, bool animated);

  qreal zoom_ = kMinZoom;
  QPointF offset_;
  bool animated_ = false;
};

}  // namespace tavrin_app
