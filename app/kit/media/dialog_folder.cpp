#include "media/dialog_folder.hpp"

#include <QDir>
#include <QStandardPaths>

namespace tavrin_app {

QUrl attachmentStartFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // Without a pictures folder of its own, Qt names the home folder itself.
  if (!pictures.isEmpty() && QDir(pictures).exists()) return QUrl::fromLocalFile(pictures);
  return QUrl::fromLocalFile(QDir::homePath());
}

}  // namespace tavrin_app
