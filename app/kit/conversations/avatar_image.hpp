#pragma once
// A round picture from the session's server, fetched with the session's
// bearer token. The token goes to the session's own origin only: a picture
// elsewhere, or a redirect that leaves the origin, is not fetched. Shows
// nothing until a picture has arrived (the row draws initials beneath).
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <optional>

#include "session/session_model.hpp"

class QNetworkReply;

namespace tavrin_app {

// The absolute address of a server path: an absolute "http…" path stays as
// it is, anything else is joined to `base` with exactly one slash between.
// Nothing for an empty path or a text that is no address.
std::optional<QUrl> serverAddress(const QString& base, const QString& path);

// Whether a token for `base` may be sent to `url`: same scheme, host and port.
bool sameOrigin(const QUrl& base, const QUrl& url);

class AvatarImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  // The server's path of the picture (absent or empty: none).
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

 public:
  explicit AvatarImage(QQuickItem* parent = nullptr);
  ~AvatarImage() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QString path() const { return path_; }
  void setPath(const QString& path);
  bool hasPicture() const { return !picture_.isNull(); }

  void paint(QPainter* painter) override;

 signals:
  void sessionChanged();
  void pathChanged();
  void hasPictureChanged();
  // A load ended without a picture (tests wait for it).
  void loadFailed();

 protected:
  void componentComplete() override;

 private:
  void reload();
  void cancel();
  void finished(QNetworkReply* reply);
  void setPicture(QImage picture);
  QNetworkAccessManager& network();

  QPointer<SessionModel> session_;
  QString path_;
  QImage picture_;
  QPointer<QNetworkReply> reply_;
  QNetworkAccessManager* network_ = nullptr;
};

}  // namespace tavrin_app
