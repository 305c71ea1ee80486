#pragma once
// A picture of the session's server, through the session's picture loader:
// fitted into the item (corners rounded by `radius`) or, when `round`, filling
// a circle. Paints nothing until the picture is there; `status` tells the
// views what to show meanwhile.
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>

#include "session/session_model.hpp"

namespace tavrin_app {

class ServerPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  // The server's path or an absolute address; empty: none.
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(bool round READ round WRITE setRound NOTIFY shapeChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY statusChanged)
  Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)

 public:
  // NoAddress: the path names no place on the server (a view may show
  // something of its own instead of the failure).
  enum class Status { Loading, Ready, Failed, NoAddress };
  Q_ENUM(Status)

  explicit ServerPicture(QQuickItem* parent = nullptr);
  ~ServerPicture() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QString path() const { return path_; }
  void setPath(const QString& path);
  bool round() const { return round_; }
  void setRound(bool round);
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);
  Status status() const { return status_; }
  bool hasPicture() const { return status_ == Status::Ready; }
  QSize pictureSize() const { return picture_.size(); }

  void paint(QPainter* painter) override;

 signals:
  void sessionChanged();
  void pathChanged();
  void shapeChanged();
  void statusChanged();

 protected:
  void componentComplete() override;

 private:
  void reload();
  void show(const QImage& picture);
  void setStatus(Status status);

  QPointer<SessionModel> session_;
  QString path_;
  bool round_ = false;
  qreal radius_ = 0;
  Status status_ = Status::Loading;
  QImage picture_;
  quint64 ticket_ = 0;
};

}  // namespace tavrin_app
