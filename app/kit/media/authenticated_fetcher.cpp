#include "media/authenticated_fetcher.hpp"

#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "session/session_model.hpp"

namespace tavrin_app {
namespace {

int effectivePort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.port(scheme == QLatin1String("https")  ? 443
                  : scheme == QLatin1String("http") ? 80
                                                    : -1);
}

}  // namespace

bool sameOrigin(const QUrl& base, const QUrl& url) {
  return base.isValid() && url.isValid() && !base.host().isEmpty() &&
         base.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 &&
         base.host().compare(url.host(), Qt::CaseInsensitive) == 0 &&
         effectivePort(base) == effectivePort(url);
}

std::optional<QUrl> attachmentUrl(const QString& base, const QString& path) {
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
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
  return url;
}

SessionAccess sessionAccess(const SessionModel* session) {
  if (!session) return {};
  if (const auto client = session->client()) {
    SessionAccess access{QUrl(QString::fromStdString(client->baseUrl())), std::nullopt};
    if (const auto token = client->token()) access.token = QByteArray::fromStdString(*token);
    return access;
  }
  return {QUrl(session->serverURL()), std::nullopt};
}

FetchJob::FetchJob(QNetworkReply* reply, const FetchRequest& request, ModelClock& clock,
                   QObject* parent)
    : QObject(parent), reply_(reply), maxBytes_(request.maxBytes), sink_(request.sink) {
  // Unbounded, the reply takes whatever the server sends while the main
  // thread is busy: hundreds of megabytes before the cap is even looked at.
  reply->setReadBufferSize(AuthenticatedFetcher::kReadAhead);
  clock.after(std::chrono::milliseconds(request.deadlineMs), this, [this] { fail(); });
  // A request waiting for one of the manager's few connections is not
  // silent yet: the wait for the next byte starts when it is on its way.
  silence_.setSingleShot(true);
  silence_.setInterval(request.timeoutMs);
  connect(&silence_, &QTimer::timeout, this, &FetchJob::fail);
  const auto heard = [this] {
    if (!over_) silence_.start();
  };
  connect(reply, &QNetworkReply::socketStartedConnecting, this, heard);
  connect(reply, &QNetworkReply::requestSent, this, heard);
  connect(reply, &QNetworkReply::metaDataChanged, this, heard);
  connect(reply, &QNetworkReply::downloadProgress, this, heard);
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
    // A declared length past the cap ends it before any byte is read.
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes_) fail();
  });
  connect(reply, &QNetworkReply::readyRead, this, &FetchJob::take);
  connect(reply, &QNetworkReply::finished, this, &FetchJob::done);
}

FetchJob::~FetchJob() { release(); }

void FetchJob::release() {
  silence_.stop();
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->disconnect(this);
  // A reply that reported its own error is over for the network layer: a
  // second end (abort reports one) is what it warns about on the terminal.
  if (reply->isRunning() && reply->error() == QNetworkReply::NoError) reply->abort();
  reply->deleteLater();
}

void FetchJob::abort() {
  over_ = true;
  release();
  deleteLater();
}

void FetchJob::take() {
  // A reply that timed out is closed already: nothing to read.
  if (over_ || !reply_ || !reply_->isOpen()) return;
  const QByteArray chunk = reply_->readAll();
  received_ += chunk.size();
  if (received_ > maxBytes_) {
    fail();
    return;
  }
  if (sink_) {
    if (sink_->write(chunk) != chunk.size()) fail();
  } else {
    body_ += chunk;
  }
}

void FetchJob::fail() {
  if (over_) return;
  over_ = true;
  release();
  emit finished(FetchResult{});
  deleteLater();
}

void FetchJob::done() {
  if (over_ || !reply_) return;
  take();
  if (over_) return;
  over_ = true;
  FetchResult result;
  result.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.ok =
      reply_->error() == QNetworkReply::NoError && result.status >= 200 && result.status <= 299;
  if (result.ok) result.body = std::move(body_);
  release();
  emit finished(result);
  deleteLater();
}

AuthenticatedFetcher::AuthenticatedFetcher(QObject* parent) : QObject(parent) {
  // Nothing of a download may land on disk: no cache of the manager's own.
  network_.setCache(nullptr);
  network_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

AuthenticatedFetcher* AuthenticatedFetcher::ofSession(SessionModel* session) {
  return named(session, QString());
}

AuthenticatedFetcher* AuthenticatedFetcher::forLongDownloads(SessionModel* session) {
  return named(session, QStringLiteral("long-downloads"));
}

// Each of a session's fetchers by its exact name (findChild takes an empty
// name for any).
AuthenticatedFetcher* AuthenticatedFetcher::named(SessionModel* session, const QString& name) {
  if (!session) return nullptr;
  const auto fetchers = session->findChildren<AuthenticatedFetcher*>(Qt::FindDirectChildrenOnly);
  for (auto* fetcher : fetchers) {
    if (fetcher->objectName() == name) return fetcher;
  }
  auto* fetcher = new AuthenticatedFetcher(session);
  fetcher->setObjectName(name);
  return fetcher;
}

FetchJob* AuthenticatedFetcher::get(const FetchRequest& request) {
  QNetworkRequest http(request.url);
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::SameOriginRedirectPolicy);
  // The bearer token is for the session's server alone.
  if (request.access.token && sameOrigin(request.access.origin, request.url)) {
    http.setRawHeader("Authorization", "Bearer " + *request.access.token);
  }
  return new FetchJob(network_.get(http), request, *clock_, this);
}

}  // namespace tavrin_app
