#pragma once
// Every download of the application goes through here: pictures, attachments,
// voice, thumbnails, avatars and logos. The bearer token goes only to the
// session's own origin (scheme, host, port); a redirect is followed only
// within the origin of the request; the transfer stops after `timeoutMs`
// without data, after `deadlineMs` in all, and as soon as the body passes
// `maxBytes`; only a 2xx answer counts. The silence counts from when the
// request goes out, not while it waits for a free connection. The network reply reads ahead at most
// `kReadAhead` bytes, so what a download holds stays near its own cap however
// fast a server sends.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "tasks/model_clock.hpp"

class QIODevice;
class QNetworkReply;

namespace tavrin_app {

class SessionModel;

// Whether a token for `base` may go to `url`: same scheme, host and port.
bool sameOrigin(const QUrl& base, const QUrl& url);

// The absolute address of a server path: a path beginning with "http" is
// taken as it is, anything else is joined to `base` with exactly one slash
// between (one final slash of `base` dropped). Nothing for an absent or empty
// path, or a text that is no absolute address.
std::optional<QUrl> attachmentUrl(const QString& base, const QString& path);

// What a download may use of the session: its server and its token.
struct SessionAccess {
  QUrl origin;
  std::optional<QByteArray> token;
};
// The signed-in client's server and token; before sign-in the server the
// session is talking to, without a token.
SessionAccess sessionAccess(const SessionModel* session);

struct FetchRequest {
  QUrl url;
  SessionAccess access;
  qint64 maxBytes = 0;
  // Silence: the longest wait for the next byte.
  int timeoutMs = 60'000;
  // Set: the body is written there as it arrives; the download keeps it open
  // until it ends, whoever else lets go of it. Otherwise the body is
  // collected in the result.
  std::shared_ptr<QIODevice> sink = nullptr;
  // The whole download: a server trickling a byte now and then would keep a
  // connection (one of the few per server) for as long as it liked.
  int deadlineMs = 120'000;
};

struct FetchResult {
  bool ok = false;
  int status = 0;  // 0: no HTTP answer
  QByteArray body;
};

// One running download. It reports `finished` exactly once, unless aborted,
// and deletes itself afterwards.
class FetchJob : public QObject {
  Q_OBJECT

 public:
  // The reply stays the manager's child: the manager may go first.
  FetchJob(QNetworkReply* reply, const FetchRequest& request, ModelClock& clock, QObject* parent);
  ~FetchJob() override;
  // Stops the transfer; `finished` never comes.
  void abort();

 signals:
  void finished(const tavrin_app::FetchResult& result);

 private:
  void take();
  void fail();
  void release();
  void done();

  QPointer<QNetworkReply> reply_;
  QTimer silence_;
  qint64 maxBytes_;
  std::shared_ptr<QIODevice> sink_;
  qint64 received_ = 0;
  QByteArray body_;
  bool over_ = false;
};

class AuthenticatedFetcher : public QObject {
  Q_OBJECT

 public:
  // What a reply may buffer before it stops reading from the network.
  static constexpr qint64 kReadAhead = 256 * 1024;

  explicit AuthenticatedFetcher(QObject* parent = nullptr);

  // The session's fetcher (made on first use, owned by the session).
  static AuthenticatedFetcher* ofSession(SessionModel* session);
  // The session's second fetcher, with connections of its own, for long
  // downloads the user started: they never take the connections of the
  // pictures and voice messages on screen.
  static AuthenticatedFetcher* forLongDownloads(SessionModel* session);

  FetchJob* get(const FetchRequest& request);
  // The clock of the deadlines (tests move it by hand).
  void setClock(std::shared_ptr<ModelClock> clock) { clock_ = std::move(clock); }

 private:
  static AuthenticatedFetcher* named(SessionModel* session, const QString& name);

  QNetworkAccessManager network_;
  std::shared_ptr<ModelClock> clock_ = systemClock();
};

}  // namespace tavrin_app

Q_DECLARE_METATYPE(tavrin_app::FetchResult)
