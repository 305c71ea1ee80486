/*
 * Picks the folder a file dialog opens in, checking on each call that it still exists and falling
 * back to home in the end.
 */
#include "media/dialog_folder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "media/file_copy.hpp"

namespace tavrin_app {
namespace {

// Without a folder of that kind of its own, Qt names the home folder itself.
QUrl existingElseHome(QStandardPaths::StandardLocation kind) {
  const QString folder = QStandardPaths::writableLocation(kind);
  if (!folder.isEmpty() && QDir(folder).exists()) return QUrl::fromLocalFile(folder);
  return QUrl::fromLocalFile(QDir::homePath());
}

}  // namespace

QUrl attachmentStartFolder() { return existingElseHome(QStandardPaths::PicturesLocation); }

QUrl saveStartFolder() { return existingElseHome(QStandardPaths::DownloadLocation); }

QUrl DialogFolder::forAttachments() const {
  // A remembered folder may have been deleted or unmounted since, so it is tested at each read.
  if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_.toLocalFile()).isDir()) return lastFolder_;
  return attachmentStartFolder();
}

void DialogFolder::chosen(const QUrl& file) {
  const auto path = chosenPath(file);
  // A URL that names no local path leaves the remembered folder as it was; choosing "/a/b/c.png"
  // remembers "/a/b".
  if (!path) return;
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(*path).absolutePath());
  if (folder == lastFolder_) return;
  lastFolder_ = folder;
  emit forAttachmentsChanged();
}

}  // namespace tavrin_app
