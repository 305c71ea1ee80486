/*
 * Turns an attachment into a local file, and on request into its length, with one download at a
 * time per server origin and attachment id. fetch() queues its callers in waiting_ and the first
 * one starts the work; the result passes through a worker thread, stored() and settle(), which
 * answers the whole queue. fetchLength() builds on fetch() and reads the file on a worker. Each
 * way out of fetch() has to end in settle(): a queue left behind would make later callers wait for
 * a download that is not running.
 */
#include "voice/voice_cache.hpp"

#include <gst/gst.h>

#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include "media/private_folder.hpp"
#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "voice/audio_pipeline.hpp"

namespace tavrin_app {

namespace {

// Keeps scheme, host and port, so different paths or user names on one server share a key while
// another port gets its own.
QString originOf(const QUrl& url) {
  return url
      .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString();
}

bool isPlainExtension(const QString& extension) {
  if (extension.isEmpty() || extension.size() > 8) return false;
  // The limit to ASCII is needed because isLetterOrNumber() also accepts letters of other scripts.
  // Slashes and dots fail as well, so the extension cannot add a path part to the file name.
  return std::all_of(extension.begin(), extension.end(),
                     [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
}

}  // namespace

QString attachmentAbsoluteURL(const QString& base, const QString& path) {
  if (path.isEmpty()) return {};
  if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
    return path;
  }
  QString joined = base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
  if (!path.startsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
  return joined + path;
}

// With id 42, "note.ogg" gives "voice_42.ogg", while "note", "note." and "note.a-b" all give
// "voice_42.m4a". Nothing else of the sent name is used.
QString voiceFileName(qint64 attachmentId, const QString& filename) {
  const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot >= 0 ? filename.mid(dot + 1) : QString();
  return QStringLiteral("voice_%1.%2")
      .arg(attachmentId)
      .arg(isPlainExtension(extension) ? extension : QStringLiteral("m4a"));
}

std::optional<double> voiceFileLength(const QString& path) {
  auto pipeline =
      parsePipeline(QStringLiteral("filesrc name=file ! decodebin ! fakesink sync=false"));
  if (!pipeline) return std::nullopt;
  // Returns a new reference, which is given back once the location is set.
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline->get()), "file");
  g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
  gst_object_unref(source);
  std::optional<double> seconds;
  // Going to PAUSED makes the pipeline read and decode up to the first buffer, enough to ask for
  // the duration without playing the file.
  gst_element_set_state(pipeline->get(), GST_STATE_PAUSED);
  gint64 length = 0;
  // The state change runs in the background, so this waits up to 5 seconds for it. A duration of
  // 2,500,000,000 ns then gives 2.5; a time-out, an error or a length of 0 gives nothing.
  if (gst_element_get_state(pipeline->get(), nullptr, nullptr, 5 * GST_SECOND) ==
          GST_STATE_CHANGE_SUCCESS &&
      gst_element_query_duration(pipeline->get(), GST_FORMAT_TIME, &length) && length > 0) {
    seconds = static_cast<double>(length) / GST_SECOND;
  }
  // GStreamer wants a pipeline stopped before its last reference goes. If shutDown() returns
  // false, the handle lets go of it instead of disposing of it here.
  if (!shutDown(pipeline->get())) (void)pipeline->release();
  return seconds;
}

VoiceCache::VoiceCache(AuthenticatedFetcher* fetcher, PrivateFolder* folder, QObject* parent)
    : QObject(parent), fetcher_(fetcher), folder_(folder) {}

// The cache is found as a direct child of the session, so no other pointer to it is kept and it
// goes when the session does.
VoiceCache* VoiceCache::ofSession(SessionModel* session) {
  if (!session) return nullptr;
  if (auto* cache = session->findChild<VoiceCache*>(QString(), Qt::FindDirectChildrenOnly)) {
    return cache;
  }
  return new VoiceCache(AuthenticatedFetcher::ofSession(session), PrivateFolder::ofApplication(),
                        session);
}

// Looks at the map alone and starts no request.
std::optional<QString> VoiceCache::cached(const QUrl& origin, qint64 attachmentId) const {
  const auto found = files_.constFind(Key{originOf(origin), attachmentId});
  if (found == files_.constEnd()) return std::nullopt;
  return *found;
}

void VoiceCache::fetch(const VoiceAttachment& attachment, const SessionAccess& access,
                       QObject* context, std::function<void(const VoiceFetchOutcome&)> done) {
  const Key key{originOf(access.origin), attachment.id};
  auto& waiters = waiting_[key];
  // Queued before the checks below, so that hits, failures and downloads are all answered the same
  // way through settle().
  waiters.push_back({context, std::move(done)});
  if (waiters.size() > 1) return;  // already on its way

  if (const auto file = files_.constFind(key); file != files_.constEnd()) {
    // Answered later, as a download would be: callers see one order of events.
    QTimer::singleShot(0, this, [this, key, path = *file] { settle(key, path); });
    return;
  }
  const QUrl url(
      attachmentAbsoluteURL(access.origin.toString(QUrl::StripTrailingSlash), attachment.fileUrl),
      QUrl::StrictMode);
  // Strict parsing and the need for a host and an http or https scheme stop a malformed address
  // before any request is made.
  const bool usable =
      url.isValid() && !url.host().isEmpty() &&
      (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
  if (!usable || !fetcher_ || !folder_ || !folder_->isUsable()) {
    const VoiceCacheError error{1, usable ? QStringLiteral("Sprachnachricht nicht abrufbar.")
                                          : QStringLiteral("Ungültige URL.")};
    // Failures are posted too, so `done` does not run inside the caller's own fetch().
    QTimer::singleShot(0, this, [this, key, error] { settle(key, error); });
    return;
  }
  FetchJob* job = fetcher_->get(FetchRequest{url, access, kMaxBytes, 60'000, nullptr});
  const QString name = voiceFileName(attachment.id, attachment.filename);
  connect(job, &FetchJob::finished, this, [this, key, name](const FetchResult& result) {
    if (!result.ok) {
      // A status from 100 up is a real HTTP answer and becomes the error code, as with 404;
      // anything lower is reported as code 0.
      settle(key, result.status >= 100
                      ? VoiceCacheError{result.status,
                                        QStringLiteral("Sprachnachricht nicht abrufbar (HTTP %1).")
                                            .arg(result.status)}
                      : VoiceCacheError{0, QStringLiteral("Sprachnachricht nicht abrufbar.")});
      return;
    }
    // Each download gets a folder of its own: the same name from two servers
    // never meets, and nothing is deleted first. Up to the cap, written off
    // the main thread.
    runCoreTask(
        *QThreadPool::globalInstance(), this,
        [folder = folder_, name, body = result.body]() -> std::optional<QString> {
          return folder ? folder->storeInNewFolder(name, body) : std::nullopt;
        },
        [key](VoiceCache& cache, CoreResult<std::optional<QString>> path) {
          cache.stored(key, path.ok() ? path.value() : std::nullopt);
        });
  });
}

void VoiceCache::stored(const Key& key, std::optional<QString> path) {
  if (!path) {
    settle(key,
           VoiceCacheError{1, QStringLiteral("Sprachnachricht konnte nicht gespeichert werden.")});
    return;
  }
  // Entered before settle(), because a waiter may call cached() from its callback and expects the
  // file there. A failed store leaves no entry, so the next fetch() downloads again.
  files_.insert(key, *path);
  settle(key, *path);
}

void VoiceCache::fetchLength(const VoiceAttachment& attachment, const SessionAccess& access,
                             QObject* context, std::function<void(std::optional<double>)> done) {
  const Key key{originOf(access.origin), attachment.id};
  if (const auto known = lengths_.constFind(key); known != lengths_.constEnd()) {
    // Tied to `context`, so the call is dropped if that object goes first.
    QTimer::singleShot(0, context, [done, length = *known] { done(length); });
    return;
  }
  // The context is also kept as a QPointer: settle() checks it before the file is read, but it may
  // go while the worker is reading.
  fetch(attachment, access, context,
        [this, key, context = QPointer<QObject>(context), done](const VoiceFetchOutcome& outcome) {
          const auto* path = std::get_if<QString>(&outcome);
          if (!path) {
            done(std::nullopt);
            return;
          }
          runCoreTask(
              *QThreadPool::globalInstance(), this,
              [path = *path] { return voiceFileLength(path); },
              [key, context, done](VoiceCache& cache, CoreResult<std::optional<double>> length) {
                const std::optional<double> seconds = length.ok() ? length.value() : std::nullopt;
                // Remembered even if the asker is gone by now. A failed read is not, so a later
                // call tries again.
                if (seconds) cache.lengths_.insert(key, *seconds);
                if (context) done(seconds);
              });
        });
}

void VoiceCache::settle(const Key& key, const VoiceFetchOutcome& outcome) {
  // The queue is taken out before the callbacks run. One that calls fetch() again for the same key
  // then starts a new queue instead of changing the one being walked.
  const std::vector<Waiter> waiters = waiting_.take(key);
  for (const Waiter& waiter : waiters) {
    if (waiter.context) waiter.done(outcome);
  }
}

}  // namespace tavrin_app
