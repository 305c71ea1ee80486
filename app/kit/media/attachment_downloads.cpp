/*
 * Fetches a session's attachments into files of their own and hands each on by target: pictures
 * and videos by signal, others to an outside program. start() creates the file, then launches the
 * job or queues it when the long lanes are full. When a job ends, its entry goes, queued downloads
 * may start, and the file passes to finished(). downloads_ lists running and queued downloads
 * alike, while waiting_ holds what a queued one needs to start; the path ties the two together.
 */
#include "media/attachment_downloads.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <utility>

#include "media/authenticated_fetcher.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"
#include "session/session_model.hpp"

namespace tavrin_app {
namespace {

constexpr qint64 kSniffBytes = 4096;

// A file that cannot be opened gives an empty head, which leaves looksExecutable() only the name
// to judge by.
QByteArray headOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(kSniffBytes);
}

void discard(const QString& path) {
  // The file must go first: rmdir() removes only an empty folder.
  QFile::remove(path);
  QDir().rmdir(QFileInfo(path).absolutePath());
}

}  // namespace

const QString AttachmentDownloads::kFailureText =
    QStringLiteral("Anhang konnte nicht geladen werden.");

// Being the session's child, this object goes with it and is what ofSession() finds on later
// calls.
AttachmentDownloads::AttachmentDownloads(SessionModel* session)
    : QObject(session), session_(session), externalOpener_(&AttachmentDownloads::openOnDesktop) {
  connect(session, &SessionModel::signedInChanged, this, [this] {
    if (!session_->isLoggedIn()) cancelAll();
  });
}

AttachmentDownloads* AttachmentDownloads::ofSession(SessionModel* session) {
  if (!session) return nullptr;
  if (auto* downloads =
          session->findChild<AttachmentDownloads*>(QString(), Qt::FindDirectChildrenOnly)) {
    return downloads;
  }
  return new AttachmentDownloads(session);
}

// Nobody is told any more: the session is going.
AttachmentDownloads::~AttachmentDownloads() { abortAll(); }

void AttachmentDownloads::openOnDesktop(const QUrl& file, std::function<void(bool)> done) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) {
    done(QDesktopServices::openUrl(file));
    return;
  }
  // The application's child: the program it starts outlives the session's
  // downloads, and the answer then finds nobody to tell.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // Shared because both handlers below hold a copy of `once`: the first to fire empties it, so
  // `done` runs at most once.
  auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
  const auto once = [process, answer](bool opened) {
    if (*answer) std::exchange(*answer, nullptr)(opened);
    process->deleteLater();
  };
  QObject::connect(process, &QProcess::finished, process,
                   [once](int code, QProcess::ExitStatus status) {
                     // A crash or an exit code other than 0 counts as not opened.
                     once(status == QProcess::NormalExit && code == 0);
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [once](QProcess::ProcessError e) {
    // QProcess emits no finished() when the start fails, so that case is answered here. Other
    // errors are left to finished(), which would otherwise be forestalled.
    if (e == QProcess::FailedToStart) once(false);
  });
  process->start(xdgOpen, {file.toLocalFile()});
}

// Tells whether there was something to drop, so that cancelAll() signals only a real change.
bool AttachmentDownloads::abortAll() {
  // Lets go of the queued sinks. Their files are removed in the loop below, since queued downloads
  // have entries in downloads_ too.
  waiting_.clear();
  if (downloads_.empty()) return false;
  // The jobs' last answers must find no entry (and no file) to finish.
  for (const auto& download : std::exchange(downloads_, {})) {
    // A queued download has no job, so the cast gives null and only its file is removed.
    if (auto* job = qobject_cast<FetchJob*>(download.job.data())) {
      job->disconnect(this);
      job->abort();
    }
    discard(download.path);
  }
  return true;
}

void AttachmentDownloads::cancelAll() {
  if (abortAll()) emit runningChanged();
}

void AttachmentDownloads::forget(const QString& path) {
  std::erase_if(downloads_, [&](const Download& d) { return d.path == path; });
  emit runningChanged();
}

