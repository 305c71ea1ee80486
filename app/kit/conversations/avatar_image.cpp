#include "conversations/avatar_image.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace tavrin_app {
namespace {

constexpr int kTimeoutMs = 60'000;

int effectivePort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.port(scheme == QLatin1String("https")  ? 443
                  : scheme == QLatin1String("http") ? 80
                                                    : -1);
}

}  // namespace

std::optional<QUrl> serverAddress(const QString& base, const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QString text;
  if (path.startsWith(QLatin1String("http"))) {
    text = path;
  } else {
    text = base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
    if (!path.startsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    text += path;
  }
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  return url;
}

bool sameOrigin(const QUrl& base, const QUrl& url) {
  return base.isValid() && url.isValid() && !base.host().isEmpty() &&
         base.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 &&
         base.host().compare(url.host(), Qt::CaseInsensitive) == 0 &&
         effectivePort(base) == effectivePort(url);
}

AvatarImage::AvatarImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

AvatarImage::~AvatarImage() { cancel(); }

void AvatarImage::setSession(SessionModel* session) {
  if (session_ == session) return;
  session_ = session;
  emit sessionChanged();
  if (isComponentComplete()) reload();
}

void AvatarImage::setPath(const QString& path) {
  if (path_ == path) return;
  path_ = path;
  emit pathChanged();
  if (isComponentComplete()) reload();
}

void AvatarImage::componentComplete() {
  QQuickPaintedItem::componentComplete();
  reload();
}

QNetworkAccessManager& AvatarImage::network() {
  if (!network_) {
    QQmlEngine* engine = qmlEngine(this);
    network_ = engine ? engine->networkAccessManager() : new QNetworkAccessManager(this);
  }
  return *network_;
}

void AvatarImage::cancel() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

void AvatarImage::reload() {
  cancel();
  setPicture(QImage());
  const auto client = session_ ? session_->client() : nullptr;
  if (!client) return;
  const QString base = QString::fromStdString(client->baseUrl());
  const auto url = serverAddress(base, path_);
  if (!url) return;
  // The bearer token is for the session's server alone.
  if (!sameOrigin(QUrl(base), *url)) {
    emit loadFailed();
    return;
  }
  QNetworkRequest request(*url);
  request.setTransferTimeout(kTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  if (const auto token = client->token()) {
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(*token));
  }
  QNetworkReply* reply = network().get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void AvatarImage::finished(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply != reply_) return;
  reply_ = nullptr;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QImage picture;
  if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
    picture = QImage::fromData(reply->readAll());
  }
  if (picture.isNull()) {
    emit loadFailed();
    return;
  }
  setPicture(std::move(picture));
}

void AvatarImage::setPicture(QImage picture) {
  const bool had = hasPicture();
  picture_ = std::move(picture);
  update();
  if (had != hasPicture()) emit hasPictureChanged();
}

void AvatarImage::paint(QPainter* painter) {
  if (picture_.isNull()) return;
  const QRectF box = boundingRect();
  QPainterPath circle;
  circle.addEllipse(box);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setClipPath(circle);
  // Fill the square, keeping the aspect ratio; the circle cuts the rest.
  const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                      scaled.width(), scaled.height());
  painter->drawImage(target, picture_);
}

}  // namespace tavrin_app
