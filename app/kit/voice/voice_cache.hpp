#pragma once
// Voice files of server messages, downloaded once per run through the
// session's authenticated fetcher (the token only to the session's own
// origin, a size cap, a time-out) into the private folder, and remembered by
// (server, attachment id): two servers may use the same ids. Lives on the main
// thread; the downloads run asynchronously, the files are written and their
// lengths read on worker threads, so the maps need no lock.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "media/authenticated_fetcher.hpp"

namespace tavrin_app {

class PrivateFolder;

// What the cache reads of an attachment record.
struct VoiceAttachment {
  qint64 id = 0;
  QString filename;
  QString fileUrl;
};

// The domain "VoiceCache": code 1 for an address that is no address, the HTTP
// status for an answer outside 2xx, 0 for no answer at all.
struct VoiceCacheError {
  int code = 1;
  QString text;
};

using VoiceFetchOutcome = std::variant<QString, VoiceCacheError>;

// The length of a voice file in seconds, read from its container; nothing
// when it cannot be read in time. Blocks: never on the main thread.
std::optional<double> voiceFileLength(const QString& path);

// The absolute address text of an attachment path: empty without a path; an
// "http://" or "https://" path as it is (exactly so written); otherwise the
// base (one final slash dropped) and the path with exactly one slash between
// them when the path has none of its own.
QString attachmentAbsoluteURL(const QString& base, const QString& path);

// "voice_" + id + "." + the name's extension when it is 1 to 8 letters or
// digits, else ".m4a".
QString voiceFileName(qint64 attachmentId, const QString& filename);

class VoiceCache : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

  VoiceCache(AuthenticatedFetcher* fetcher, PrivateFolder* folder, QObject* parent);

  // The session's cache (made on first use, owned by the session).
  static VoiceCache* ofSession(SessionModel* session);

  // Calls `done` on the main thread with the local file or the failure,
  // unless `context` is gone by then. A file fetched before comes back at once
  // without a request (even when it was deleted since); overlapping fetches of
  // one attachment share one download.
  void fetch(const VoiceAttachment& attachment, const SessionAccess& access, QObject* context,
             std::function<void(const VoiceFetchOutcome&)> done);

  std::optional<QString> cached(const QUrl& origin, qint64 attachmentId) const;

  // The length of the attachment's file: fetched like fetch() does, then
  // read once and remembered. `done` gets nothing when either failed.
  void fetchLength(const VoiceAttachment& attachment, const SessionAccess& access, QObject* context,
                   std::function<void(std::optional<double>)> done);

 private:
  struct Waiter {
    QPointer<QObject> context;
    std::function<void(const VoiceFetchOutcome&)> done;
  };
  using Key = std::pair<QString, qint64>;

  void settle(const Key& key, const VoiceFetchOutcome& outcome);
  void stored(const Key& key, std::optional<QString> path);

  QPointer<AuthenticatedFetcher> fetcher_;
  QPointer<PrivateFolder> folder_;
  QHash<Key, QString> files_;
  QHash<Key, double> lengths_;
  QHash<Key, std::vector<Waiter>> waiting_;
};

}  // namespace tavrin_app