void AttachmentDownloads::start(const QUrl& url, Target target, const QString& name) {
  const QString safeName = safeFileName(name, QStringLiteral("Anhang"));
  // Every download gets a folder of its own: equal names never meet.
  PrivateFolder* folder = PrivateFolder::ofApplication();
  const auto place = folder ? folder->newFolder() : std::nullopt;
  // A missing folder, place or file all end in an empty `created` and so in the same failure
  // signal.
  auto created = place ? folder->createFile(*place, safeName) : std::nullopt;
  if (!created) {
    emit failed(kFailureText);
    return;
  }
  auto sink = std::make_shared<QFile>();
  // release() gives the descriptor up to the QFile, and AutoCloseHandle makes closing the sink
  // close it.
  if (!sink->open(created->fd.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    discard(created->path);
    emit failed(kFailureText);
    return;
  }
  const bool external = target == Target::External;
  // Only external downloads wait for a lane; pictures and videos start at once.
  if (external && longLanesTaken() >= kLongLanes) {
    // The null job keeps this entry out of longLanesTaken(), while cancelAll() can still find and
    // remove its file.
    downloads_.push_back({nullptr, created->path, true});
    waiting_.push_back({url, created->path, std::move(sink), name});
    emit runningChanged();
    return;
  }
  // The entry must stand before launch(), which looks it up by path to fill in the job.
  downloads_.push_back({nullptr, created->path, external});
  launch(url, target, created->path, std::move(sink), name);
  emit runningChanged();
}

void AttachmentDownloads::launch(const QUrl& url, Target target, const QString& path,
                                 std::shared_ptr<QFile> sink, const QString& name) {
  AuthenticatedFetcher* fetcher = target == Target::External
                                      ? AuthenticatedFetcher::forLongDownloads(session_)
                                      : AuthenticatedFetcher::ofSession(session_);
  FetchJob* job = fetcher->get({.url = url,
                                .access = sessionAccess(session_),
                                .maxBytes = kMaxBytes,
                                .sink = sink,
                                .deadlineMs = kDeadlineMs});
  // From here on the entry counts as running: abortAll() can reach its job, and an external one
  // takes up a lane.
  for (auto& download : downloads_) {
    if (download.path == path) download.job = job;
  }
  connect(job, &FetchJob::finished, this,
          [this, sink, target, path, name](const FetchResult& result) {
            // Removed before startWaiting() counts the lanes; otherwise the finished download
            // could still hold the one it frees.
            forget(path);
            startWaiting();
            // Bytes may still sit in the file's buffer, so a full disk can show up only now. That
            // fails the download even when the fetch went well.
            const bool written = sink->flush();
            // Closed before the file is discarded or handed on, so nobody meets it while it is
            // still open for writing.
            sink->close();
            if (!result.ok || !written) {
              discard(path);
              emit failed(kFailureText);
              return;
            }
            finished(target, path, name);
          });
}

int AttachmentDownloads::longLanesTaken() const {
  return static_cast<int>(std::count_if(downloads_.begin(), downloads_.end(),
                                        [](const Download& d) { return d.external && d.job; }));
}

// Whatever ended (a picture, a voice message, one of them), a waiting
// download starts only on a free lane.
void AttachmentDownloads::startWaiting() {
  // launch() gives the entry its job, so the count rises with each pass and the loop stops at
  // kLongLanes or an empty queue.
  while (!waiting_.empty() && longLanesTaken() < kLongLanes) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    launch(next.url, Target::External, next.path, std::move(next.sink), next.name);
  }
}

void AttachmentDownloads::finished(Target target, const QString& path, const QString& name) {
  const QUrl file = QUrl::fromLocalFile(path);
  if (target == Target::Image) {
    emit showImage(file);
    return;
  }
  if (target == Target::Video) {
    emit showVideo(file);
    return;
  }
  // Judged by the name on disk and the first bytes. The file then stays unopened until
  // openConfirmed() is called for it.
  if (looksExecutable(QFileInfo(path).fileName(), headOf(path))) {
    emit confirmationNeeded(file, name);
    return;
  }
  openConfirmed(file);
}

void AttachmentDownloads::openConfirmed(const QUrl& file) {
  // Sent before the outcome is known; noProgram may still follow for the same file.
  emit openedExternally(file);
  // The answer can come after this object is gone, for the process belongs to the application; the
  // QPointer is then null and nothing is sent.
  externalOpener_(file, [self = QPointer<AttachmentDownloads>(this), file](bool opened) {
    if (self && !opened) emit self->noProgram(file, QFileInfo(file.toLocalFile()).fileName());
  });
}

}  // namespace tavrin_app
