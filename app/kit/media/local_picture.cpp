/*
 * Shows one local image as a painted item: a background decode fills picture_, which painting and
 * copying read. Loading waits until the component is complete, and generation_ ties each result to
 * the load that asked for it. The status follows each load from Loading to Ready or Failed.
 */
#include "media/local_picture.hpp"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

namespace tavrin_app {

LocalPicture::LocalPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void LocalPicture::setSource(const QUrl& source) {
  if (source_ == source) return;
  source_ = source;
  emit sourceChanged();
  if (isComponentComplete()) load();
}

void LocalPicture::componentComplete() {
  QQuickPaintedItem::componentComplete();
  load();
}

void LocalPicture::load() {
  const quint64 generation = ++generation_;
  picture_ = QImage();
  status_ = Status::Loading;
  emit statusChanged();
  update();
  // An empty or non-local source takes the same way and ends as Failed.
  const QString path = source_.toLocalFile();
  decodeInBackground(
      this, [path] { return path.isEmpty() ? QImage() : decodePictureFile(path, viewerLimits()); },
      [generation](LocalPicture& item, QImage picture) {
        // A newer load has raised generation_ since: a late result of load 1 must not replace load
        // 2.
        if (generation != item.generation_) return;
        item.picture_ = std::move(picture);
        item.status_ = item.picture_.isNull() ? Status::Failed : Status::Ready;
        item.update();
        emit item.statusChanged();
      });
}

void LocalPicture::paint(QPainter* painter) {
  if (picture_.isNull()) return;
  const QRectF box = boundingRect();
  // A 400x200 picture in a 100x100 box becomes 100x50, centred with 25 free above and below.
  const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatio);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(
      QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
             scaled.width(), scaled.height()),
      picture_);
}

bool LocalPicture::copyToClipboard() const {
  if (picture_.isNull()) return false;
  QGuiApplication::clipboard()->setImage(picture_);
  return true;
}

}  // namespace tavrin_app
