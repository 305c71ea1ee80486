#include "media/attachment_opener.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <utility>

#include "media/authenticated_fetcher.hpp"
#include "media/file_copy.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {
namespace {

constexpr qint64 kSniffBytes = 4096;

QString textAt(const QVariantMap& map, const char* key) {
  return map.value(QString::fromLatin1(key)).toString();
}

QByteArray headOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(kSniffBytes);
}

void discard(const QString& path) {
  QFile::remove(path);
  QDir().rmdir(QFileInfo(path).absolutePath());
}

}  // namespace

const QString AttachmentOpener::kFailureText =
    QStringLiteral("Anhang konnte nicht geladen werden.");
const QString AttachmentOpener::kSaveFailureText =
    QStringLiteral("Die Datei konnte nicht gespeichert werden.");

AttachmentOpener::AttachmentOpener(QObject* parent)
    : QObject(parent), externalOpener_(&AttachmentOpener::openOnDesktop) {}

void AttachmentOpener::openOnDesktop(const QUrl& file, std::function<void(bool)> done) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) {
    done(QDesktopServices::openUrl(file));
    return;
  }
  // The application's child, not the pane's: the program it starts outlives
  // the chat, and the answer then finds nobody to tell.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
  const auto once = [process, answer](bool opened) {
    if (*answer) std::exchange(*answer, nullptr)(opened);
    process->deleteLater();
  };
  QObject::connect(process, &QProcess::finished, process,
                   [once](int code, QProcess::ExitStatus status) {
                     once(status == QProcess::NormalExit && code == 0);
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [once](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) once(false);
  });
  process->start(xdgOpen, {file.toLocalFile()});
}

QUrl AttachmentOpener::saveFolder() {
  return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

AttachmentOpener::~AttachmentOpener() {
  for (const auto& download : downloads_) {
    if (auto* job = qobject_cast<FetchJob*>(download.job.data())) job->abort();
    discard(download.path);
  }
}

void AttachmentOpener::forget(const QString& path) {
  std::erase_if(downloads_, [&](const Download& d) { return d.path == path; });
}

void AttachmentOpener::setSession(SessionModel* session) {
  if (session_ == session) return;
  session_ = session;
  emit sessionChanged();
}

void AttachmentOpener::setRunning(int running) {
  if (running_ == running) return;
  running_ = running;
  emit runningChanged();
}

void AttachmentOpener::open(const QVariantMap& attachment) {
  const SessionAccess access = sessionAccess(session_);
  const auto url = attachmentUrl(access.origin.toString(), textAt(attachment, "fileUrl"));
  if (!url || !session_) return;
  // Decided now, before the download.
  const QString mimeType = textAt(attachment, "mimeType");
  const Target target = mimeType.startsWith(QLatin1String("image/"))   ? Target::Image
                        : mimeType.startsWith(QLatin1String("video/")) ? Target::Video
                                                                       : Target::External;
  QString name = textAt(attachment, "originalName");
  if (name.isEmpty()) name = textAt(attachment, "filename");
  const QString safeName = safeFileName(name, QStringLiteral("Anhang"));

  // Every download gets a folder of its own: equal names never meet.
  PrivateFolder* folder = PrivateFolder::ofApplication();
  const auto place = folder ? folder->newFolder() : std::nullopt;
  auto created = place ? folder->createFile(*place, safeName) : std::nullopt;
  if (!created) {
    emit failed(kFailureText);
    return;
  }
  auto sink = std::make_shared<QFile>();
  if (!sink->open(created->fd.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    discard(created->path);
    emit failed(kFailureText);
    return;
  }
  FetchJob* job = AuthenticatedFetcher::ofSession(session_)->get({.url = *url,
                                                                  .access = access,
                                                                  .maxBytes = kMaxBytes,
                                                                  .sink = sink,
                                                                  .deadlineMs = kDeadlineMs});
  downloads_.push_back({job, created->path});
  setRunning(running_ + 1);
  connect(job, &FetchJob::finished, this,
          [this, sink, target, path = created->path, name](const FetchResult& result) {
            forget(path);
            setRunning(running_ - 1);
            const bool written = sink->flush();
            sink->close();
            if (!result.ok || !written) {
              discard(path);
              emit failed(kFailureText);
              return;
            }
            downloaded(target, path, name);
          });
}

void AttachmentOpener::downloaded(Target target, const QString& path, const QString& name) {
  const QUrl file = QUrl::fromLocalFile(path);
  if (target == Target::Image) {
    emit showImage(file);
    return;
  }
  if (target == Target::Video) {
    emit showVideo(file);
    return;
  }
  if (looksExecutable(QFileInfo(path).fileName(), headOf(path))) {
    emit confirmationNeeded(file, name);
    return;
  }
  openConfirmed(file);
}

void AttachmentOpener::openConfirmed(const QUrl& file) {
  emit openedExternally(file);
  externalOpener_(file, [self = QPointer<AttachmentOpener>(this), file](bool opened) {
    if (self && !opened) emit self->noProgram(file, QFileInfo(file.toLocalFile()).fileName());
  });
}

void AttachmentOpener::saveCopy(const QUrl& file, const QUrl& target) {
  if (!session_ || !file.isLocalFile() || !target.isLocalFile()) {
    emit failed(kSaveFailureText);
    return;
  }
  runCoreTask(
      session_->tasks(), this,
      [from = file.toLocalFile(), to = target.toLocalFile()] { return copyFileTo(from, to); },
      [target](AttachmentOpener& self, CoreResult<bool> copied) {
        if (copied.ok() && copied.value()) {
          emit self.saved(target);
        } else {
          emit self.failed(kSaveFailureText);
        }
      });
}

}  // namespace tavrin_app
