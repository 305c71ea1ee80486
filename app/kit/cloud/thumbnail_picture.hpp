#pragma once
// A decoded thumbnail (a QImage the models already hold) drawn to fill a
// square, cropped to the middle, with rounded corners.
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>

namespace tavrin_app {

class ThumbnailPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

  // A QImage, or anything else for none.
  Q_PROPERTY(QVariant picture READ picture WRITE setPicture NOTIFY pictureChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

 public:
  explicit ThumbnailPicture(QQuickItem* parent = nullptr);

  QVariant picture() const { return QVariant::fromValue(picture_); }
  void setPicture(const QVariant& picture);
  bool hasPicture() const { return !picture_.isNull(); }
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);

  void paint(QPainter* painter) override;

 signals:
  void pictureChanged();
  void radiusChanged();

 private:
  QImage picture_;
  qreal radius_ = 4;
};

}  // namespace tavrin_app
