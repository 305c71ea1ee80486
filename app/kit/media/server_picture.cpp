/*
 * Shows one server picture at a time: reload() asks the session's loader for it, show() takes the
 * answer, and paint() draws the last image kept. A change of session or path drops the old image
 * at once and starts over, while a change of shape only repaints. The ticket ties the steps
 * together, since it is what a later reload, a session change or the destructor hands back to
 * cancel a request still under way.
 */
#include "media/server_picture.hpp"

#include "media/authenticated_fetcher.hpp"

#include <QPainter>
#include <QPainterPath>

#include "media/picture_loader.hpp"

namespace tavrin_app {

ServerPicture::ServerPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

ServerPicture::~ServerPicture() {
  if (auto* loader = PictureLoader::ofSession(session_)) loader->cancel(ticket_);
}

void ServerPicture::setSession(SessionModel* session) {
  if (session_ == session) return;
  // The ticket belongs to the old session's loader, so it is cancelled before session_ is
  // replaced.
  if (auto* loader = PictureLoader::ofSession(session_)) loader->cancel(ticket_);
  ticket_ = 0;
  session_ = session;
  emit sessionChanged();
  // While QML is still assigning properties nothing is loaded; componentComplete() then loads once
  // with all of them set.
  if (isComponentComplete()) reload();
}

void ServerPicture::setPath(const QString& path) {
  if (path_ == path) return;
  path_ = path;
  emit pathChanged();
  if (isComponentComplete()) reload();
}

void ServerPicture::setRound(bool round) {
  if (round_ == round) return;
  round_ = round;
  emit shapeChanged();
  update();
}

void ServerPicture::setRadius(qreal radius) {
  if (qFuzzyCompare(radius_, radius)) return;
  radius_ = radius;
  emit shapeChanged();
  update();
}

void ServerPicture::componentComplete() {
  QQuickPaintedItem::componentComplete();
  reload();
}

void ServerPicture::reload() {
  PictureLoader* loader = PictureLoader::ofSession(session_);
  if (loader) loader->cancel(ticket_);
  ticket_ = 0;
  picture_ = QImage();
  update();
  if (!loader || path_.isEmpty()) {
    setStatus(Status::Failed);
    return;
  }
  // Checked before the request so that views can tell a path without an address from a failed
  // load.
  if (!attachmentUrl(sessionAccess(session_).origin.toString(), path_)) {
    setStatus(Status::NoAddress);
    return;
  }
  setStatus(Status::Loading);
  ticket_ = loader->request(path_, this, [this](const QImage& picture) { show(picture); });
}

void ServerPicture::show(const QImage& picture) {
  ticket_ = 0;
  picture_ = picture;
  update();
  // Size first: a view that lays out on the status reads the new size.
  setStatus(picture.isNull() ? Status::Failed : Status::Ready);
}

void ServerPicture::setStatus(Status status) {
  // Ready is announced even when repeated, because pictureSize notifies through the same signal.
  if (status_ == status && status != Status::Ready) return;
  status_ = status;
  emit statusChanged();
}

void ServerPicture::paint(QPainter* painter) {
  if (picture_.isNull()) return;
  const QRectF box = boundingRect();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  QSizeF scaled;
  if (round_) {
    clip.addEllipse(box);
    // Fill the square keeping the aspect ratio; the circle cuts the rest.
    scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  } else {
    // A 400x200 picture in a 100x100 box becomes 100x50 here, 25 from the top, and the corners are
    // rounded on that area, not on the box. The round case scales it to 200x100 and cuts 50 off
    // each side.
    scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF fitted(box.center().x() - scaled.width() / 2,
                        box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    clip.addRoundedRect(fitted, radius_, radius_);
  }
  painter->setClipPath(clip);
  const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                      scaled.width(), scaled.height());
  painter->drawImage(target, picture_);
}

}  // namespace tavrin_app
