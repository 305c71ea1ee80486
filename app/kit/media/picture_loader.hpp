#pragma once
// The one way server pictures reach the views: thumbnails, posters, cloud
// previews, avatars and logos are fetched once through the session's
// fetcher, decoded off the main thread with a bound, and kept in memory only
// (never on disk), keyed by the server's origin and the picture's address.
// Views that ask for a picture already on its way wait for the same download.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <vector>

namespace tavrin_app {

class FetchJob;
class SessionModel;

class PictureLoader : public QObject {
  Q_OBJECT

 public:
  // A picture no bigger than this on its longer side, and its bytes at most.
  static constexpr int kMaxSide = 1024;
  static constexpr qint64 kMaxBytes = 20ll << 20;

  explicit PictureLoader(SessionModel* session);
  // The session's loader (made on first use, owned by the session).
  static PictureLoader* ofSession(SessionModel* session);

  using Ready = std::function<void(const QImage&)>;  // null picture: failed
  // Calls `ready` on the main thread while `receiver` exists: at once from
  // the cache, else after the download. Returns a ticket for cancel(); 0 when
  // `ready` was called at once.
  quint64 request(const QString& path, QObject* receiver, Ready ready);
  void cancel(quint64 ticket);

  int downloadsStarted() const { return downloadsStarted_; }

 private:
  struct Waiter {
    quint64 ticket;
    QPointer<QObject> receiver;
    Ready ready;
  };
  struct Pending {
    QPointer<FetchJob> job;
    std::vector<Waiter> waiters;
  };

  void fetched(const QString& key, bool ok, const QByteArray& body);
  void deliver(const QString& key, const QImage& picture);

  SessionModel* session_;
  QCache<QString, QImage> cache_;
  std::map<QString, Pending> pending_;
  quint64 nextTicket_ = 1;
  int downloadsStarted_ = 0;
};

}  // namespace tavrin_app
