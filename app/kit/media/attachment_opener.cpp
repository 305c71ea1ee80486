#include "media/attachment_opener.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "media/authenticated_fetcher.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"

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

AttachmentOpener::AttachmentOpener(QObject* parent)
    : QObject(parent),
      externalOpener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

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
  FetchJob* job = AuthenticatedFetcher::ofSession(session_)->get(
      {.url = *url, .access = access, .maxBytes = kMaxBytes, .sink = sink.get()});
  setRunning(running_ + 1);
  connect(job, &FetchJob::finished, this,
          [this, sink, target, path = created->path, name](const FetchResult& result) {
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
  // Whether an application took it is not reported any further.
  externalOpener_(file);
}

}  // namespace tavrin_app
