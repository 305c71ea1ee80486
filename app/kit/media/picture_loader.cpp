/*
 * Turns a picture path into an image for a waiting view. A request is answered from cache_ or
 * joins the Pending entry of its key; fetched passes the downloaded bytes to a background decode,
 * whose result goes into the cache and through deliver to the waiters. A failed step delivers a
 * null image and caches nothing, so a later request tries again.
 */
#include "media/picture_loader.hpp"

#include <algorithm>

#include "media/authenticated_fetcher.hpp"
#include "media/picture_decoding.hpp"
#include "session/session_model.hpp"

namespace tavrin_app {
namespace {

// QCache adds up costs, here in KiB, and drops the least recently used pictures beyond 96 MiB.
constexpr int kCacheKiB = 96 * 1024;

}  // namespace

PictureLoader::PictureLoader(SessionModel* session)
    : QObject(session), session_(session), cache_(kCacheKiB) {}

PictureLoader* PictureLoader::ofSession(SessionModel* session) {
  if (!session) return nullptr;
  if (auto* loader = session->findChild<PictureLoader*>(QString(), Qt::FindDirectChildrenOnly)) {
    return loader;
  }
  return new PictureLoader(session);
}

quint64 PictureLoader::request(const QString& path, QObject* receiver, Ready ready) {
  const SessionAccess access = sessionAccess(session_);
  const auto url = attachmentUrl(access.origin.toString(), path);
  if (!url) {
    // Runs before the caller has a ticket, so ready must not depend on one.
    ready(QImage());
    return 0;
  }
  const QString key = access.origin
                          .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                    QUrl::RemoveUserInfo)
                          .toString() +
                      QLatin1Char('\n') + url->toString();
  if (const QImage* cached = cache_.object(key)) {
    ready(*cached);
    return 0;
  }
  const quint64 ticket = nextTicket_++;
  Pending& pending = pending_[key];
  pending.waiters.push_back({ticket, QPointer<QObject>(receiver), std::move(ready)});
  if (!pending.job) {
    ++downloadsStarted_;
    FetchJob* job = AuthenticatedFetcher::ofSession(session_)->get(
        {.url = *url, .access = access, .maxBytes = kMaxBytes});
    pending.job = job;
    connect(job, &FetchJob::finished, this,
            [this, key](const FetchResult& result) { fetched(key, result.ok, result.body); });
  }
  return ticket;
}

void PictureLoader::cancel(quint64 ticket) {
  if (ticket == 0) return;
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    auto& waiters = it->second.waiters;
    const auto gone = std::remove_if(waiters.begin(), waiters.end(),
                                     [ticket](const Waiter& w) { return w.ticket == ticket; });
    if (gone == waiters.end()) continue;
    // While the picture is being decoded job is null: the entry stays, and the result still
    // reaches the cache.
    waiters.erase(gone, waiters.end());
    // Nobody waits any more: the download stops (a later view starts anew).
    if (waiters.empty() && it->second.job) {
      it->second.job->abort();
      pending_.erase(it);
    }
    return;
  }
}

void PictureLoader::fetched(const QString& key, bool ok, const QByteArray& body) {
  const auto it = pending_.find(key);
  if (it == pending_.end()) return;
  it->second.job = nullptr;
  if (!ok) {
    deliver(key, QImage());
    return;
  }
  decodeInBackground(
      this, [body] { return decodePictureBytes(body, {.maxSize = QSize(kMaxSide, kMaxSide)}); },
      [key](PictureLoader& loader, QImage picture) {
        if (!picture.isNull()) {
          // A 1024x1024 picture at four bytes a pixel costs 4096, so 24 of them fill the cache. At
          // least 1 keeps tiny pictures from counting as free.
          const auto cost = static_cast<int>(std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
          loader.cache_.insert(key, new QImage(picture), cost);
        }
        loader.deliver(key, picture);
      });
}

void PictureLoader::deliver(const QString& key, const QImage& picture) {
  const auto it = pending_.find(key);
  if (it == pending_.end()) return;
  // The entry leaves the map before any callback runs, since ready may call request or cancel and
  // change pending_.
  const std::vector<Waiter> waiters = std::move(it->second.waiters);
  pending_.erase(it);
  for (const Waiter& waiter : waiters) {
    // Checked right before each call: an earlier callback may have destroyed this receiver.
    if (waiter.receiver) waiter.ready(picture);
  }
}

}  // namespace tavrin_app
