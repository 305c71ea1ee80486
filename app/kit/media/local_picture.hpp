#pragma once
// A picture from a local file (an attachment the application downloaded),
// decoded off the main thread with a bound and fitted into the item. It can
// also put the picture on the clipboard.
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>

#include "media/picture_decoding.hpp"

namespace tavrin_app {

class LocalPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)

 public:
  enum class Status { Loading, Ready, Failed };
  Q_ENUM(Status)

  // A wide screen's width: JPEG decodes straight into a half or quarter of a
  // camera's size, so a 24-megapixel photo never lands whole in memory.
  static DecodeLimits viewerLimits() {
    return {.maxSize = QSize(2560, 2560), .allocationLimitMb = 256};
  }

  explicit LocalPicture(QQuickItem* parent = nullptr);

  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  Status status() const { return status_; }
  QSize pictureSize() const { return picture_.size(); }

  void paint(QPainter* painter) override;

  Q_INVOKABLE bool copyToClipboard() const;

 signals:
  void sourceChanged();
  void statusChanged();

 protected:
  void componentComplete() override;

 private:
  void load();

  QUrl source_;
  Status status_ = Status::Loading;
  QImage picture_;
  quint64 generation_ = 0;
};

}  // namespace tavrin_app
